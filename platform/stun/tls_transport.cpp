// TLS and DTLS transports over OpenSSL, on non-blocking sockets so that
// every wait can be bounded and cut short by a Context.
#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>

#include "platform/stun/internal/net.h"
#include "platform/stun/internal/stream_framer.h"
#include "platform/stun/transport.h"

namespace jovix::platform::stun {
namespace {

using internal::Errno;
using internal::Fd;

// Deleters that let unique_ptr release the OpenSSL handles on every return path of DialSsl.
struct CtxFree {
  void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};
struct SslFree {
  void operator()(SSL* s) const { SSL_free(s); }
};

// Empties the calling thread's OpenSSL error queue and joins the entries with "; ", oldest first.
// Because the queue is drained, a second call in a row yields "unknown error".
std::string SslErrorText() {
  std::string out;
  while (unsigned long e = ERR_get_error()) {
    char b[256];
    ERR_error_string_n(e, b, sizeof b);
    if (!out.empty()) out += "; ";
    out += b;
  }
  return out.empty() ? "unknown error" : out;
}

// Tells addresses from names, because DialSsl must leave SNI out for an address and match the
// certificate against its IP entries instead of its host names.
bool IsIPLiteral(const std::string& host) {
  in_addr a4{};
  in6_addr a6{};
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// One class serves both protocols. With datagram_ set, one SSL_read result is one message;
// otherwise decrypted bytes pass through framer_, which cuts the stream into messages. Handshake,
// Send and Receive all run their OpenSSL call through Drive, which does the waiting.
class SslTransport : public Transport {
 public:
  SslTransport(bool datagram, Fd fd, sockaddr_in peer, std::unique_ptr<SSL_CTX, CtxFree> ctx,
               std::unique_ptr<SSL, SslFree> ssl)
      : datagram_(datagram),
        fd_(std::move(fd)),
        peer_(peer),
        ctx_(std::move(ctx)),
        ssl_(std::move(ssl)) {}

  std::string Network() const override { return datagram_ ? "dtls" : "tls"; }
  std::string Remote() const override { return internal::AddrText(peer_); }
  bool Reliable() const override { return !datagram_; }

  // Runs one SSL operation to completion, waiting on the socket as OpenSSL
  // asks; DTLS handshake timers are served while waiting.
  template <class Op>
  Result<int> Drive(const Context& ctx, Clock::time_point until, const std::string& what, Op op) {
    for (;;) {
      // SSL_get_error also looks at the thread's error queue, so an entry left by earlier work
      // could make a plain "want read" look like a fatal error.
      ERR_clear_error();
      int rc = op();
      if (rc > 0) return rc;
      int err = SSL_get_error(ssl_.get(), rc);
      short events = 0;
      // The direction to wait for comes from OpenSSL, not from the operation: a write may need to
      // read first, and a read may need to write.
      if (err == SSL_ERROR_WANT_READ) {
        events = POLLIN;
      } else if (err == SSL_ERROR_WANT_WRITE) {
        events = POLLOUT;
      } else if (err == SSL_ERROR_ZERO_RETURN) {
        return errors::New(what + ": connection closed by the server");
      } else if (err == SSL_ERROR_SYSCALL) {
        // errno is saved at once, since building the message string below could overwrite it. A
        // zero here means the peer went away without a system error.
        int e = errno;
        if (rc == 0 || e == 0) return errors::New(what + ": connection closed by the server");
        return Errno(what, e);
      } else {
        // A recorded certificate failure is reported ahead of the error queue, because its text
        // says what was wrong with the certificate.
        long vr = SSL_get_verify_result(ssl_.get());
        if (vr != X509_V_OK)
          return errors::New(
              what + ": certificate verification failed: " + X509_verify_cert_error_string(vr));
        return errors::New(what + ": " + SslErrorText());
      }
      auto wait_until = until;
      timeval tv{};
      // OpenSSL does not run DTLS retransmission by itself; the caller has to wake up when its
      // timer expires. The timer reports time remaining, so it is added to the current time below.
      bool dtls_timer = datagram_ && DTLSv1_get_timeout(ssl_.get(), &tv) == 1;
      if (dtls_timer) {
        auto t =
            Clock::now() + std::chrono::seconds(tv.tv_sec) + std::chrono::microseconds(tv.tv_usec);
        if (t < wait_until) wait_until = t;
      }
      auto e = internal::WaitFd(ctx, fd_.get(), events, wait_until);
      // A timeout may be the DTLS timer and not the caller's deadline. With 1 s left on the timer
      // and 10 s until the deadline, the wait ends after 1 s, the lost flight is sent again, and
      // the loop retries the operation.
      if (!e.ok() && e.same(internal::ErrWaitTimeout)) {
        if (Clock::now() >= until) return internal::ErrWaitTimeout;
        if (dtls_timer) DTLSv1_handle_timeout(ssl_.get());
        continue;
      }
      if (!e.ok()) return e;
    }
  }

  // Must succeed before the transport is handed out. The wait timeout is turned into a readable
  // message here, while other errors pass through as Drive built them.
  Error Handshake(const Context& ctx, const std::string& what) {
    auto until = internal::Earliest(ctx, Clock::now() + kDialTimeout);
    auto r = Drive(ctx, until, what, [&] { return SSL_connect(ssl_.get()); });
    if (!r.ok()) {
      if (r.error().same(internal::ErrWaitTimeout))
        return errors::New(what + ": handshake timed out");
      return r.error();
    }
    return {};
  }

  Error Send(const Context& ctx, std::span<const uint8_t> msg) override {
    std::string what = "write " + Network() + " " + Remote();
    // The lambda passes the same pointer and length on each retry, which OpenSSL requires after an
    // unfinished SSL_write. Partial writes are not enabled, so success means the whole message was
    // taken and the returned count can be ignored.
    auto r = Drive(ctx, Clock::now() + kDialTimeout, what,
                   [&] { return SSL_write(ssl_.get(), msg.data(), int(msg.size())); });
    if (!r.ok())
      return r.error().same(internal::ErrWaitTimeout) ? errors::New(what + ": i/o timeout")
                                                      : r.error();
    return {};
  }

  Result<std::vector<uint8_t>> Receive(const Context& ctx, Clock::time_point until) override {
    std::string what = "read " + Network() + " " + Remote();
    for (;;) {
      if (!datagram_) {
        // The framer is asked before the socket, since one earlier read may have delivered several
        // messages. An empty result means that no whole message is buffered yet.
        auto m = framer_.Next();
        if (!m.ok()) return m.error();
        if (!m->empty()) return std::move(*m);
      }
      // A DTLS read must take the whole record at once, so its buffer is large. For TLS the size
      // only sets how much is fed per round; longer messages build up in framer_.
      std::vector<uint8_t> buf(datagram_ ? 65536 : 4096);
      auto r = Drive(ctx, until, what,
                     [&] { return SSL_read(ssl_.get(), buf.data(), int(buf.size())); });
      // On a timeout, bytes of a partly received TLS message stay in framer_, and the next Receive
      // continues from them.
      if (!r.ok()) return r.error().same(internal::ErrWaitTimeout) ? ErrReceiveTimeout : r.error();
      buf.resize(size_t(*r));
      if (datagram_) return buf;
      framer_.Feed(buf);
    }
  }

 private:
  bool datagram_;
  // Members are destroyed in reverse order, so the SSL object goes before its context and before
  // the socket it uses. Keep fd_ declared ahead of ssl_.
  Fd fd_;
  sockaddr_in peer_;
  std::unique_ptr<SSL_CTX, CtxFree> ctx_;
  std::unique_ptr<SSL, SslFree> ssl_;
  internal::StreamFramer framer_;
};

// Opens the socket, configures verification, binds the SSL object to the socket and performs the
// handshake. Until the transport takes over, the local owners release everything on an early
// return.
Result<std::unique_ptr<Transport>> DialSsl(const Context& ctx, const std::string& host,
                                           uint16_t port, TLSOptions opts, bool datagram) {
  auto addr = internal::ResolveIPv4(host, port, datagram);
  if (!addr.ok()) return addr.error();
  std::string what =
      std::string(datagram ? "dtls" : "tls") + " handshake with " + internal::AddrText(*addr);
  auto until = internal::Earliest(ctx, Clock::now() + kDialTimeout);
  Fd fd;
  if (datagram) {
    auto s = internal::Socket(SOCK_DGRAM);
    if (!s.ok()) return s.error();
    // Connecting a UDP socket sends nothing; it fixes the peer, so the kernel drops datagrams from
    // other addresses and sends need no destination.
    if (::connect(s->get(), reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0)
      return Errno("dial udp " + internal::AddrText(*addr), errno);
    fd = std::move(*s);
  } else {
    auto s = internal::ConnectTCP(ctx, *addr, until);
    if (!s.ok()) return s.error();
    fd = std::move(*s);
  }
  std::unique_ptr<SSL_CTX, CtxFree> sctx(
      SSL_CTX_new(datagram ? DTLS_client_method() : TLS_client_method()));
  if (!sctx) return errors::New(what + ": " + SslErrorText());
  if (!opts.InsecureSkipVerify) {
    SSL_CTX_set_verify(sctx.get(), SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(sctx.get()) != 1)
      return errors::New(what + ": " + SslErrorText());
  } else {
    SSL_CTX_set_verify(sctx.get(), SSL_VERIFY_NONE, nullptr);
  }
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(sctx.get()));
  if (!ssl) return errors::New(what + ": " + SslErrorText());
  bool ip = IsIPLiteral(host);
  // SNI carries host names only, so an address is not sent.
  if (!ip) SSL_set_tlsext_host_name(ssl.get(), host.c_str());
  if (!opts.InsecureSkipVerify) {
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
    // SSL_VERIFY_PEER alone checks the chain, not whom the certificate was issued to. This call
    // adds that match, against the host as the caller gave it and not the resolved address.
    int ok = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                : X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    if (ok != 1) return errors::New(what + ": bad host name " + host);
  }
  if (datagram) {
    // BIO_NOCLOSE leaves closing the descriptor to Fd; otherwise it would be closed twice.
    BIO* bio = BIO_new_dgram(fd.get(), BIO_NOCLOSE);
    if (!bio) return errors::New(what + ": " + SslErrorText());
    // The BIO has to be told that the socket is connected and to whom, as it does not take that
    // from the descriptor here.
    BIO_ctrl_set_connected(bio, &*addr);
    // The SSL object now owns the BIO. Passing the same one for reading and writing uses up a
    // single reference, so it must not be freed separately.
    SSL_set_bio(ssl.get(), bio, bio);
  } else if (SSL_set_fd(ssl.get(), fd.get()) != 1) {
    return errors::New(what + ": " + SslErrorText());
  }
  auto t = std::make_unique<SslTransport>(datagram, std::move(fd), *addr, std::move(sctx),
                                          std::move(ssl));
  if (auto e = t->Handshake(ctx, what); !e.ok()) return e;
  return std::unique_ptr<Transport>(std::move(t));
}

}  // namespace

Result<std::unique_ptr<Transport>> DialTLS(const Context& ctx, const std::string& host,
                                           uint16_t port, TLSOptions opts) {
  return DialSsl(ctx, host, port, opts, false);
}

Result<std::unique_ptr<Transport>> DialDTLS(const Context& ctx, const std::string& host,
                                            uint16_t port, TLSOptions opts) {
  return DialSsl(ctx, host, port, opts, true);
}

}  // namespace jovix::platform::stun
