#include "platform/websocket/internal/conn_impl.h"

namespace jovix::platform::websocket {

namespace beast = boost::beast;
namespace bws = boost::beast::websocket;
using error_code = boost::system::error_code;

Conn::Impl::Impl(std::unique_ptr<http::Connection> c)
    : conn(std::move(c)), ws_(std::in_place, internal::Shim(&conn->stream())), ws(*ws_) {}

Conn::Impl::~Impl() {
  // The I/O thread serves other connections: the stream goes on it.
  conn->loop().Call([this] {
    conn->stream().Close();
    ws_.reset();
  });
}

Error Conn::Impl::Describe(error_code ec, const std::string& what) {
  // A peer that hangs up right after its close frame makes the teardown
  // fail (ENOTCONN); the close frame it sent is still what ended the stream.
  if (ec == bws::error::closed || ws.reason().code != bws::close_code::none) {
    auto r = ws.reason();
    int code = r.code == bws::close_code::none ? StatusNoStatusRcvd : static_cast<int>(r.code);
    return errors::Wrap(errors::Make<CloseError>(code, std::string(r.reason.c_str())), what);
  }
  if (ec == bws::error::message_too_big || ec == beast::http::error::buffer_overflow) {
    return errors::WithCause(what + ": message exceeds the read limit of " +
                                 std::to_string(read_limit.load()) + " bytes",
                             errors::Make<CloseError>(StatusMessageTooBig, ""));
  }
  return errors::New(what + ": " + http::NetErrorText(ec));
}

void Conn::SetReadLimit(int64_t limit) {
  auto& im = *impl_;
  im.read_limit = limit;
  im.conn->loop().Call([&] { im.ws.read_message_max(static_cast<size_t>(limit)); });
}

bool Conn::compression() const { return impl_->compression; }

}  // namespace jovix::platform::websocket
