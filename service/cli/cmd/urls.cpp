#include "service/cli/cmd/urls.h"

#include <re2/re2.h>

#include <fmt/format.h>

#include <map>
#include <ostream>
#include <string>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/json/record.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::text::Quote;

namespace {

// Workspaces are always the caller's own.
constexpr const char* kMe = "me";

constexpr char devURLInvalidNameMsg[] =
    "invalid devurl name {}: names must begin with a letter, followed by zero or more letters, "
    "digits, "
    "hyphens, or underscores, and end with a letter or digit, and be a maximum of 43 characters in "
    "length.";

// Keys are upper case and matched exactly, so user input has to pass through upper() first. The
// transparent std::less<> lets find take a string_view without building a std::string.
const std::map<std::string, std::string, std::less<>>& urlAccessLevel() {
  static const std::map<std::string, std::string, std::less<>> levels = {
      {"PRIVATE", "Only you can access"},
      {"ORG", "All members of your organization can access"},
      {"AUTHED", "Authenticated users can access"},
      {"PUBLIC", "Anyone on the internet can access this link"},
  };
  return levels;
}

const RE2& devURLValidNameRx() {
  // One letter, up to 41 middle characters and one closing letter or digit add up to 1 + 41 + 1 =
  // 43. The group is optional so that a single letter such as "a" passes. In RE2 the dollar sign
  // matches only at the very end here, so a trailing newline is refused.
  static const RE2 rx("^[a-zA-Z]([a-zA-Z0-9_-]{0,41}[a-zA-Z0-9])?$");
  return rx;
}

// Changes ASCII letters only, independent of the locale; other bytes stay as they are.
std::string upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The same wording as the deployment's own integer parsing.
Error parseFailure(std::string_view text, std::string_view why) {
  return errors::New(fmt::format("strconv.ParseUint: parsing {}: {}", Quote(text), why));
}

// Scans the whole text even after the value is too large, because a later non-digit must win:
// "99999x" is invalid syntax, not out of range. Signs, spaces and prefixes such as 0x fail the
// digit test, while leading zeros are accepted.
Result<uint16_t> parsePort(std::string_view text) {
  if (text.empty()) return parseFailure(text, "invalid syntax");
  uint32_t v = 0;
  bool overflow = false;
  for (char c : text) {
    if (c < '0' || c > '9') return parseFailure(text, "invalid syntax");
    if (!overflow) {
      // v is at most 65535 before this step, so the result is at most 655359 and cannot wrap 32
      // bits. For "65536" the last step gives 6553 * 10 + 6 = 65536, which sets overflow and stops
      // further accumulation.
      v = v * 10 + static_cast<uint32_t>(c - '0');
      overflow = v > 65535;
    }
  }
  if (overflow) return parseFailure(text, "value out of range");
  return static_cast<uint16_t>(v);
}

struct WorkspaceURLs {
  std::shared_ptr<legacy::Client> client;
  legacy::Workspace ws;
  std::vector<legacy::DevURL> urls;
};

// The caller's workspace of that name and its DevURLs.
Result<WorkspaceURLs> workspaceURLs(const Context& ctx, const Factory& f, std::string_view name) {
  auto target = clientAndWorkspace(ctx, f, name, kMe);
  if (!target.ok()) return target.error();
  auto urls = urlList(ctx, *target->client, name);
  if (!urls.ok()) return urls.error();
  return WorkspaceURLs{std::move(target->client), std::move(target->ws), std::move(*urls)};
}

}  // namespace

Error runURLsCreate(const Context& ctx, const URLsCreateOptions& o, const Factory& f,
                    const IOStreams&) {
  const std::string& portText = o.port;
  auto port = validatePort(portText);
  if (!port.ok()) return port.error();

  std::string access = upper(o.access);
  if (!accessLevelIsValid(access))
    return errors::New(fmt::format("invalid access level {}", Quote(access)));

  const std::string& name = o.name;
  if (!name.empty() && !devURLNameIsValid(name)) {
    return errors::New(fmt::format(devURLInvalidNameMsg, Quote(name)));
  }

  auto target = workspaceURLs(ctx, f, o.workspace);
  if (!target.ok()) return target.error();
  auto& [client, ws, urls] = *target;

  legacy::CreateDevURLReq req;
  req.workspace_id = ws.id;
  req.port = *port;
  req.access = access;
  req.name = name;
  req.scheme = o.scheme;

  if (auto id = devURLID(*port, urls)) {
    if (Error err = client->PutDevURL(ctx, ws.id, *id, req); !err.ok())
      return errors::Wrap(err, "update DevURL");
    clog::LogSuccess(fmt::format("patched devurl for port {}", portText));
    return {};
  }
  if (Error err = client->CreateDevURL(ctx, ws.id, req); !err.ok())
    return errors::Wrap(err, "insert DevURL");
  clog::LogSuccess(fmt::format("created devurl for port {}", portText));
  return {};
}

