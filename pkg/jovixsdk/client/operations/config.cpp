/*
 * Implements the configuration calls of the operations client: reading and writing appearance,
 * SSH, feature flag and ICE settings. Each method is a thin forwarder into the shared Call
 * template, which it gives the value of site(), an operation constant, the context, the parameters
 * and the options. The template arguments pick the success type and the reader type for that
 * operation. Nothing is cached between calls here, so a read after a write goes through Call
 * again.
 */
#include "pkg/jovixsdk/client/operations/config.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

// The success type, the reader and the constant must all name the same operation; when adding a
// method by copying this one, change all three together with the parameter type.
Result<GetConfigAppearanceOK> Client::GetConfigAppearance(CallContext ctx,
                                                          const GetConfigAppearanceParams* params,
                                                          const std::vector<ClientOption>& opts) {
  // ctx is taken by value, so moving it on leaves a caller's own lvalue untouched. No other
  // argument reads ctx, so the unspecified order of argument evaluation does no harm.
  return Call<GetConfigAppearanceOK, GetConfigAppearanceReader>(site(), kGetConfigAppearance,
                                                                std::move(ctx), params, opts);
}

Result<GetConfigSSHOK> Client::GetConfigSSH(CallContext ctx, const GetConfigSSHParams* params,
                                            const std::vector<ClientOption>& opts) {
  // params goes on as a bare pointer, neither dereferenced nor checked here, so a null reaches
  // Call unchanged.
  return Call<GetConfigSSHOK, GetConfigSSHReader>(site(), kGetConfigSSH, std::move(ctx), params,
                                                  opts);
}

Result<GetFeatureFlagsOK> Client::GetFeatureFlags(CallContext ctx,
                                                  const GetFeatureFlagsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  return Call<GetFeatureFlagsOK, GetFeatureFlagsReader>(site(), kGetFeatureFlags, std::move(ctx),
                                                        params, opts);
}

Result<GetIceConfigOK> Client::GetIceConfig(CallContext ctx, const GetIceConfigParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetIceConfigOK, GetIceConfigReader>(site(), kGetIceConfig, std::move(ctx), params,
                                                  opts);
}

Result<PutFeatureFlagsOK> Client::PutFeatureFlags(CallContext ctx,
                                                  const PutFeatureFlagsParams* params,
                                                  const std::vector<ClientOption>& opts) {
  // The Result from Call is returned as is, so a failure reaches the caller with no retry or
  // translation at this level.
  return Call<PutFeatureFlagsOK, PutFeatureFlagsReader>(site(), kPutFeatureFlags, std::move(ctx),
                                                        params, opts);
}

Result<SetConfigAppearanceOK> Client::SetConfigAppearance(CallContext ctx,
                                                          const SetConfigAppearanceParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<SetConfigAppearanceOK, SetConfigAppearanceReader>(site(), kSetConfigAppearance,
                                                                std::move(ctx), params, opts);
}

Result<SetConfigSSHOK> Client::SetConfigSSH(CallContext ctx, const SetConfigSSHParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<SetConfigSSHOK, SetConfigSSHReader>(site(), kSetConfigSSH, std::move(ctx), params,
                                                  opts);
}

Result<SetIceConfigOK> Client::SetIceConfig(CallContext ctx, const SetIceConfigParams* params,
                                            const std::vector<ClientOption>& opts) {
  // opts is passed on in the caller's order, with nothing added or removed here.
  return Call<SetIceConfigOK, SetIceConfigReader>(site(), kSetIceConfig, std::move(ctx), params,
                                                  opts);
}

}  // namespace jovix::operations
