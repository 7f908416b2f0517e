// The deployment's site configuration: each section read with GET and
// replaced with PUT.
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_misc.h"
#include "pkg/jovixsdk/legacy/records_siteconfig.h"

namespace jovix::legacy {

namespace {

// Turns the fixed path into a Result that holds a value, the form getAs takes. opPath is not
// needed, since these paths have no identifiers to check.
template <class T>
Result<T> getConfig(const DefaultClient& c, const Context& ctx, std::string_view path) {
  return getAs<T>(c, ctx, std::string(path));
}

// Sends the whole record, not a difference. To change one setting, read the section, edit that
// record and put it back; a freshly built record would also send its defaults for the other
// fields.
template <class T>
Error putConfig(const DefaultClient& c, const Context& ctx, std::string_view path, const T& v) {
  return callWith(c, ctx, "PUT", std::string(path), v);
}

// Reading and writing a section share one constant, so the two cannot end up on different paths.
constexpr std::string_view kAuth = "/api/private/auth/config";
constexpr std::string_view kOAuth = "/api/private/oauth/config";
constexpr std::string_view kExtensions = "/api/private/extensions/config";
// This section lies under /api/v0, while the others here lie under /api/private.
constexpr std::string_view kWorkspaces = "/api/v0/workspaces/config";
constexpr std::string_view kDormancy = "/api/private/dormancy/config";
constexpr std::string_view kDevURLs = "/api/private/devurls/config";
constexpr std::string_view kSSH = "/api/private/ssh/config";

}  // namespace

Result<ConfigAuth> DefaultClient::SiteConfigAuth(const Context& ctx) const {
  return getConfig<ConfigAuth>(*this, ctx, kAuth);
}
Error DefaultClient::PutSiteConfigAuth(const Context& ctx, const ConfigAuth& req) const {
  return putConfig(*this, ctx, kAuth, req);
}

Result<ConfigOAuth> DefaultClient::SiteConfigOAuth(const Context& ctx) const {
  return getConfig<ConfigOAuth>(*this, ctx, kOAuth);
}
Error DefaultClient::PutSiteConfigOAuth(const Context& ctx, const ConfigOAuth& req) const {
  return putConfig(*this, ctx, kOAuth, req);
}

Result<ConfigExtensionMarketplace> DefaultClient::SiteConfigExtensionMarketplace(
    const Context& ctx) const {
  return getConfig<ConfigExtensionMarketplace>(*this, ctx, kExtensions);
}
Error DefaultClient::PutSiteConfigExtensionMarketplace(
    const Context& ctx, const ConfigExtensionMarketplace& req) const {
  return putConfig(*this, ctx, kExtensions, req);
}

Result<ConfigWorkspaces> DefaultClient::SiteConfigWorkspaces(const Context& ctx) const {
  return getConfig<ConfigWorkspaces>(*this, ctx, kWorkspaces);
}
Error DefaultClient::PutSiteConfigWorkspaces(const Context& ctx,
                                             const ConfigWorkspaces& req) const {
  return putConfig(*this, ctx, kWorkspaces, req);
}

// Setup mode can only be read here. A failed call returns the error, so a false value comes from a
// decoded answer and not from a request that went wrong.
Result<bool> DefaultClient::SiteSetupModeEnabled(const Context& ctx) const {
  auto resp = getConfig<configSetupMode>(*this, ctx, "/api/private/config/setup-mode");
  if (!resp.ok()) return resp.error();
  return resp->setup_mode;
}

Result<ConfigDormancy> DefaultClient::SiteConfigDormancy(const Context& ctx) const {
  return getConfig<ConfigDormancy>(*this, ctx, kDormancy);
}
Error DefaultClient::PutSiteConfigDormancy(const Context& ctx, const ConfigDormancy& req) const {
  return putConfig(*this, ctx, kDormancy, req);
}

Result<ConfigDevURLAccess> DefaultClient::SiteConfigDevURLAccess(const Context& ctx) const {
  return getConfig<ConfigDevURLAccess>(*this, ctx, kDevURLs);
}
Error DefaultClient::PutSiteConfigDevURLAccess(const Context& ctx,
                                               const ConfigDevURLAccess& req) const {
  return putConfig(*this, ctx, kDevURLs, req);
}

Result<ConfigSSHSettings> DefaultClient::SiteConfigSSHSettings(const Context& ctx) const {
  return getConfig<ConfigSSHSettings>(*this, ctx, kSSH);
}
Error DefaultClient::PutSiteConfigSSHSettings(const Context& ctx,
                                              const ConfigSSHSettings& req) const {
  return putConfig(*this, ctx, kSSH, req);
}

}  // namespace jovix::legacy