Error runURLsRm(const Context& ctx, const URLsRmOptions& o, const Factory& f, const IOStreams&) {
  const std::string& portText = o.port;
  auto port = validatePort(portText);
  if (!port.ok()) return errors::Wrap(port.error(), "validate port");

  auto target = workspaceURLs(ctx, f, o.workspace);
  if (!target.ok()) return target.error();
  auto& [client, ws, urls] = *target;

  auto id = devURLID(*port, urls);
  if (!id) return errors::New(fmt::format("No devurl found for port {}", portText));
  clog::LogInfo(fmt::format("deleting devurl for port {}", portText));
  return errors::Wrap(client->DeleteDevURL(ctx, ws.id, *id), "delete DevURL");
}

Error runURLsLs(const Context& ctx, const URLsLsOptions& o, const Factory& f, const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto urls = urlList(ctx, *(*facade)->Legacy(), o.workspace);
  if (!urls.ok()) return urls.error();

  if (o.output == "json") return errors::Wrap(writeJSON(io.Out, *urls), "encode DevURLs as json");
  if (o.output == "human") {
    if (urls->empty()) {
      clog::LogInfo(fmt::format("no devURLs found for workspace {}", Quote(o.workspace)));
      return {};
    }
    return errors::Wrap(writeTable(io.Out, *urls), "write table");
  }
  return unknownOutput(o.output);
}

Result<uint16_t> validatePort(std::string_view text) {
  auto port = parsePort(text);
  if (!port.ok()) {
    clog::Log(clog::Error("invalid port"));
    return port.error();
  }
  if (*port == 0) return errors::New("Port must be > 0");
  return *port;
}

bool accessLevelIsValid(std::string_view level) {
  if (urlAccessLevel().find(level) != urlAccessLevel().end()) return true;
  clog::Log(clog::Error("invalid access level"));
  return false;
}

bool devURLNameIsValid(std::string_view name) {
  // PartialMatch would accept a match anywhere in the name; the anchors in the pattern make it
  // cover the whole of it.
  return RE2::PartialMatch(re2::StringPiece(name.data(), name.size()), devURLValidNameRx());
}

Result<std::vector<legacy::DevURL>> urlList(const Context& ctx, const legacy::Client& client,
                                            std::string_view name) {
  auto ws = findWorkspace(ctx, client, name, kMe);
  if (!ws.ok()) return ws.error();
  return client.DevURLs(ctx, ws->id);
}

// The first match in list order wins when several entries share a port. An empty result makes
// runCreate insert and removeDevURL fail.
std::optional<std::string> devURLID(int64_t port, const std::vector<legacy::DevURL>& urls) {
  for (const auto& u : urls) {
    if (u.port == port) return u.id;
  }
  return std::nullopt;
}

std::unique_ptr<Command> urlCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "urls";
  c->Short = "Interact with workspace DevURLs";

  auto lsOpts = std::make_shared<URLsLsOptions>();
  auto ls = std::make_unique<Command>();
  ls->Use = "ls [workspace_name]";
  ls->Short = "List all DevURLs for a workspace";
  ls->Args = xcli::ExactArgs(1);
  ls->Run = bindRun(lsOpts, mk, runURLsLs,
                    [](URLsLsOptions& o, const ArgList& args) { o.workspace = args[0]; });
  ls->Flags().String(&lsOpts->output, "output", "o", "human", "human|json");
  c->AddCommand(std::move(ls));

  auto rm = std::make_unique<Command>();
  rm->Use = "rm [workspace_name] [port]";
  rm->Short = "Remove a dev url";
  rm->Args = platform::cli::ExactArgs(2);
  rm->Run = bindRun(std::make_shared<URLsRmOptions>(), mk, runURLsRm,
                    [](URLsRmOptions& o, const ArgList& args) {
                      o.workspace = args[0];
                      o.port = args[1];
                    });
  c->AddCommand(std::move(rm));

  c->AddCommand(createDevURLCmd(mk));
  return c;
}

std::unique_ptr<Command> createDevURLCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "create [workspace_name] [port]";
  c->Aliases = {"edit"};
  c->Short = "Create a new dev URL for a workspace";
  c->Example = "jovix urls create my-workspace 8080 --name my-dev-url";
  c->Args = xcli::ExactArgs(2);
  auto o = std::make_shared<URLsCreateOptions>();
  c->Run = bindRun(o, mk, runURLsCreate, [](URLsCreateOptions& o, const ArgList& args) {
    o.workspace = args[0];
    o.port = args[1];
  });
  auto& f = c->Flags();
  f.String(&o->access, "access", "", "private",
           "Set DevURL access to [private | org | authed | public]");
  f.String(&o->name, "name", "", "", "DevURL name");
  f.String(&o->scheme, "scheme", "", "http", "Server scheme (http|https)");
  return c;
}

}  // namespace jovix::cmd
