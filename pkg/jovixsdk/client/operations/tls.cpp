/*
 * Reads, sets and removes TLS certificates and TLS configuration through the typed client. The
 * methods do no work of their own: each picks the result type, reader and descriptor of one
 * operation and passes the caller's context, parameters and options to Call. Nothing is checked or
 * stored on the way, so the outcome of a method is just what Call returns.
 */
#include "pkg/jovixsdk/client/operations/tls.h"

#include "pkg/jovixsdk/client/operations/client.h"

namespace jovix::operations {

// The record has no fields, so the call cannot name a single certificate. Runtime::Submit gives a
// DELETE a Content-Type even without a body.
Result<DeleteTLSCertsOK> Client::DeleteTLSCerts(CallContext ctx, const DeleteTLSCertsParams* params,
                                                const std::vector<ClientOption>& opts) {
  return Call<DeleteTLSCertsOK, DeleteTLSCertsReader>(site(), kDeleteTLSCerts, std::move(ctx),
                                                      params, opts);
}

Result<GenerateLetsEncryptCertCreated> Client::GenerateLetsEncryptCert(
    CallContext ctx, const GenerateLetsEncryptCertParams* params,
    const std::vector<ClientOption>& opts) {
  // ctx is moved on here, so code added after the call must not read it.
  return Call<GenerateLetsEncryptCertCreated, GenerateLetsEncryptCertReader>(
      site(), kGenerateLetsEncryptCert, std::move(ctx), params, opts);
}

Result<GetConfigTLSOK> Client::GetConfigTLS(CallContext ctx, const GetConfigTLSParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<GetConfigTLSOK, GetConfigTLSReader>(site(), kGetConfigTLS, std::move(ctx), params,
                                                  opts);
}

// Uses the same path as DeleteTLSCerts, /private/tls, so the descriptor's HTTP method is what
// separates reading from removing.
Result<GetTLSCertsOK> Client::GetTLSCerts(CallContext ctx, const GetTLSCertsParams* params,
                                          const std::vector<ClientOption>& opts) {
  return Call<GetTLSCertsOK, GetTLSCertsReader>(site(), kGetTLSCerts, std::move(ctx), params, opts);
}

Result<ListAllDNSProvidersOK> Client::ListAllDNSProviders(CallContext ctx,
                                                          const ListAllDNSProvidersParams* params,
                                                          const std::vector<ClientOption>& opts) {
  return Call<ListAllDNSProvidersOK, ListAllDNSProvidersReader>(site(), kListAllDNSProviders,
                                                                std::move(ctx), params, opts);
}

// Writes to the path that GetConfigTLS reads, /private/tls/config, with the settings as the body.
Result<SetConfigTLSOK> Client::SetConfigTLS(CallContext ctx, const SetConfigTLSParams* params,
                                            const std::vector<ClientOption>& opts) {
  return Call<SetConfigTLSOK, SetConfigTLSReader>(site(), kSetConfigTLS, std::move(ctx), params,
                                                  opts);
}

Result<UploadTLSCertCreated> Client::UploadTLSCert(CallContext ctx,
                                                   const UploadTLSCertParams* params,
                                                   const std::vector<ClientOption>& opts) {
  return Call<UploadTLSCertCreated, UploadTLSCertReader>(site(), kUploadTLSCert, std::move(ctx),
                                                         params, opts);
}

}  // namespace jovix::operations
