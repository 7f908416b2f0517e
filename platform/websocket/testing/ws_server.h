// A WebSocket test server (Beast, permessage-deflate enabled) whose
// behaviour is chosen by the request path:
//   /echo          echoes every message with its type
//   /headers       sends the upgrade request's header block as text, then echoes
//   /close         closes at once with code 4001 and reason "bye now"
//   /ping          pings; at the first message after the pong, sends "pong received"
//   /big           sends one binary message of 40000 bytes, then waits for the close
//   /stream        sends binary "ab", "cde", "", "fgh", then closes normally
//   /text-in-stream sends binary "ab", then the text "x"
//   /silent        reads and never writes
//   /deaf          takes bytes but never answers, not even a close frame
//   /close-stay    sends a close frame (1000), then keeps the connection open
//   /bad-frame-stay sends a frame with reserved bits set, then keeps the connection open
//   /refuse        answers 403 with a 5000-byte body, of which only 1500 bytes come
//   /refuse-slow   answers 403 announcing 100 bytes and sends 10
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "platform/http/testing/server.h"

namespace jovix::platform::websocket::testing {

namespace bws = boost::beast::websocket;
namespace beast = boost::beast;
using http::testing::Peer;
using http::testing::TestRequest;
namespace asio = boost::asio;
using tcp = boost::asio::ip::tcp;

struct WsServerState {
  std::mutex m;
  std::condition_variable cv;
  int close_code = -1;  // the close code the server received
  std::string offered_extensions;

  void SetClose(int code) {
    std::lock_guard lk(m);
    close_code = code;
    cv.notify_all();
  }
  int WaitClose() {
    std::unique_lock lk(m);
    cv.wait_for(lk, std::chrono::seconds(10), [&] { return close_code != -1; });
    return close_code;
  }
};

class WsServer {
 public:
  explicit WsServer(const http::testing::TestCerts* certs = nullptr)
      : server_([this](Peer& p) { Serve(p); }, certs) {}

  std::string Url(const std::string& path, const std::string& scheme = "ws") {
    std::string s = scheme;
    if (server_.Url("/").rfind("https", 0) == 0 && scheme == "ws") s = "wss";
    return server_.Url(path, s);
  }
  uint16_t port() const { return server_.port(); }
  WsServerState state;

 private:
  void Serve(Peer& p) {
    // Peek at the request through the Peer, then hand it to Beast.
    auto req = p.ReadRequest();
    if (!req) return;
    std::string path(req->target());
    path = path.substr(0, path.find('?'));
    {
      std::lock_guard lk(state.m);
      state.offered_extensions = std::string((*req)["Sec-WebSocket-Extensions"]);
    }
    if (path == "/refuse") {
      std::string head = "HTTP/1.1 403 Forbidden\r\nContent-Length: 5000\r\nX-Why: policy\r\n\r\n";
      p.Write(head + std::string(1500, 'r'));
      char c;
      p.ReadSome(&c, 1);
      return;
    }
    if (path == "/refuse-slow") {
      p.Write("HTTP/1.1 403 Forbidden\r\nContent-Length: 100\r\n\r\n0123456789");
      char c;
      p.ReadSome(&c, 1);
      return;
    }
    if (auto* tls = p.tls()) {
      bws::stream<asio::ssl::stream<tcp::socket&>&> ws(*tls);
      Run(ws, *req, path, p.raw_head());
    } else {
      bws::stream<tcp::socket&> ws(p.socket());
      Run(ws, *req, path, p.raw_head());
    }
  }

  template <class WS>
  void Run(WS& ws, const TestRequest& req, const std::string& path, const std::string& raw_head) {
    bws::permessage_deflate pmd;
    pmd.server_enable = true;
    pmd.client_enable = true;
    ws.set_option(pmd);
    ws.read_message_max(64 << 20);
    boost::system::error_code ec;
    ws.accept(req, ec);
    if (ec) return;
    beast::flat_buffer buf;
    auto finish = [&] {
      // Read until the client's close frame (answered by Beast).
      for (;;) {
        buf.clear();
        ws.read(buf, ec);
        if (ec) break;
      }
      state.SetClose(ec == bws::error::closed ? static_cast<int>(ws.reason().code) : 0);
    };
    if (path == "/close") {
      ws.close(bws::close_reason(static_cast<bws::close_code>(4001), "bye now"), ec);
      finish();
      return;
    }
    if (path == "/headers") {
      ws.text(true);
      ws.write(asio::buffer(raw_head), ec);
    }
    if (path == "/ping") {
      bool pong = false;
      ws.control_callback([&](bws::frame_type kind, beast::string_view) {
        if (kind == bws::frame_type::pong) pong = true;
      });
      ws.ping("hi", ec);
      while (!ec && !pong) {
        buf.clear();
        ws.read(buf, ec);
      }
      ws.text(true);
      ws.write(asio::buffer(std::string("pong received")), ec);
    }
    if (path == "/big") {
      ws.binary(true);
      ws.write(asio::buffer(std::string(40000, 'b')), ec);
      finish();
      return;
    }
    if (path == "/stream" || path == "/text-in-stream") {
      ws.binary(true);
      ws.write(asio::buffer(std::string("ab")), ec);
      if (path == "/stream") {
        for (std::string part : {"cde", "", "fgh"}) ws.write(asio::buffer(part), ec);
        ws.close(bws::close_code::normal, ec);
      } else {
        ws.text(true);
        ws.write(asio::buffer(std::string("x")), ec);
      }
      finish();
      return;
    }
    if (path == "/close-stay" || path == "/bad-frame-stay") {
      // Raw frames: Beast would wait for the answer to its own close.
      std::string frame =
          path == "/close-stay" ? std::string("\x88\x02\x03\xe8", 4) : std::string("\xa1\x01x", 3);
      asio::write(ws.next_layer(), asio::buffer(frame), ec);
    }
    if (path == "/deaf" || path == "/close-stay" || path == "/bad-frame-stay") {
      char raw[4096];
      boost::system::error_code rec;
      while (ws.next_layer().read_some(asio::buffer(raw), rec) > 0 && !rec) {
      }
      state.SetClose(0);
      return;
    }
    if (path == "/silent") {
      finish();
      return;
    }
    // Echo.
    for (;;) {
      buf.clear();
      ws.read(buf, ec);
      if (ec) break;
      ws.text(ws.got_text());
      ws.write(buf.data(), ec);
      if (ec) break;
    }
    state.SetClose(ec == bws::error::closed ? static_cast<int>(ws.reason().code) : 0);
  }

  http::testing::TestServer server_;
};

}  // namespace jovix::platform::websocket::testing
