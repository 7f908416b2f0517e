#include "service/cli/cmd/satellites.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <ostream>
#include <vector>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/args.h"
#include "platform/http/client.h"
#include "platform/json/decoder.h"
#include "platform/json/format.h"
#include "platform/json/record.h"
#include "platform/text/control.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace http = platform::http;
namespace json = platform::json;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

constexpr std::string_view kSatelliteKeyPath = "/api/private/satellites/key";

// What a satellite answers at its key endpoint; other members are ignored.
struct satelliteKeyResponse {
  std::string key;
  std::string fingerprint;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Key", "key", &satelliteKeyResponse::key),
        json::Field("Fingerprint", "fingerprint", &satelliteKeyResponse::fingerprint));
  }
};

// The parts of a refused answer that are worth showing, printed with their
// field names.
struct keyAnswer {
  std::string Status;
  int StatusCode = 0;
  std::map<std::string, std::vector<std::string>> Header;
  int64_t ContentLength = 0;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Status", "status", &keyAnswer::Status),
                        json::Field("StatusCode", "status_code", &keyAnswer::StatusCode),
                        json::Field("Header", "header", &keyAnswer::Header),
                        json::Field("ContentLength", "content_length", &keyAnswer::ContentLength));
  }
};

// Builds the tail of the error for a refused key request. The answer's body is left out; only
// status, headers and declared length appear.
std::string describeAnswer(const http::Response& resp) {
  keyAnswer a;
  a.Status = resp.Status();
  a.StatusCode = resp.status_code;
  // Repeated header fields collect under one name in the order they arrived, so two fields "A: 1"
  // and "A: 2" become A with the values 1 and 2. The map sorts the names, which keeps the printed
  // order stable.
  for (const auto& f : resp.headers.fields()) a.Header[f.name].push_back(f.value);
  a.ContentLength = resp.content_length;
  return json::FormatDetailed(a);
}

Result<satelliteKeyResponse> fetchSatelliteKey(const Context& ctx, std::string_view accessURL) {
  auto u = satelliteKeyURL(accessURL);
  if (!u.ok()) return u.error();

  http::Request req;
  req.method = "GET";
  req.url = *u;
  // Only the satellite's own answer is wanted: no session token, no other
  // header of the API client.
  auto resp = http::Client().Do(ctx, std::move(req));
  if (!resp.ok()) {
    return errors::Wrap(errors::Wrap(resp.error(), fmt::format("Get \"{}\"", u->Redacted())),
                        "doing satellite request");
  }
  if (resp->status_code > 299) {
    return errors::New(
        fmt::format("unexpected status code {}: {}", resp->status_code, describeAnswer(*resp)));
  }

  satelliteKeyResponse key;
  json::Decoder dec([&](char* buf, size_t cap) -> Result<size_t> {
    return resp->body.Read(ctx, std::span<char>(buf, cap));
  });
  if (Error err = dec.Decode(key); !err.ok()) return errors::Wrap(err, "decode response body");
  if (key.key.empty()) return errors::New("key field empty in response");
  if (key.fingerprint.empty()) return errors::New("fingerprint field empty in response");
  return key;
}

// Newline is left out on purpose: getConfirmation treats it as the end of the line, not as a
// separator. Carriage return is in, so "yes\r\n" reads as the single word "yes".
bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

Error runSatellitesCreate(const Context& ctx, const SatellitesCreateOptions& o, const Factory& f,
                          const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return errors::Wrap(facade.error(), "making jovix client");
  auto client = (*facade)->Legacy();

  const std::string& name = o.name;
  auto key = fetchSatelliteKey(ctx, o.accessURL);
  if (!key.ok()) return key.error();

  // The key and fingerprint are the satellite's answer: shown with their
  // control characters escaped (the key's lines stay).
  namespace text = platform::text;
  std::ostream& out = io.Out;
  out << fmt::format(
      "The following satellite will be created:\nName: {}\n\nPublic Key: "
      "\n{}\n\nFingerprint:\n{}\n\n"
      "Do you wish to continue? (y/n)\n",
      name, text::EscapeControls(key->key, text::Layout::kKeepTabAndLineFeed),
      text::EscapeControls(key->fingerprint, text::Layout::kKeepTabAndLineFeed));
  out.flush();
  if (Error err = getConfirmation(io.In); !err.ok()) return err;

  auto created = client->CreateSatellite(ctx, legacy::CreateSatelliteReq{name, key->key});
  if (!created.ok()) return errors::Wrap(created.error(), "making create satellite request");
  clog::LogSuccess(fmt::format("satellite {} successfully created", name));
  return {};
}

