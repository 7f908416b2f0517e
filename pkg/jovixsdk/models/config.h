// Typed API records of the deployment's configuration: appearance, SSH, TLS
// settings and certificates, and the WebRTC ICE server.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

struct ConfigServiceBanner {
  std::string body;
  std::string color_bg;
  // false is both the default and a real setting; the flag alone cannot tell "switched off" from
  // "never set".
  bool enabled = false;
  int64_t version = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Body", "body", &ConfigServiceBanner::body).OmitEmpty(),
        json::Field("ColorBg", "color_bg", &ConfigServiceBanner::color_bg).OmitEmpty(),
        json::Field("Enabled", "enabled", &ConfigServiceBanner::enabled).OmitEmpty(),
        json::Field("Version", "version", &ConfigServiceBanner::version).OmitEmpty());
  }
};

struct ConfigTermsOfService {
  std::string body;
  bool enabled = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Body", "body", &ConfigTermsOfService::body).OmitEmpty(),
        json::Field("Enabled", "enabled", &ConfigTermsOfService::enabled).OmitEmpty());
  }
};

struct ConfigAppearance {
  std::optional<ConfigServiceBanner> service_banner;
  std::optional<ConfigTermsOfService> terms_of_service;
  std::string tos_body;
  bool tos_enabled = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ServiceBanner", "service_banner", &ConfigAppearance::service_banner)
            .OmitEmpty(),
        json::Field("TermsOfService", "terms_of_service", &ConfigAppearance::terms_of_service)
            .OmitEmpty(),
        json::Field("TosBody", "tos_body", &ConfigAppearance::tos_body).OmitEmpty(),
        json::Field("TosEnabled", "tos_enabled", &ConfigAppearance::tos_enabled).OmitEmpty());
  }
};

struct ConfigSSHSettings {
  std::string keygen_algorithm;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("KeygenAlgorithm", "keygen_algorithm", &ConfigSSHSettings::keygen_algorithm)
            .OmitEmpty());
  }
};

// A record for a single flag, so that ConfigTLSSettings can hold it as an optional section.
struct ConfigCookieSettings {
  bool secure = false;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Secure", "secure", &ConfigCookieSettings::secure).OmitEmpty());
  }
};

struct ConfigHSTSSettings {
  bool enabled = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Enabled", "enabled", &ConfigHSTSSettings::enabled).OmitEmpty());
  }
};

// Each section has three states: absent, present with false, and present with true. Test the
// optional before reading the flag inside.
struct ConfigTLSSettings {
  std::optional<ConfigCookieSettings> cookie;
  std::optional<ConfigHSTSSettings> hsts;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Cookie", "cookie", &ConfigTLSSettings::cookie).OmitEmpty(),
                        json::Field("Hsts", "hsts", &ConfigTLSSettings::hsts).OmitEmpty());
  }
};

// The server is given by its URL alone, with no member for a user name or credential.
struct ICEServer {
  std::string url;

  static constexpr auto Describe() {
    return json::Fields(json::Field("URL", "url", &ICEServer::url).OmitEmpty());
  }
};

// An empty custom_server means none is configured, which differs from a server with an empty URL.
struct ICEServerConfig {
  std::optional<ICEServer> custom_server;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CustomServer", "custom_server", &ICEServerConfig::custom_server).OmitEmpty());
  }
};

// Reaching the URL takes two tests: first ice, then custom_server inside it.
struct ConfigWebRTC {
  std::optional<ICEServerConfig> ice;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Ice", "ice", &ConfigWebRTC::ice).OmitEmpty());
  }
};

// The certificate and key travel as lists of byte values.
struct ServerCert {
  // One list element per byte, so PEM text that begins with '-' starts with the number 45. The
  // int64_t elements do not enforce the range 0 to 255; code that turns them back into bytes must
  // check it.
  json::List<int64_t> certificate;
  // A bare number; the record gives no names for its values.
  int64_t certificate_source = 0;
  json::List<std::string> hosts;
  // Same encoding as certificate, but its description is marked Secret.
  json::List<int64_t> private_key;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Certificate", "certificate", &ServerCert::certificate),
        json::Field("CertificateSource", "certificate_source", &ServerCert::certificate_source)
            .OmitEmpty(),
        json::Field("Hosts", "hosts", &ServerCert::hosts),
        json::Field("PrivateKey", "private_key", &ServerCert::private_key).Secret());
  }
};

struct GetCertificatesResponse {
  std::optional<ServerCert> server_cert;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ServerCert", "server_cert", &GetCertificatesResponse::server_cert)
            .OmitEmpty());
  }
};

// The certificate and key travel as lists of byte values.
struct UploadCertificateRequest {
  // The lists are independent: nothing here checks that the key belongs to the certificate or that
  // either is non-empty.
  json::List<int64_t> cert;
  json::List<int64_t> key;

  // The key entry is called Key here and PrivateKey in ServerCert, and both carry the Secret mark.
  static constexpr auto Describe() {
    return json::Fields(json::Field("Cert", "cert", &UploadCertificateRequest::cert),
                        json::Field("Key", "key", &UploadCertificateRequest::key).Secret());
  }
};

// Here the certificate is PEM text in a string, unlike the byte lists of ServerCert. success is a
// flag of its own and is not derived from the text.
struct TLSCertificateResponse {
  std::string certificate_pem;
  bool success = false;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CertificatePem", "certificate_pem", &TLSCertificateResponse::certificate_pem)
            .OmitEmpty(),
        json::Field("Success", "success", &TLSCertificateResponse::success).OmitEmpty());
  }
};

struct CreateLetsEncryptCertificateArgs {
  // Each name can occur once, since this is a std::map.
  std::map<std::string, std::string> credentials;
  std::string dns_provider;
  // Described without OmitEmpty, unlike the other three members.
  json::List<std::string> domains;
  std::string email;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Credentials", "credentials", &CreateLetsEncryptCertificateArgs::credentials)
            .OmitEmpty(),
        json::Field("DNSProvider", "dns_provider", &CreateLetsEncryptCertificateArgs::dns_provider)
            .OmitEmpty(),
        json::Field("Domains", "domains", &CreateLetsEncryptCertificateArgs::domains),
        json::Field("Email", "email", &CreateLetsEncryptCertificateArgs::email).OmitEmpty());
  }
};

struct ProviderInfo {
  std::string code;
  std::string name;
  // A list of lists: {{"A", "B"}, {"C"}} is two groups, the first with two names. The grouping is
  // part of the data, so flattening it loses information.
  json::List<json::List<std::string>> required_credentials;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Code", "code", &ProviderInfo::code).OmitEmpty(),
                        json::Field("Name", "name", &ProviderInfo::name).OmitEmpty(),
                        json::Field("RequiredCredentials", "required_credentials",
                                    &ProviderInfo::required_credentials));
  }
};

struct LetsEncryptSupportedDNSProviders {
  json::List<std::optional<ProviderInfo>> providers;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Providers", "providers", &LetsEncryptSupportedDNSProviders::providers));
  }
};

}  // namespace jovix::models
