/*
 * Sends HTTP/1.1 requests over reusable connections and streams the answers back. Client::Do
 * checks the request and loops over redirects; each hop goes through RoundTrip, which picks a
 * proxy, gets a connection from the transport, writes with WriteRequest, reads the head with
 * ReadHead and lets MakeBody wrap connection and parser in a Body. From then on the Body owns the
 * connection: Read pulls bytes through the parser, and Finish gives the connection back once the
 * message is complete. A connection that stopped in mid-message must not be kept, so failure paths
 * mark it broken or let it die with its owner.
 */
#include "platform/http/client.h"

#include <algorithm>
#include <cstdio>

#include <boost/beast/http.hpp>

#include "platform/http/connection.h"
#include "platform/http/transport.h"
#include "platform/text/quote.h"

namespace jovix::platform::http {

namespace bhttp = boost::beast::http;

namespace {

constexpr int kMaxRedirects = 10;
// A response head above 1 MiB fails in the parser instead of growing the buffer further.
constexpr size_t kHeaderLimit = 1 << 20;
constexpr size_t kChunk = 32 * 1024;

// HTTP gives methods and field names the same token grammar, so one check serves both.
bool ValidMethod(const std::string& m) { return ValidHeaderName(m); }

// Compared as a string when a redirect is followed: a change of scheme, host or port makes a
// different origin.
std::string Origin(const url::URL& u) { return u.scheme + "://" + CanonicalAddr(u); }

// The request target: origin form, or the absolute URL for a forward proxy.
std::string Target(const url::URL& u, bool absolute) {
  if (!absolute) return u.RequestURI();
  return u.scheme + "://" + u.host + u.RequestURI();
}

// A bodiless POST, PUT or PATCH still announces "Content-Length: 0"; a bodiless GET or DELETE gets
// no framing header.
bool MethodSendsEmptyLength(const std::string& m) {
  return m == "POST" || m == "PUT" || m == "PATCH";
}

// Methods that may be sent again on a new connection when a kept one turns
// out closed before any answer byte: the ones the usual default client
// replays, since they only read.
bool Idempotent(const std::string& m) {
  return m == "GET" || m == "HEAD" || m == "OPTIONS" || m == "TRACE";
}

// Whether a comma-separated token of the named fields is token.
bool HasToken(const Headers& h, std::string_view name, std::string_view token) {
  for (const auto& v : h.Values(name)) {
    size_t pos = 0;
    // The test is <= so that an empty value or a trailing comma yields one last empty token; pos
    // then becomes size + 1 and the loop ends. "keep-alive, Close" gives "keep-alive" and "Close",
    // and the second matches "close" because case is ignored.
    while (pos <= v.size()) {
      size_t comma = std::min(v.find(',', pos), v.size());
      std::string_view t = std::string_view(v).substr(pos, comma - pos);
      while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
      if (EqualFold(t, token)) return true;
      pos = comma + 1;
    }
  }
  return false;
}

using Parser = bhttp::response_parser<bhttp::buffer_body>;

}  // namespace

// ---- Body ------------------------------------------------------------------

struct Body::Impl {
  // Null once Finish has given the connection back, so it may be used only while done is false.
  std::unique_ptr<Connection> conn;
  std::unique_ptr<Parser> parser;
  bool done = false;

