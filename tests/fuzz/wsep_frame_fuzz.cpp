// Arbitrary bytes as a message of the remote-exec socket, read the way the
// client reads the server's: output keeps exactly the bytes after the first
// line feed and written again reads the same; every header record decodes
// to values that write and decode unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tests/fuzz/fuzz_check.h"
#include "wsep/internal/proto/proto.h"

namespace {

namespace json = jovix::platform::json;
namespace proto = jovix::proto;
using jovix::fuzz::Fail;

template <class H>
void Trip(std::string_view header) {
  H h{};
  if (!json::Unmarshal(header, h).ok()) return;
  auto out = json::Marshal(h);
  if (!out.ok()) Fail("decoded header does not write", header);
  H again{};
  if (!json::Unmarshal(*out, again).ok()) Fail("written header does not decode", *out);
  auto out2 = json::Marshal(again);
  if (!out2.ok() || *out2 != *out) Fail("written header changes on another trip", *out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view msg(reinterpret_cast<const char*>(data), size);
  using Kind = proto::ServerMessage::Kind;
  proto::Split split = proto::SplitMessage(msg);
  if (split.header.size() + (split.body ? split.body->size() + 1 : 0) != msg.size())
    Fail("split loses bytes", msg);

  proto::ServerMessage m = proto::ReadServerMessage(msg);
  if (m.kind == Kind::kStdout || m.kind == Kind::kStderr) {
    if (m.body != split.body) Fail("output is not the text after the line feed", msg);
    // The same output sent under the client's own header reads the same.
    std::string type(m.kind == Kind::kStdout ? proto::TypeStdout : proto::TypeStderr);
    std::string sent;
    auto w = proto::WithHeader(
        [&](std::string_view s) {
          sent = s;
          return jovix::Error();
        },
        proto::Header{type});
    if (!w.ok() || !w->Write(m.body.value_or("")).ok()) Fail("output does not write", msg);
    proto::ServerMessage back = proto::ReadServerMessage(sent);
    if (back.kind != m.kind || back.body.value_or("") != m.body.value_or(""))
      Fail("written output reads otherwise", sent);
  } else if (m.kind == Kind::kExitCode) {
    proto::ServerExitCodeHeader e;
    if (!json::Unmarshal(split.header, e).ok() || e.exit_code != m.exit_code)
      Fail("exit code read otherwise", msg);
  } else if (m.body || m.exit_code != 0) {
    Fail("a skipped message carries something", msg);
  }

  Trip<proto::Header>(split.header);
  Trip<proto::ClientStartHeader>(split.header);
  Trip<proto::ClientResizeHeader>(split.header);
  Trip<proto::ServerPidHeader>(msg);
  Trip<proto::ServerExitCodeHeader>(split.header);
  return 0;
}
