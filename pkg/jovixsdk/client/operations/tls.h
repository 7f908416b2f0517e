// Typed operations of TLS certificates: their parameter
// records, response records and readers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/models.h"

namespace jovix::operations {

inline constexpr OperationInfo kDeleteTLSCerts{"delete-tls-certs", "DELETE", "/private/tls"};
struct DeleteTLSCertsParams {
  static constexpr auto Describe() { return Params(); }
};
using DeleteTLSCertsOK = Response<kDeleteTLSCerts, 200, std::optional<models::SuccessMsg>>;
using DeleteTLSCertsReader = Reader<DeleteTLSCertsOK>;

inline constexpr OperationInfo kGenerateLetsEncryptCert{"generate-lets-encrypt-cert", "POST",
                                                        "/private/tls/acme"};
struct GenerateLetsEncryptCertParams {
  std::optional<models::CreateLetsEncryptCertificateArgs> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&GenerateLetsEncryptCertParams::Request));
  }
};
using GenerateLetsEncryptCertCreated =
    Response<kGenerateLetsEncryptCert, 201, std::optional<models::TLSCertificateResponse>>;
using GenerateLetsEncryptCertReader = Reader<GenerateLetsEncryptCertCreated>;

inline constexpr OperationInfo kGetConfigTLS{"get-config-tls", "GET", "/private/tls/config"};
struct GetConfigTLSParams {
  static constexpr auto Describe() { return Params(); }
};
using GetConfigTLSOK = Response<kGetConfigTLS, 200, std::optional<models::ConfigTLSSettings>>;
using GetConfigTLSReader = Reader<GetConfigTLSOK>;

inline constexpr OperationInfo kGetTLSCerts{"get-tls-certs", "GET", "/private/tls"};
struct GetTLSCertsParams {
  static constexpr auto Describe() { return Params(); }
};
using GetTLSCertsOK = Response<kGetTLSCerts, 200, std::optional<models::GetCertificatesResponse>>;
using GetTLSCertsReader = Reader<GetTLSCertsOK>;

inline constexpr OperationInfo kListAllDNSProviders{"list-all-dns-providers", "GET",
                                                    "/private/tls/acme-providers"};
struct ListAllDNSProvidersParams {
  static constexpr auto Describe() { return Params(); }
};
using ListAllDNSProvidersOK =
    Response<kListAllDNSProviders, 200, std::optional<models::LetsEncryptSupportedDNSProviders>>;
using ListAllDNSProvidersReader = Reader<ListAllDNSProvidersOK>;

inline constexpr OperationInfo kSetConfigTLS{"set-config-tls", "PUT", "/private/tls/config"};
struct SetConfigTLSParams {
  std::optional<models::ConfigTLSSettings> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetConfigTLSParams::Request)); }
};
using SetConfigTLSOK = Response<kSetConfigTLS, 200, std::optional<models::ConfigTLSSettings>>;
using SetConfigTLSReader = Reader<SetConfigTLSOK>;

inline constexpr OperationInfo kUploadTLSCert{"upload-tls-cert", "PUT", "/private/tls/custom"};
struct UploadTLSCertParams {
  std::optional<models::UploadCertificateRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&UploadTLSCertParams::Request)); }
};
using UploadTLSCertCreated =
    Response<kUploadTLSCert, 201, std::optional<models::TLSCertificateResponse>>;
using UploadTLSCertReader = Reader<UploadTLSCertCreated>;

}  // namespace jovix::operations
