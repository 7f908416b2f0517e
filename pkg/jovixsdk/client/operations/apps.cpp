/*
 * Implements the Client methods for workspace applications, template parsing and the DevURL host.
 * All three are thin: they pair an operation constant with its success type and reader, and leave
 * building the request and reading the response to Call.
 */
#include "pkg/jovixsdk/client/operations/apps.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

Result<GetDevurlHostOK> Client::GetDevurlHost(CallContext ctx, const GetDevurlHostParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<GetDevurlHostOK, GetDevurlHostReader>(site(), kGetDevurlHost, std::move(ctx), params,
                                                    opts);
}

Result<ListGenericAppsOK> Client::ListGenericApps(CallContext ctx,
                                                  const ListGenericAppsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<ListGenericAppsOK, ListGenericAppsReader>(site(), kListGenericApps, std::move(ctx),
                                                        params, opts);
}

// The record mixes two destinations: OrgID goes out as the query parameter org-id, while Request
// becomes the body. Neither is part of the path, which is fixed.
Result<ParseTemplateOK> Client::ParseTemplate(CallContext ctx, const ParseTemplateParams* params,
                                              const std::vector<ClientOption>& opts) {
  return Call<ParseTemplateOK, ParseTemplateReader>(site(), kParseTemplate, std::move(ctx), params,
                                                    opts);
}

}  // namespace jovix::operations
