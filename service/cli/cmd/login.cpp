/*
 * runLogin parses the typed address and drops one final slash, then login builds the token page
 * address from it, reads a single line of input and passes the result on. The order matters: the
 * token is tried against the API before storeConfig touches any file, so a login that fails
 * earlier leaves the stored pair as it was. A browser that will not open and a version mismatch
 * are only reported, and the login goes on. The other failures end it with an error.
 */
#include "service/cli/cmd/login.h"

#include <fmt/format.h>

#include <istream>
#include <ostream>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/fsutil/fsutil.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/version/version.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace url = platform::url;

namespace {

// The count includes a trailing '\r', and a line fails on reaching the limit: 65535 bytes are
// accepted, the 65536th gives an error even if a newline would follow.
constexpr size_t kMaxTokenLine = 65536;

// One line of input without its line end; an input that ends first gives
// what was read (nothing, at once).
Result<std::string> readLine(std::istream& in) {
  std::string line;
  for (;;) {
    // Kept as an int so that the end-of-input value stays distinct from a real 0xFF byte.
    int c = in.get();
    if (c == std::char_traits<char>::eof()) {
      // Only a broken stream is an error. A plain end of input finishes the line, so a token piped
      // in without a newline still works.
      if (in.bad()) return errors::New("read failed");
      break;
    }
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
    if (line.size() >= kMaxTokenLine) return errors::New("token too long");
  }
  // One '\r' is dropped, so "abc\r\n" gives "abc". A second one would stay and be refused by
  // hasControl.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

bool hasControl(std::string_view s) {
  // Read as unsigned: where char is signed, bytes from 0x80 up would be negative, compare below
  // 0x20 and count as control characters.
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

}  // namespace

Error runLogin(const Context& ctx, const LoginOptions& o, const Factory&, const IOStreams& io) {
  const std::string& arg = o.url;
  if (arg.rfind("http", 0) != 0) return errors::New("invalid URL");
  auto u = url::Parse(arg);
  if (!u.ok()) return errors::Wrap(u.error(), "parse url");
  if (!u->path.empty() && u->path.back() == '/') {
    std::string escaped = u->EscapedPath();
    escaped.pop_back();
    if (Error err = u->SetEscapedPath(escaped); !err.ok()) return errors::Wrap(err, "parse url");
  }
  return errors::Wrap(login(ctx, *u, io), "login error");
}

std::unique_ptr<platform::cli::Command> loginCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = fmt::format("login [Jovix URL eg. {}/]", exampleJovixURL);
  c->Short = "Authenticate this client for future operations";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<LoginOptions>(), mk, runLogin,
                   [](LoginOptions& o, const platform::cli::ArgList& args) { o.url = args.at(0); });
  return c;
}

Error login(const Context& ctx, const url::URL& u, const IOStreams& io) {
  url::URL page = u;
  page.path = u.path + "/internal-auth";
  // The escaped spelling, when present, needs the same suffix, or the two would describe different
  // paths.
  if (!u.raw_path.empty()) page.raw_path = u.raw_path + "/internal-auth";
  // A query already in the typed URL is kept: "?a=1" ends up with both a=1 and show_token=true.
  url::Values q;
  (void)url::ParseQuery(u.raw_query, q);
  q.Add("show_token", "true");
  page.raw_query = q.Encode();
  page.force_query = false;
  const std::string address = page.String();

  std::ostream& out = io.Out;
  if (Error err = openURL(address); !err.ok()) {
    clog::LogWarn(err.text());
    out << fmt::format("Open the following in your browser:\n\n\t{}\n\n", address);
  } else {
    out << fmt::format("Your browser has been opened to visit:\n\n\t{}\n\n", address);
  }
  // The prompt has no newline and the next step blocks on input, so it must be flushed to be seen.
  out << "Paste token here: " << std::flush;

  auto token = readLine(io.In);
  if (!token.ok()) return errors::Wrap(token.error(), "reading standard input");
  // A token goes into a header: a stray control character is a paste error.
  if (hasControl(*token)) return errors::New("the pasted token holds control characters");

  if (Error err = pingAPI(ctx, u, *token); !err.ok()) {
    return errors::Wrap(err, "ping API with credentials");
  }
  if (Error err = storeConfig(u, *token, config::URL, config::Session); !err.ok()) {
    return errors::Wrap(err, "store auth");
  }
  clog::LogSuccess("logged in");
  return {};
}

Error pingAPI(const Context& ctx, const url::URL& u, const std::string& token) {
  legacy::ClientOptions opts;
  opts.BaseURL = u;
  opts.Token = token;
  auto client = legacy::NewClient(std::move(opts));
  if (!client.ok()) return errors::Wrap(client.error(), "failed to create jovix.Client");

  // The version check is advisory: a failed call or an empty version is passed over, and the user
  // lookup below alone decides whether the token is good.
  auto apiVersion = (*client)->APIVersion(ctx);
  if (apiVersion.ok() && !apiVersion->empty() && !version::VersionsMatch(*apiVersion)) {
    logVersionMismatchError(*apiVersion);
  }
  auto me = (*client)->UserByID(ctx, "me");
  if (!me.ok()) return errors::Wrap(me.error(), "call api");
  return {};
}

Error storeConfig(const url::URL& u, const std::string& token, const config::File& urlFile,
                  const config::File& sessionFile) {
  // Read before the write below replaces it; this is the only copy that a rollback can use.
  auto previous = urlFile.Read();
  if (Error err = urlFile.Write(u.String()); !err.ok())
    return errors::Wrap(err, "store workspace url");
  if (Error err = sessionFile.Write(token); !err.ok()) {
    // Put the url file back so it still pairs with the token beside it.
    if (previous.ok()) {
      (void)urlFile.Write(*previous);
    } else if (platform::fsutil::IsNotExist(previous.error())) {
      (void)urlFile.Delete();
    }
    // The caller gets the token error whatever became of the rollback, whose own results are
    // dropped.
    return errors::Wrap(err, "store session token");
  }
  return {};
}

}  // namespace jovix::cmd