Error runSatellitesLs(const Context& ctx, const NoOptions&, const Factory& f, const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return errors::Wrap(facade.error(), "making jovix client");
  auto client = (*facade)->Legacy();

  auto sats = client->Satellites(ctx);
  if (!sats.ok()) return errors::Wrap(sats.error(), "get satellites request");
  if (sats->empty()) return errors::New("no satellites found");

  return errors::Wrap(writeTable(io.Out, *sats), "write table");
}

Error runSatellitesRm(const Context& ctx, const SatellitesRmOptions& o, const Factory& f,
                      const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto sats = client->Satellites(ctx);
  if (!sats.ok()) return errors::Wrap(sats.error(), "get satellites request");
  const std::string& name = o.name;
  for (const auto& s : *sats) {
    if (s.name != name) continue;
    if (Error err = client->DeleteSatelliteByID(ctx, s.id); !err.ok())
      return errors::Wrap(err, "delete satellites request");
    clog::LogSuccess(fmt::format("satellite {} successfully deleted", name));
    return {};
  }
  return errors::New(fmt::format("no satellite found by name '{}'", name));
}

Result<platform::url::URL> satelliteKeyURL(std::string_view accessURL) {
  auto u = platform::url::Parse(accessURL);
  if (!u.ok()) return errors::Wrap(u.error(), "parsing satellite access url");
  u->path = std::string(kSatelliteKeyPath);
  u->raw_path.clear();
  return std::move(*u);
}

// Splits the line into words by hand, one character at a time, so that nothing after the newline
// is taken from the stream. With "  y  \n" the words are just "y"; with "y y\n" there are two and
// the line is refused.
Error getConfirmation(std::istream& in) {
  std::vector<std::string> words;
  std::string word;
  // Tells an empty line from the end of input, which give different errors below. A last line
  // without a newline is still accepted if it holds a word.
  bool newline = false;
  for (;;) {
    int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    if (c == '\n') {
      newline = true;
      break;
    }
    if (isBlank(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has unspecified contents, so it is cleared before the next word
      // starts.
      word.clear();
      continue;
    }
    word.push_back(static_cast<char>(c));
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.empty()) {
    if (!newline && in.bad()) return errors::Wrap(errors::New("read failed"), "scan line");
    return errors::Wrap(errors::New(newline ? "unexpected newline" : "EOF"), "scan line");
  }
  if (words.size() > 1) return errors::Wrap(errors::New("expected newline"), "scan line");

  std::string answer = words.front();
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  if (answer == "y" || answer == "yes") return {};
  return errors::New("request canceled");
}

std::unique_ptr<Command> satellitesCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "satellites";
  c->Short = "Interact with Jovix satellite deployments";
  c->Long = "Perform operations on the Jovix satellites for the platform.";
  c->AddCommand(createSatelliteCmd(mk));
  c->AddCommand(listSatellitesCmd(mk));
  c->AddCommand(deleteSatelliteCmd(mk));
  return c;
}

std::unique_ptr<Command> createSatelliteCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "create [name] [satellite_access_url]";
  c->Short = "create a new satellite.";
  c->Long = "Create a new Jovix satellite.";
  c->Example =
      "# create a new satellite\n"
      "\n"
      "jovix satellites create eu-west https://eu-west.jovix.example.com";
  c->Args = xcli::ExactArgs(2);
  c->Run = bindRun(std::make_shared<SatellitesCreateOptions>(), mk, runSatellitesCreate,
                   [](SatellitesCreateOptions& o, const ArgList& args) {
                     o.name = args[0];
                     o.accessURL = args[1];
                   });
  return c;
}

std::unique_ptr<Command> listSatellitesCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "ls";
  c->Short = "list satellites.";
  c->Long = "List all Jovix workspace satellites.";
  c->Example =
      "# list satellites\n"
      "jovix satellites ls";
  c->Args = platform::cli::ArbitraryArgs;
  c->Run = bindRun(std::make_shared<NoOptions>(), mk, runSatellitesLs);
  return c;
}

std::unique_ptr<Command> deleteSatelliteCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "rm [satellite_name]";
  c->Short = "remove a satellite.";
  c->Long = "Remove an existing Jovix satellite by name.";
  c->Example =
      "# remove an existing satellite by name\n"
      "jovix satellites rm my-satellite";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(std::make_shared<SatellitesRmOptions>(), mk, runSatellitesRm,
                   [](SatellitesRmOptions& o, const ArgList& args) { o.name = args[0]; });
  return c;
}

}  // namespace jovix::cmd
