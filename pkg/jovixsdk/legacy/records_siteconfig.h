// Records of the deployment's site configuration: authentication, OAuth
// sources, the extension marketplace, workspace features, dormancy, DevURL
// access levels and SSH key generation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace jovix::legacy {

namespace json = platform::json;

using AuthProviderType = std::string;
using ExtensionMarketplaceType = std::string;

struct ConfigOIDC {
  std::optional<std::string> client_id;
  std::optional<std::string> client_secret;
  std::optional<std::string> issuer;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ClientID", "client_id", &ConfigOIDC::client_id),
        json::Field("ClientSecret", "client_secret", &ConfigOIDC::client_secret).Secret(),
        json::Field("Issuer", "issuer", &ConfigOIDC::issuer));
  }
};

struct ConfigSAML {
  std::optional<std::string> identity_provider_metadata_url;
  std::optional<std::string> signature_algorithm;
  std::optional<std::string> name_id_format;
  std::optional<std::string> private_key;
  std::optional<std::string> public_key_certificate;

  static constexpr auto Describe() {
    using C = ConfigSAML;
    return json::Fields(
        json::Field("IdentityProviderMetadataURL", "idp_metadata_url",
                    &C::identity_provider_metadata_url),
        json::Field("SignatureAlgorithm", "signature_algorithm", &C::signature_algorithm),
        json::Field("NameIDFormat", "name_id_format", &C::name_id_format),
        json::Field("PrivateKey", "private_key", &C::private_key).Secret(),
        json::Field("PublicKeyCertificate", "public_key_certificate", &C::public_key_certificate));
  }
};

// Authentication settings: every member is sent, null when unset.
struct ConfigAuth {
  // Nothing here ties the type to the blocks below: both, one or neither of oidc and saml may be
  // set whatever the type says.
  std::optional<AuthProviderType> provider_type;
  // Optional on two levels: nullopt means no OIDC block at all, while a present block may still
  // have each of its members unset.
  std::optional<ConfigOIDC> oidc;
  std::optional<ConfigSAML> saml;

  static constexpr auto Describe() {
    return json::Fields(json::Field("ProviderType", "provider_type", &ConfigAuth::provider_type),
                        json::Field("OIDC", "oidc", &ConfigAuth::oidc),
                        json::Field("SAML", "saml", &ConfigAuth::saml));
  }
};

// Has a base URL only, unlike the GitHub and GitLab records, which add a client id and secret.
struct ConfigOAuthBitbucketServer {
  std::string base_url;

  static constexpr auto Describe() {
    return json::Fields(json::Field("BaseURL", "base_url", &ConfigOAuthBitbucketServer::base_url));
  }
};

struct ConfigOAuthGitHub {
  std::string base_url;
  std::string client_id;
  std::string client_secret;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("BaseURL", "base_url", &ConfigOAuthGitHub::base_url),
        json::Field("ClientID", "client_id", &ConfigOAuthGitHub::client_id),
        json::Field("ClientSecret", "client_secret", &ConfigOAuthGitHub::client_secret).Secret());
  }
};

struct ConfigOAuthGitLab {
  std::string base_url;
  std::string client_id;
  std::string client_secret;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("BaseURL", "base_url", &ConfigOAuthGitLab::base_url),
        json::Field("ClientID", "client_id", &ConfigOAuthGitLab::client_id),
        json::Field("ClientSecret", "client_secret", &ConfigOAuthGitLab::client_secret).Secret());
  }
};

struct ConfigOAuth {
  ConfigOAuthBitbucketServer bitbucket_server;
  ConfigOAuthGitHub github;
  ConfigOAuthGitLab gitlab;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("BitbucketServer", "bitbucket_server", &ConfigOAuth::bitbucket_server),
        json::Field("GitHub", "github", &ConfigOAuth::github),
        json::Field("GitLab", "gitlab", &ConfigOAuth::gitlab));
  }
};

// The type is free text: ExtensionMarketplaceType is an alias of std::string, so the compiler
// accepts any value and nothing here checks it.
struct ConfigExtensionMarketplace {
  std::string url;
  ExtensionMarketplaceType type;

  static constexpr auto Describe() {
    return json::Fields(json::Field("URL", "url", &ConfigExtensionMarketplace::url),
                        json::Field("Type", "type", &ConfigExtensionMarketplace::type));
  }
};

struct ConfigWorkspaces {
  std::string gpu_vendor;
  bool enable_container_vms = false;
  bool enable_workspaces_as_code = false;

  static constexpr auto Describe() {
    return json::Fields(json::Field("GPUVendor", "gpu_vendor", &ConfigWorkspaces::gpu_vendor),
                        json::Field("EnableContainerVMs", "enable_container_vms",
                                    &ConfigWorkspaces::enable_container_vms),
                        json::Field("EnableWorkspacesAsCode", "enable_workspaces_as_code",
                                    &ConfigWorkspaces::enable_workspaces_as_code));
  }
};

// A signed count of days, starting at 0. The record gives neither 0 nor a negative value a special
// meaning.
struct ConfigDormancy {
  int64_t user_deletion_threshold_days = 0;

  static constexpr auto Describe() {
    return json::Fields(json::Field("UserDeletionThresholdDays", "user_deletion_threshold_days",
                                    &ConfigDormancy::user_deletion_threshold_days));
  }
};

// Which DevURL access levels the deployment allows.
struct ConfigDevURLAccess {
  // The underscore is there because private and public are C++ keywords; the JSON keys have none.
  // The four flags are independent, so allowing org does not also set authed.
  bool private_ = false;
  bool org = false;
  bool authed = false;
  bool public_ = false;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Private", "private", &ConfigDevURLAccess::private_),
                        json::Field("Org", "org", &ConfigDevURLAccess::org),
                        json::Field("Authed", "authed", &ConfigDevURLAccess::authed),
                        json::Field("Public", "public", &ConfigDevURLAccess::public_));
  }
};

struct ConfigSSHSettings {
  std::string keygen_algorithm;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("KeygenAlgorithm", "keygen_algorithm", &ConfigSSHSettings::keygen_algorithm));
  }
};

}  // namespace jovix::legacy
