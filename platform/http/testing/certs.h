// Test certificates made at run time: a self-signed CA and a server
// certificate it signs, for the given DNS names and IP addresses.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace jovix::platform::http::testing {

// Generate makes the CA first, then a server certificate signed with the CA's key, and hands both
// back as PEM text with the server's key. The CA's private key is freed when Generate returns, so
// nothing more can be signed under ca_pem: each call gives a separate authority.
struct TestCerts {
  std::string ca_pem;
  std::string cert_pem;
  std::string key_pem;

  static TestCerts Generate(const std::vector<std::string>& dns,
                            const std::vector<std::string>& ips) {
    auto ca_key = NewKey();
    auto ca = NewCert(ca_key.get(), "jovix test CA", nullptr, ca_key.get());
    AddExt(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExt(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // The signature covers the extensions, so Sign comes after the last AddExt; an extension added
    // later would make the certificate fail verification.
    Sign(ca.get(), ca_key.get());

    auto key = NewKey();
    auto cert = NewCert(key.get(), "jovix test server", ca.get(), ca_key.get());
    std::string san;
    for (const auto& d : dns) san += (san.empty() ? "" : ",") + std::string("DNS:") + d;
    for (const auto& i : ips) san += (san.empty() ? "" : ",") + std::string("IP:") + i;
    if (!san.empty()) AddExt(cert.get(), ca.get(), NID_subject_alt_name, san);
    AddExt(cert.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExt(cert.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    Sign(cert.get(), ca_key.get());

    TestCerts out;
    out.ca_pem = CertPem(ca.get());
    out.cert_pem = CertPem(cert.get());
    out.key_pem = KeyPem(key.get());
    return out;
  }

 private:
  struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
  };
  struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
  };
  using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
  using Cert = std::unique_ptr<X509, CertFree>;

  static Key NewKey() {
    Key k(EVP_EC_gen("P-256"));
    if (!k) throw std::runtime_error("EVP_EC_gen failed");
    return k;
  }

  static Cert NewCert(EVP_PKEY* key, const char* cn, X509* issuer, EVP_PKEY*) {
    static long serial = 1;
    Cert c(X509_new());
    // The version field counts from zero: 2 means X.509 v3, the version that can carry extensions.
    X509_set_version(c.get(), 2);
    // The counter keeps serials apart within one second: if the clock reads T, the first two
    // certificates get T + 2 and T + 3.
    ASN1_INTEGER_set(X509_get_serialNumber(c.get()),
                     ++serial + static_cast<long>(std::time(nullptr)));
    X509_gmtime_adj(X509_getm_notBefore(c.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c.get()), 24 * 3600);
    X509_set_pubkey(c.get(), key);
    X509_NAME* name = X509_get_subject_name(c.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn),
                               -1, -1, 0);
    // A null issuer means self-signed: the subject doubles as the issuer, so the CN has to be in
    // name by now.
    X509_set_issuer_name(c.get(), issuer ? X509_get_subject_name(issuer) : name);
    return c;
  }

  static void AddExt(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) throw std::runtime_error("bad extension " + value);
    // X509_add_ext stores a copy, so ext is still owned here and is freed below.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
  }

  static void Sign(X509* cert, EVP_PKEY* key) {
    if (X509_sign(cert, key, EVP_sha256()) <= 0) throw std::runtime_error("X509_sign failed");
  }

  // Takes over bio and frees it. data points into the BIO's own memory, so the text is copied out
  // first.
  static std::string FromBio(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string s(data, static_cast<size_t>(n));
    BIO_free(bio);
    return s;
  }

  static std::string CertPem(X509* c) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, c);
    return FromBio(bio);
  }

  static std::string KeyPem(EVP_PKEY* k) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, k, nullptr, nullptr, 0, nullptr, nullptr);
    return FromBio(bio);
  }
};

}  // namespace jovix::platform::http::testing
