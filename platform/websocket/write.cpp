#include <algorithm>
#include <chrono>
#include <mutex>

#include "platform/websocket/internal/conn_impl.h"
#include "platform/websocket/websocket.h"

namespace jovix::platform::websocket {

namespace beast = boost::beast;
namespace bws = boost::beast::websocket;
namespace asio = boost::asio;
using error_code = boost::system::error_code;
using http::IoLoop;

namespace {

constexpr auto kCloseTime = std::chrono::seconds(5);

}  // namespace

Error Conn::Write(const Context& ctx, MessageType type, std::string_view data) {
  auto& im = *impl_;
  std::lock_guard lk(im.write_mu);
  return im.conn->Run(
      ctx, "failed to write",
      [&](IoLoop::Done done) {
        im.ws.binary(type == MessageType::kBinary);
        im.ws.async_write(asio::buffer(data.data(), data.size()),
                          [done](error_code ec, size_t) { done(ec); });
      },
      [&](error_code ec) { return im.Describe(ec, "failed to write"); });
}

Error Conn::Close(int code, std::string_view reason) {
  auto& im = *impl_;
  if (im.close_started.exchange(true)) return {};
  if (im.conn->broken()) return {};
  // A close frame's reason holds at most 123 bytes.
  bws::close_reason cr(static_cast<bws::close_code>(code),
                       beast::string_view(reason.data(), std::min<size_t>(reason.size(), 123)));
  auto [ctx, cancel] = context::WithTimeout(Context(), kCloseTime);
  Error err = im.conn->Run(
      ctx, "failed to close WebSocket",
      [&](IoLoop::Done done) {
        if (!im.ws.is_open()) {
          done({});
          return;
        }
        im.ws.async_close(cr, [done](error_code ec) { done(ec); });
      },
      [&](error_code ec) {
        if (ec == bws::error::closed || ec == asio::error::operation_aborted) return Error{};
        return im.Describe(ec, "failed to close WebSocket");
      });
  cancel();
  im.conn->loop().Call([&] { im.conn->stream().Close(); });
  im.conn->MarkBroken();
  return err;
}

Error NetConn::Write(const Context& ctx, std::string_view data) {
  return c_.Write(ctx, MessageType::kBinary, data);
}

}  // namespace jovix::platform::websocket
