// The parameter records of the typed operations of TLS certificates, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/config.h"
#include "pkg/jovixsdk/models/users.h"

namespace jovix::operations {

// DELETE /private/tls
struct DeleteTLSCertsParams {
  static constexpr auto Describe() { return Params(); }
};

// POST /private/tls/acme
struct GenerateLetsEncryptCertParams {
  std::optional<models::CreateLetsEncryptCertificateArgs> Request;
  static constexpr auto Describe() {
    return Params(BodyParam(&GenerateLetsEncryptCertParams::Request));
  }
};

// GET /private/tls/config
struct GetConfigTLSParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/tls
struct GetTLSCertsParams {
  static constexpr auto Describe() { return Params(); }
};

// GET /private/tls/acme-providers
struct ListAllDNSProvidersParams {
  static constexpr auto Describe() { return Params(); }
};

// PUT /private/tls/config
struct SetConfigTLSParams {
  std::optional<models::ConfigTLSSettings> Request;
  static constexpr auto Describe() { return Params(BodyParam(&SetConfigTLSParams::Request)); }
};

// PUT /private/tls/custom
struct UploadTLSCertParams {
  std::optional<models::UploadCertificateRequest> Request;
  static constexpr auto Describe() { return Params(BodyParam(&UploadTLSCertParams::Request)); }
};

}  // namespace jovix::operations