  // The whole body is in: the connection goes back to its transport when
  // neither side asked to close it and nothing stray follows the answer.
  void Finish() {
    // Set before the early return, so later reads report the end even when the connection is not
    // kept. In that case it stays here and goes away with the Impl.
    done = true;
    if (!conn || !parser->keep_alive() || conn->close_after() || conn->broken() ||
        conn->buffer().size() > 0)
      return;
    // The transport may be gone by now; then the connection stays with the Impl as well.
    if (auto home = conn->home().lock()) home->Keep(std::move(conn));
  }
};

// These are defaulted here because Impl is complete only in this file, and unique_ptr needs the
// full type to destroy it.
Body::Body() = default;
Body::Body(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Body::Body(Body&&) noexcept = default;
Body& Body::operator=(Body&&) noexcept = default;
Body::~Body() = default;

void Body::Close() { impl_.reset(); }

// Moves the connection out before the reset, which would otherwise destroy it with the Impl. The
// result is null when the body was closed or its connection already went back to the transport.
std::unique_ptr<Connection> Body::Detach() {
  if (!impl_) return nullptr;
  auto c = std::move(impl_->conn);
  impl_.reset();
  return c;
}

// Loops until there is at least one body byte, the end, or an error. Parsing may consume chunk
// framing alone, and returning 0 for that would look like the end of the body.
Result<size_t> Body::Read(const Context& ctx, std::span<char> buf) {
  if (!impl_) return errors::New("http: read on closed response body");
  // Must come before conn is dereferenced below, since a finished body may have none. An empty buf
  // also gives 0, so 0 means the end only for a non-empty one.
  if (impl_->done || buf.empty()) return size_t{0};
  auto& p = *impl_->parser;
  auto& conn = *impl_->conn;
  std::string step = "read response body from " + conn.address();
  while (!p.is_done()) {
    // The parser writes into this window and lowers size by what it stored, so buf.size() minus
    // the remaining size is the number of bytes delivered.
    p.get().body().data = buf.data();
    p.get().body().size = buf.size();
    // Bytes already buffered are parsed here, without a trip to the I/O
    // thread (which has no operation pending on this connection now).
    if (conn.buffer().size() > 0 && !conn.broken()) {
      error_code ec;
      size_t used = p.put(conn.buffer().data(), ec);
      conn.buffer().consume(used);
      size_t got = buf.size() - p.get().body().size;
      // The window is the caller's memory; the parser must not keep a pointer to it after this
      // call returns.
      p.get().body().data = nullptr;
      p.get().body().size = 0;
      // Neither exception is a failure: need_buffer means the window is full, need_more that the
      // buffered bytes stop inside an element such as a chunk header.
      if (ec && ec != bhttp::error::need_buffer && ec != bhttp::error::need_more) {
        conn.MarkBroken();
        return errors::New(step + ": " + ec.message());
      }
      // Finish may hand conn to the transport, where another request can take it, so nothing after
      // this point touches conn.
      if (p.is_done()) impl_->Finish();
      if (got > 0) return got;
      if (p.is_done()) break;
      // Framing was consumed but no body bytes came out: parse again with a fresh window before
      // going to the socket.
      if (used > 0) continue;
      // The parser made no progress, so more input is needed; restore the window cleared above for
      // the socket read.
      p.get().body().data = buf.data();
      p.get().body().size = buf.size();
    }
    Error err = conn.Run(
        ctx, step,
        [&](IoLoop::Done done) {
          bhttp::async_read_some(conn.stream(), conn.buffer(), p, [done](error_code ec, size_t) {
            done(ec == bhttp::error::need_buffer ? error_code{} : ec);
          });
        },
        [&](error_code ec) {
          // The peer closed before the announced end, for example after 5 of 10 bytes. Bytes that
          // arrived earlier were returned by earlier reads.
          if (ec == bhttp::error::partial_message || ec == asio::error::eof ||
              ec == ssl::error::stream_truncated)
            return errors::New("unexpected EOF");
          return errors::New(step + ": " + NetErrorText(ec));
        });
    size_t got = buf.size() - p.get().body().size;
    p.get().body().data = nullptr;
    p.get().body().size = 0;
    if (!err.ok()) return err;
    if (p.is_done()) impl_->Finish();
    if (got > 0) return got;
  }
  // Reached with done unset only if the parser was complete before the loop began, since the loop
  // calls Finish itself.
  if (!impl_->done) impl_->Finish();
  return size_t{0};
}

// Never asks Read for more than is left of limit: with 4096 and a 10000-byte body exactly 4096
// bytes come back, and the rest can still be read. A limit of 0 reads nothing. On a read failure
// the bytes gathered so far are dropped and the error is returned.
Result<std::string> Body::ReadAll(const Context& ctx, size_t limit) {
  std::string out;
  char buf[kChunk];
  while (out.size() < limit) {
    size_t want = std::min(sizeof buf, limit - out.size());
    auto n = Read(ctx, std::span<char>(buf, want));
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  return out;
}

// ---- wire ------------------------------------------------------------------

Error WriteRequest(const Context& ctx, Connection& conn, const Request& req,
                   BodySource* stream_body) {
  std::string head = req.method + " " + Target(req.url, conn.absolute_form()) + " HTTP/1.1\r\n";
  // The server will close after this answer, so Finish must not keep the connection.
  if (HasToken(req.headers, "Connection", "close")) conn.MarkCloseAfter();
  std::string host = req.headers.Has("Host") ? req.headers.Get("Host") : req.url.host;
  head += "Host: " + host + "\r\n";
  for (const auto& f : req.headers.fields()) {
    // Host is already written above, and the two framing fields are derived from the body below;
    // copying the caller's would send them twice.
    if (EqualFold(f.name, "Host") || EqualFold(f.name, "Content-Length") ||
        EqualFold(f.name, "Transfer-Encoding"))
      continue;
    head += f.name + ": " + f.value + "\r\n";
  }
  if (conn.absolute_form() && !conn.proxy_authorization().empty() &&
      !req.headers.Has("Proxy-Authorization"))
    head += "Proxy-Authorization: " + conn.proxy_authorization() + "\r\n";

  // Length set gives Content-Length, chunked gives Transfer-Encoding, and neither means a request
  // with no body.
  std::optional<uint64_t> length;
  bool chunked = false;
  if (req.body) {
    length = req.body->size();
  } else if (stream_body) {
    length = stream_body->Length();
    // Tests whether a length is known, not its value: a stream of known length 0 is sent with
    // "Content-Length: 0".
    chunked = !length;
  } else if (MethodSendsEmptyLength(req.method)) {
    length = 0;
  }
  if (length) head += "Content-Length: " + std::to_string(*length) + "\r\n";
  if (chunked) head += "Transfer-Encoding: chunked\r\n";
  head += "\r\n";

  // Head and body go out in a single write.
  if (req.body) {
    head += *req.body;
    return conn.Write(ctx, head);
  }
  if (auto err = conn.Write(ctx, head); !err.ok()) return err;
  if (!stream_body) return {};

  std::vector<char> buf(kChunk);
  uint64_t sent = 0;
  for (;;) {
    auto n = stream_body->Read(ctx, std::span<char>(buf.data(), buf.size()));
    if (!n.ok()) {
      // The head already promised a body that will not be completed, so no other request can
      // follow on this connection.
      conn.MarkBroken();
      return errors::Wrap(n.error(), "read request body");
    }
    if (*n == 0) break;
    sent += *n;
    // Checked before writing, because surplus bytes would be taken for the start of the next
    // request. With a length of 5 and a first read of 7, nothing of that block is sent.
    if (length && sent > *length) {
      conn.MarkBroken();
      return errors::New("http: ContentLength=" + std::to_string(*length) + " with Body length " +
                         std::to_string(sent));
    }
    std::string_view data(buf.data(), *n);
    if (chunked) {
      char size_line[24];
      // The chunk size is in hexadecimal: 7 bytes give "7", a full 32768-byte buffer gives "8000".
      // A size of 0 would end the body, but the loop has already left on an empty read.
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", *n);
      std::string chunk = size_line;
      chunk.append(data);
      chunk += "\r\n";
      if (auto err = conn.Write(ctx, chunk); !err.ok()) return err;
    } else if (auto err = conn.Write(ctx, data); !err.ok()) {
      return err;
    }
  }
  // A short body would leave the server waiting for the missing bytes.
  if (length && sent != *length) {
    conn.MarkBroken();
    return errors::New("http: ContentLength=" + std::to_string(*length) + " with Body length " +
                       std::to_string(sent));
  }
  if (chunked) return conn.Write(ctx, "0\r\n\r\n");
  return {};
}

namespace {

// Reads a response head (skipping 1xx answers other than 101). answered
// tells whether any byte of an answer came.
Result<std::unique_ptr<Parser>> ReadHead(const Context& ctx, Connection& conn, bool head_request,
                                         bool& answered) {
  std::string step = "read response headers from " + conn.address();
  for (;;) {
    // A parser handles one message, so each interim answer needs a new one. Bytes read past its
    // head stay in the connection's buffer for the next round.
    auto parser = std::make_unique<Parser>();
    parser->header_limit(kHeaderLimit);
    // Beast caps body size by default; bodies here are read window by window, so the cap is
    // lifted.
    parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    // An answer to HEAD may state a length but carries no body; without this the parser would wait
    // for bytes that never come.
    if (head_request) parser->skip(true);
    Error err = conn.Run(
        ctx, step,
        [&](IoLoop::Done done) {
          bhttp::async_read_header(conn.stream(), conn.buffer(), *parser,
                                   [done](error_code ec, size_t) { done(ec); });
        },
        [&](error_code ec) {
          if (ec == asio::error::eof || ec == bhttp::error::end_of_stream)
            return errors::New(step + ": EOF");
          if (ec == bhttp::error::partial_message) return errors::New(step + ": unexpected EOF");
          // Compares categories, not codes, so other parse errors of Beast's HTTP layer, such as a
          // bad status line, are reported here too.
          if (ec.category() == bhttp::make_error_code(bhttp::error::bad_version).category())
            return errors::New(step + ": malformed HTTP response: " + ec.message());
          return errors::New(step + ": " + NetErrorText(ec));
        });
    // Set before the error is returned: a partial answer must also stop RoundTrip from sending the
    // request again.
    if (parser->got_some() || conn.buffer().size() > 0) answered = true;
    if (!err.ok()) return err;
    int status = parser->get().result_int();
    if (status >= 100 && status < 200 && status != 101) continue;  // interim answer
    return parser;
  }
}

std::pair<ResponseHead, Body> MakeBody(std::unique_ptr<Connection> conn,
                                       std::unique_ptr<Parser> parser) {
  auto& msg = parser->get();
  ResponseHead head;
  head.status_code = msg.result_int();
  head.reason = std::string(msg.reason());
  for (const auto& f : msg) head.headers.Add(std::string(f.name_string()), std::string(f.value()));
  // Stays -1 for chunked bodies and bodies that end with the connection. An answer to HEAD keeps
  // the length it states.
  if (auto len = parser->content_length()) head.content_length = static_cast<int64_t>(*len);
  auto impl = std::make_unique<Body::Impl>();
  impl->conn = std::move(conn);
  impl->parser = std::move(parser);
  // After 101 the connection speaks another protocol. Setting done without Finish makes Read
  // return 0 and leaves the connection here for Detach.
  impl->done = head.status_code == 101;
  // An empty body (no length, HEAD, 204, 304) is complete already.
  if (!impl->done && impl->parser->is_done()) impl->Finish();
  return std::make_pair(std::move(head), Body(std::move(impl)));
}

}  // namespace

Result<std::pair<ResponseHead, Body>> ReadResponse(const Context& ctx,
                                                   std::unique_ptr<Connection> conn,
                                                   bool head_request) {
  bool answered = false;
  auto parser = ReadHead(ctx, *conn, head_request, answered);
  // The connection is still owned by this function's parameter, so a failed read destroys it.
  if (!parser.ok()) return parser.error();
  return MakeBody(std::move(conn), std::move(*parser));
}

// ---- Client ----------------------------------------------------------------

Client::Client()
    : transport_(Transport::Shared()),
      proxy_(std::make_shared<const ProxyConfig>(ProxyConfig::FromEnvironment())) {}

Result<Client> Client::Make(const ClientOptions& options) {
  // Clients share one transport unless extra CA certificates are given; a separate one keeps
  // connections made under that wider trust away from other clients.
  std::shared_ptr<Transport> t = Transport::Shared();
  if (!options.extra_ca_pem.empty()) {
    auto own = Transport::Make(options.extra_ca_pem);
    if (!own.ok()) return own.error();
    t = *own;
  }
  // A ProxyConfig that is present but empty still counts as given, and the environment is then not
  // read.
  return Client(std::move(t), std::make_shared<const ProxyConfig>(
                                  options.proxy ? *options.proxy : ProxyConfig::FromEnvironment()));
}

// Makes at most two attempts. The second happens only when a reused connection failed before any
// answer byte, the method is idempotent, there is no stream body and the context is still live; it
// passes false to Connect to demand a new connection.
Result<Response> Client::RoundTrip(const Context& ctx, const Request& req,
                                   BodySource* stream_body) const {
  auto proxy = proxy_->ProxyFor(req.url);
  if (!proxy.ok()) return proxy.error();
  // A stream body is not sent again: its own read failures cannot be told
  // from the connection's here.
  bool replayable = Idempotent(req.method) && !stream_body;
  for (bool again = false;; again = true) {
    auto conn = transport_->Connect(ctx, req.url, *proxy, !again);
    if (!conn.ok()) return conn.error();
    bool answered = false;
    Error err = WriteRequest(ctx, **conn, req, stream_body);
    if (err.ok()) {
      auto parser = ReadHead(ctx, **conn, req.method == "HEAD", answered);
      if (parser.ok()) {
        auto got = MakeBody(std::move(*conn), std::move(*parser));
        Response resp;
        resp.status_code = got.first.status_code;
        resp.reason = std::move(got.first.reason);
        resp.headers = std::move(got.first.headers);
        resp.content_length = got.first.content_length;
        resp.url = req.url;
        resp.body = std::move(got.second);
        return resp;
      }
      // The connection is moved away only on success, so reused() can still be asked below.
      err = parser.error();
    }
    // A kept connection the server closed meanwhile: once more on a new one.
    if (again || !replayable || !(*conn)->reused() || answered || ctx.Done()) return err;
  }
}

// Takes req by value because each redirect replaces it. The checks up to the host test run before
// any connection is made.
Result<Response> Client::Do(const Context& ctx, Request req) const {
  if (!ValidMethod(req.method)) return errors::New("invalid method " + text::Quote(req.method));
  if (auto err = ValidateHeaders(req.headers); !err.ok()) return err;
  if (req.body && req.body_stream) return errors::New("http: request has two bodies");
  if (req.url.scheme != "http" && req.url.scheme != "https")
    return errors::New("unsupported protocol scheme " + text::Quote(req.url.scheme));
  if (req.url.host.empty()) return errors::New("http: no Host in request URL");

  // Each hop starts again from these, not from the previous hop, so credentials dropped at a
  // foreign origin return if a later redirect leads back to the first.
  const url::URL initial_url = req.url;
  const Headers initial_headers = req.headers;
  std::shared_ptr<BodySource> stream = req.body_stream;
  for (int sent = 1;; ++sent) {
    auto resp = RoundTrip(ctx, req, stream.get());
    if (!resp.ok()) return resp.error();
    int code = resp->status_code;
    bool keep_body;
    if (code == 301 || code == 302 || code == 303) {
      keep_body = false;
    } else if (code == 307 || code == 308) {
      keep_body = true;
    } else {
      return resp;
    }
    std::string location = resp->headers.Get("Location");
    // A redirect status without a target is handed over as an ordinary response.
    if (location.empty()) return resp;

    std::shared_ptr<BodySource> next_stream;
    if (keep_body && req.body_stream) {
      // Done before the response is closed, since a null result returns it with its body still
      // readable.
      next_stream = req.body_stream->Reopen();
      // The body cannot be sent again: hand the redirect to the caller.
      if (!next_stream) return resp;
    }
    // sent counts requests, so the error comes when the tenth answer is still a redirect; nine
    // redirects followed by a final answer succeed.
    if (sent >= kMaxRedirects) return errors::New("stopped after 10 redirects");
    auto loc = url::Parse(location);
    if (!loc.ok())
      return errors::Wrap(loc.error(), "failed to parse Location header " + text::Quote(location));
    url::URL next = req.url.ResolveReference(*loc);
    next.fragment.clear();
    if (next.scheme != "http" && next.scheme != "https")
      return errors::New("redirect to unsupported protocol scheme " + text::Quote(next.scheme));
    // If the redirect's body was empty, its connection may already be back with the transport for
    // the next hop; an unread body takes its connection down here.
    resp->body.Close();

    Request r;
    r.url = next;
    r.headers = initial_headers;
    if (Origin(next) != Origin(initial_url)) {
      r.headers.Del("Session-Token");
      r.headers.Del("Authorization");
    }
    if (keep_body) {
      r.method = req.method;
      r.body = req.body;
      r.body_stream = next_stream;
    } else {
      // The body is dropped, so a POST or PUT becomes GET, while HEAD stays HEAD and still expects
      // no body.
      r.method = (req.method == "GET" || req.method == "HEAD") ? req.method : "GET";
    }
    req = std::move(r);
    stream = req.body_stream;
  }
}

}  // namespace jovix::platform::http
