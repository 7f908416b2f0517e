/*
 * Implements the Client methods for the changelog, the version and analytics events. Each forwards
 * its arguments to Call, naming the success type, the reader and the operation constant, and
 * returns the outcome unchanged. The parameter records in changelog.h decide what travels in the
 * query, the header or the body.
 */
#include "pkg/jovixsdk/client/operations/changelog.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<GetChangelogOK> Client::GetChangelog(CallContext ctx, const GetChangelogParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetChangelogOK, GetChangelogReader>(site(), kGetChangelog, std::move(ctx), params,
                                                  opts);
}

Result<GetVersionOK> Client::GetVersion(CallContext ctx, const GetVersionParams* params,
                                        const std::vector<ClientOption>& opts) {
  return Call<GetVersionOK, GetVersionReader>(site(), kGetVersion, std::move(ctx), params, opts);
}

// Takes a record without fields, so there is nothing to narrow the list by. GetChangelog is the
// method that takes a Version, sent in the query.
Result<ListChangelogVersionsOK> Client::ListChangelogVersions(
    CallContext ctx, const ListChangelogVersionsParams* params,
    const std::vector<ClientOption>& opts) {
  return Call<ListChangelogVersionsOK, ListChangelogVersionsReader>(site(), kListChangelogVersions,
                                                                    std::move(ctx), params, opts);
}

// Both fields of the record are optional: one is sent as the X-Jovix-Amplitude header, the other
// as the body.
Result<PostAmplitudeEventsOK> Client::PostAmplitudeEvents(CallContext ctx,
                                                          const PostAmplitudeEventsParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<PostAmplitudeEventsOK, PostAmplitudeEventsReader>(site(), kPostAmplitudeEvents,
                                                                std::move(ctx), params, opts);
}

}  // namespace jovix::operations
