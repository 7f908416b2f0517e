#include <mutex>
#include <span>

#include "platform/websocket/internal/conn_impl.h"
#include "platform/websocket/websocket.h"

namespace jovix::platform::websocket {

namespace beast = boost::beast;
namespace bws = boost::beast::websocket;
namespace asio = boost::asio;
using error_code = boost::system::error_code;
using http::IoLoop;

Result<Message> Conn::Read(const Context& ctx) {
  auto& im = *impl_;
  std::lock_guard lk(im.read_mu);
  beast::flat_buffer buf;
  Error err = im.conn->Run(
      ctx, "failed to read",
      [&](IoLoop::Done done) {
        im.ws.async_read(buf, [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return im.Describe(ec, "failed to read"); });
  if (!err.ok()) return err;
  Message m;
  m.type = im.ws.got_text() ? MessageType::kText : MessageType::kBinary;
  auto d = buf.data();
  m.data.assign(static_cast<const char*>(d.data()), d.size());
  return m;
}

Result<size_t> NetConn::Read(const Context& ctx, std::span<char> buf) {
  auto& im = *c_.impl_;
  std::lock_guard lk(im.read_mu);
  if (im.eof) return size_t{0};
  if (buf.empty()) return size_t{0};
  for (;;) {
    size_t n = 0;
    Error err = im.conn->Run(
        ctx, "failed to read",
        [&](IoLoop::Done done) {
          im.ws.async_read_some(asio::buffer(buf.data(), buf.size()),
                                [&n, done](error_code ec, size_t k) {
                                  n = k;
                                  done(ec);
                                });
        },
        [&](error_code ec) { return im.Describe(ec, "failed to read"); });
    if (!err.ok()) {
      int code = CloseStatus(err);
      if (code == StatusNormalClosure || code == StatusGoingAway) {
        im.eof = true;
        return size_t{0};
      }
      return err;
    }
    if (im.ws.got_text()) {
      (void)c_.Close(StatusUnsupportedData, "expected binary message");
      return errors::New("failed to read: expected a binary message but got a text message");
    }
    if (n > 0) return n;
  }
}

}  // namespace jovix::platform::websocket
