/*
 * Replaces the running program's own file with a release download. updater::Run works in a fixed
 * order: refuse protected paths, settle the wanted version, ask the user, find the release asset,
 * download it, check its SHA-256, unpack it and write it beside the old file; doUpdate then puts
 * it in place. Outside the windows branch the old file stays untouched until that final rename.
 * Network, disk, prompt, child processes and platform names reach the updater through replaceable
 * members, which runUpdate fills with the real ones.
 */
#include "service/cli/cmd/update.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <fmt/format.h>
#include <re2/re2.h>

#include "platform/fsutil/fsutil.h"
#include "platform/http/client.h"
#include "platform/json/record.h"
#include "platform/process/process.h"
#include "platform/term/prompt.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/config/config.h"
#include "service/cli/version/version.h"

namespace jovix::cmd {

namespace errors = platform::errors;
namespace json = platform::json;
namespace semver = platform::semver;
namespace url = platform::url;
using platform::cli::ArgList;
using platform::cli::Command;
using platform::text::Quote;

namespace {

constexpr const char* kReleasesAPI = "https://api.github.com";
constexpr const char* kReleaseOwner = "jovix";
constexpr const char* kReleaseRepo = "jovix-cli";
constexpr const char* kChecksumsAsset = "checksums.txt";
// Lets the tests point the release lookup at a local fake.
constexpr const char* kReleasesAPIEnv = "JOVIX_TEST_RELEASES_API";

std::string trimSpace(std::string_view s) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

// Describe pairs a JSON key with the member that json::Unmarshal fills; asset and release below
// follow the same pattern.
struct versionAnswer {
  std::string version;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Version", "version", &versionAnswer::version));
  }
};

struct asset {
  std::string Name;
  std::string BrowserDownloadURL;
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &asset::Name),
        json::Field("BrowserDownloadURL", "browser_download_url", &asset::BrowserDownloadURL));
  }
};

struct release {
  std::vector<asset> Assets;
  static constexpr auto Describe() {
    return json::Fields(json::Field("Assets", "assets", &release::Assets));
  }
};

// path.Join semantics: one slash between the parts, "." and ".." resolved.
std::string cleanJoin(std::string_view base, std::string_view elem) {
  std::string joined = std::string(base) + "/" + std::string(elem);
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound includes joined.size() so that the text after the last slash is handled as well.
  // Doubled slashes yield empty parts, which are skipped, and a ".." at the root has nothing to
  // remove: "/x/" and "api/private/version" give "/x/api/private/version".
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    std::string part = joined.substr(start, slash - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// A request that gets no answer is an error, but a body that breaks off is returned in body_err,
// so the caller still has the status code. An HTTP error status is not an error here; it is left
// in status_code.
class httpGetter : public getter {
 public:
  explicit httpGetter(std::chrono::milliseconds limit) : limit_(limit) {}

  Result<fetched> Get(const Context& ctx, const std::string& rawURL) override {
    auto u = url::Parse(rawURL);
    if (!u.ok()) return errors::Wrap(u.error(), "Get " + Quote(rawURL));
    // One limit covers the request and the reading of its body, since ReadAll below runs under the
    // same context.
    auto [c, cancel] = platform::context::WithTimeout(ctx, limit_);
    platform::context::ScopedCancel done(cancel);
    platform::http::Request req;
    req.url = *u;
    // Release hosts refuse requests without a user agent.
    req.headers.Add("User-Agent", "jovix-cli/" + std::string(version::Version));
    auto resp = client_.Do(c, std::move(req));
    if (!resp.ok()) return errors::Wrap(resp.error(), "Get " + Quote(rawURL));
    fetched f;
    f.status_code = resp->status_code;
    auto body = resp->body.ReadAll(c);
    resp->body.Close();
    if (body.ok()) f.body = std::move(*body);
    else f.body_err = body.error();
    return f;
  }

 private:
  std::chrono::milliseconds limit_;
  platform::http::Client client_;
};

class osFile : public updateFile {
 public:
  osFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
  ~osFile() override {
    if (fd_ >= 0) ::close(fd_);
  }
  Error Write(std::string_view data) override {
    // write may take only part of the data, so the view shrinks by n until nothing is left.
    while (!data.empty()) {
      ssize_t n = ::write(fd_, data.data(), data.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return errors::Make<platform::fsutil::PathError>("write", path_, errno);
      }
      data.remove_prefix(static_cast<size_t>(n));
    }
    return {};
  }
  Error Sync() override {
    if (::fsync(fd_) != 0) return errors::Make<platform::fsutil::PathError>("sync", path_, errno);
    return {};
  }
  Error Close() override {
    // fd_ is cleared before the close, so the destructor cannot close the same number again even
    // when close reports an error. A second Close does nothing and succeeds.
    int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0)
      return errors::Make<platform::fsutil::PathError>("close", path_, errno);
    return {};
  }

 private:
  std::string path_;
  int fd_;
};

class realFS : public updateFS {
 public:
  Result<mode_t> Stat(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
      return errors::Make<platform::fsutil::PathError>("stat", path, errno);
    return st.st_mode;
  }
  Result<std::unique_ptr<updateFile>> OpenFile(const std::string& path, int flags,
                                               mode_t perm) override {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, perm);
    if (fd < 0) return errors::Make<platform::fsutil::PathError>("open", path, errno);
    return std::unique_ptr<updateFile>(std::make_unique<osFile>(path, fd));
  }
  Error Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return errors::Make<platform::fsutil::PathError>("rename", from, errno);
    return {};
  }
};

// Two lowercase digits per byte, so 64 characters for the 32 bytes of SHA-256; verifyChecksum
// lowers the listed digest to match this form.
std::string sha256Hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  std::string hex;
  for (unsigned int i = 0; i < len; ++i) hex += fmt::format("{:02x}", md[i]);
  return hex;
}

Result<std::string> executablePath() {
  std::vector<char> buf(4096);
  // readlink adds no terminator and cuts a long path without an error, so a completely full buffer
  // is treated as a path that may have been cut.
  ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n < 0) return errors::Make<platform::fsutil::PathError>("readlink", "/proc/self/exe", errno);
  if (static_cast<size_t>(n) == buf.size())
    return errors::New("readlink /proc/self/exe: path too long");
  return std::string(buf.data(), static_cast<size_t>(n));
}

}  // namespace

Error runUpdate(const Context& ctx, const UpdateOptions& o, const Factory&, const IOStreams&) {
  auto exe = executablePath();
  if (!exe.ok())
    return clog::Fatal("init: get current executable", clog::Causef("{}", exe.error().text()));
  updater u;
  u.confirmF = defaultConfirm;
  u.execF = defaultExec;
  u.executablePath = *exe;
  u.fs = osFS();
  // The ten seconds apply to each request on its own: the version query, the release lookup, the
  // archive and the checksum list.
  u.httpClient = newHTTPGetter(std::chrono::seconds(10));
  u.osF = [] { return std::string("linux"); };
  u.archF = [] { return std::string(version::TargetArch()); };
  u.versionF = [] { return std::string(version::Version); };
  const char* api = std::getenv(kReleasesAPIEnv);
  u.releasesAPI = api && *api ? api : kReleasesAPI;
  return u.Run(ctx, o.force, o.jovixURL, o.version);
}

std::shared_ptr<getter> newHTTPGetter(std::chrono::milliseconds limit) {
  return std::make_shared<httpGetter>(limit);
}

std::shared_ptr<updateFS> osFS() { return std::make_shared<realFS>(); }

std::unique_ptr<Command> updateCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "update";
  c->Short = "Update jovix binary";
  c->Long = "Update jovix to the version matching a given jovix instance.";
  auto o = std::make_shared<UpdateOptions>();
  c->Run = bindRun(o, mk, runUpdate);
  c->Flags().Bool(&o->force, "force", "", false, "do not prompt for confirmation");
  c->Flags().String(&o->jovixURL, "jovix", "", "",
                    "query this jovix instance for the matching version");
  c->Flags().String(&o->version, "version", "", "",
                    "explicitly specify which version to fetch and install");
  return c;
}

// updater::Run looks only at success or error, so the returned text has no effect there.
Result<std::string> defaultConfirm(const std::string& question) {
  if (!platform::term::Confirm(question)) return errors::New("confirmation refused");
  return std::string("y");
}

Result<std::string> defaultExec(const Context& ctx, const std::string& program,
                                const std::vector<std::string>& args) {
  platform::process::Options opts;
  // The program name goes first, as argv[0], before its arguments. Standard input is null, so a
  // child that asks a question meets the end of the input instead of holding up the update.
  opts.argv.push_back(program);
  opts.argv.insert(opts.argv.end(), args.begin(), args.end());
  opts.in = platform::process::Stdio::Null();
  auto out = platform::process::Run(ctx, std::move(opts), true);
  if (!out.ok()) return out.error();
  // A program that ran but ended with a failure status counts as an error too, so updater::Run
  // ignores a failing brew and doUpdate stops before its rename.
  if (Error err = platform::process::StatusError(out->status); !err.ok()) return err;
  return std::move(out->out);
}

// Succeeds in two cases: the versions already match, or the new file is in place. force skips only
// the question; the path, permission and checksum tests still apply.
Error updater::Run(const Context& ctx, bool force, const std::string& jovixURLArg,
                   const std::string& versionArg) {
  // 1. Never replace a file that a package manager or the system owns.
  std::vector<std::string> blocked = {"C:\\Windows\\", "/var/tmp/jovix"};
  // An empty answer names no folder; as a prefix it would block every path.
  if (auto prefix = execF(ctx, "brew", {"--prefix"}); prefix.ok() && !trimSpace(*prefix).empty()) {
    // The command's output ends in a newline, which would keep the prefix from matching any path.
    // When brew is missing or fails, no entry is added and the update goes on.
    blocked.push_back(trimSpace(*prefix));
  }
  for (const auto& prefix : blocked) {
    if (HasFilePathPrefix(executablePath, prefix)) {
      return clog::Fatal("cowardly refusing to update jovix binary", "",
                         clog::Causef("executable path {} is under blocklisted prefix {}",
                                      Quote(executablePath), Quote(prefix)));
    }
  }

  // 2. Preflight.
  auto mode = fs->Stat(executablePath);
  if (!mode.ok())
    return clog::Fatal("preflight: cannot stat current binary",
                       clog::Causef("{}", mode.error().text()));
  // 0222 holds the write bits of owner, group and others: 0555 & 0222 is 0 and stops here, while
  // 0755 & 0222 is 0200 and goes on.
  if ((*mode & 0222) == 0)
    return clog::Fatal("preflight: missing write permission on current binary");

  // 3, 4.
  std::string currentText = versionF();
  clog::LogInfo(fmt::format("Current version of jovix-cli is {}", Quote(currentText)));
  auto desired = getDesiredVersion(ctx, *httpClient, jovixURLArg, versionArg);
  if (!desired.ok()) {
    return clog::Fatal("failed to determine desired version of jovix",
                       clog::Causef("{}", desired.error().text()));
  }

  // 5. Any difference is installed, an older version too.
  auto current = semver::Parse(currentText);
  if (!current.ok()) {
    // Without a readable current version there is nothing to compare, so the update goes on to the
    // question instead of stopping.
    clog::LogWarn("failed to determine current version of jovix-cli",
                  clog::Causef("{}", current.error().text()));
  } else if (compareVersions(*current, *desired) == 0) {
    clog::LogInfo("Up to date!");
    return {};
  }

  // 6.
  if (!force) {
    // The question shows the version in the form releaseTag uses, for example 1.4.2-rc.1+cli.3.
    std::string pre = desired->prerelease.empty() ? "" : "-" + desired->Prerelease();
    auto answer =
        confirmF(fmt::format("Do you want to download version {}.{}.{}{}{} instead", desired->major,
                             desired->minor, desired->patch, pre, hotfixVersion(*desired)));
    if (!answer.ok()) {
      return clog::Fatal("user canceled operation",
                         clog::Tipf("use \"--force\" to update without confirmation"));
    }
  }

  // 7.
  auto assets = queryGithubAssetURL(ctx, *httpClient, releasesAPI, *desired, osF(), archF());
  if (!assets.ok())
    return clog::Fatal("failed to query github assets url",
                       clog::Causef("{}", assets.error().text()));

  // 8.
  clog::LogInfo("fetching jovix-cli from GitHub releases", assets->url);
  auto resp = httpClient->Get(ctx, assets->url);
  if (!resp.ok()) {
    return clog::Fatal(fmt::format("failed to fetch URL {}", assets->url),
                       clog::Causef("{}", resp.error().text()));
  }
  // Get reports success for whatever status it received, so an error page has to be caught here
  // before it is taken for an archive.
  if (resp->status_code != 200) {
    return clog::Fatal("failed to fetch release", clog::Causef("URL {} returned status code {}",
                                                               assets->url, resp->status_code));
  }
  if (!resp->body_err.ok()) {
    return clog::Fatal(fmt::format("failed to download {}", assets->url),
                       clog::Causef("{}", resp->body_err.text()));
  }
  std::string archive = std::move(resp->body);

  // Nothing downloaded runs or replaces this file before its digest matches
  // the release's checksum list.
  if (assets->checksumsURL.empty()) {
    return clog::Fatal("failed to verify downloaded release",
                       clog::Causef("the release publishes no {}", kChecksumsAsset));
  }
  auto sums = httpClient->Get(ctx, assets->checksumsURL);
  // sumErr gathers the ways this can fail, in order: no answer, a status other than 200, a broken
  // body, and last a wrong or missing digest. The list is examined only once the first three are
  // ruled out.
  Error sumErr;
  if (!sums.ok()) sumErr = sums.error();
  else if (sums->status_code != 200)
    sumErr = errors::New(
        fmt::format("URL {} returned status code {}", assets->checksumsURL, sums->status_code));
  else if (!sums->body_err.ok())
    sumErr = errors::Wrap(sums->body_err, "read " + assets->checksumsURL);
  else sumErr = verifyChecksum(sums->body, assets->name, archive);
  if (!sumErr.ok())
    return clog::Fatal("failed to verify downloaded release", clog::Causef("{}", sumErr.text()));

  // 9.
  std::string binName = osF() == "windows" ? "jovix.exe" : "jovix";
  auto binary = extractFromArchive(binName, archive);
  if (!binary.ok()) {
    return clog::Fatal("failed to extract jovix binary from archive",
                       clog::Causef("{}", binary.error().text()));
  }

  // 10.
  std::string newPath = executablePath + ".new";
  // 07777 strips the file type from the mode and keeps the permissions: 0100755 becomes 0755, so a
  // newly created file can be run by doUpdate. O_TRUNC empties a leftover from an earlier attempt.
  auto file = fs->OpenFile(newPath, O_RDWR | O_CREAT | O_TRUNC, *mode & 07777);
  if (!file.ok()) {
    return clog::Fatal("failed to create file for updated jovix binary",
                       clog::Causef("{}", file.error().text()));
  }
  if (Error err = (*file)->Write(*binary); !err.ok()) {
    return clog::Fatal("failed to write updated jovix binary to disk",
                       clog::Causef("{}", err.text()));
  }
  // The data has to reach the disk before the rename; otherwise a crash could leave the program's
  // name pointing at an incomplete file.
  if (Error err = (*file)->Sync(); !err.ok()) {
    return clog::Fatal("failed to persist updated jovix binary to disk",
                       clog::Causef("{}", err.text()));
  }
  // The file is closed before doUpdate runs it, since Linux refuses to execute a file that is
  // still open for writing (ETXTBSY).
  if (Error err = (*file)->Close(); !err.ok()) {
    return clog::Fatal("failed to persist updated jovix binary to disk",
                       clog::Causef("{}", err.text()));
  }

  // 11.
  if (Error err = doUpdate(ctx, newPath); !err.ok()) {
    return clog::Fatal("failed to update jovix binary", clog::Causef("{}", err.text()));
  }
  clog::LogSuccess("Updated jovix CLI");
  return {};
}

Error updater::doUpdate(const Context& ctx, const std::string& newPath) {
  if (osF() == "windows") {
    // Windows does not let a running program's file be overwritten but does let it be renamed, so
    // it is moved aside first to free its name.
    if (Error err = fs->Rename(executablePath, newPath + ".old"); !err.ok()) {
      return errors::Wrap(err, "windows: rename current jovix binary");
    }
    if (Error err = fs->Rename(newPath, executablePath); !err.ok()) {
      return errors::Wrap(err, "windows: rename updated jovix binary");
    }
    return {};
  }
  // The old file stays in place until the new one has run.
  auto out = execF(ctx, newPath, {"--version"});
  // A file that cannot start on this machine, or exits with a failure, ends the update here; the
  // text it prints goes only to the log.
  if (!out.ok()) return errors::Wrap(out.error(), "check version of updated jovix binary");
  clog::LogInfo(fmt::format("updated binary reports {}", Quote(trimSpace(*out))));
  if (Error err = fs->Rename(newPath, executablePath); !err.ok())
    return errors::Wrap(err, "update jovix binary in-place");
  return {};
}

// Takes the first source that is given: the version argument, the URL argument, then the
// configured URL. With an explicit version no request is sent, so that path works without reaching
// a deployment.
Result<semver::Version> getDesiredVersion(const Context& ctx, getter& client,
                                          const std::string& jovixURLArg,
                                          const std::string& versionArg) {
  if (!jovixURLArg.empty() && !versionArg.empty()) {
    clog::LogWarn(fmt::format("ignoring the version reported by {}", Quote(jovixURLArg)),
                  clog::Causef("--version flag was specified explicitly"));
  }
  if (!versionArg.empty()) {
    auto v = semver::Parse(versionArg);
    if (!v.ok()) return errors::Wrap(v.error(), "parse desired version arg");
    return v;
  }
  url::URL base;
  if (!jovixURLArg.empty()) {
    auto u = url::Parse(jovixURLArg);
    if (!u.ok()) return errors::Wrap(u.error(), "parse jovix url arg");
    base = *u;
  } else {
    auto u = getJovixConfigURL();
    if (!u.ok()) return errors::Wrap(u.error(), "get jovix url");
    base = *u;
  }
  auto v = getAPIVersionUnauthed(ctx, client, base);
  if (!v.ok()) return errors::Wrap(v.error(), "query jovix version");
  clog::LogInfo(fmt::format("Jovix instance at {} reports version {}", Quote(base.String()),
                            Quote(v->String())));
  return v;
}

Result<url::URL> getJovixConfigURL() {
  auto text = config::URL.Read();
  if (!text.ok()) return text.error();
  return url::Parse(trimSpace(*text));
}

Result<semver::Version> getAPIVersionUnauthed(const Context& ctx, getter& client,
                                              const url::URL& baseURL) {
  url::URL u = baseURL;
  // A base that has a path of its own keeps it: "/x" becomes "/x/api/private/version", and an
  // empty path becomes "/api/private/version".
  u.path = cleanJoin(u.path, "api/private/version");
  // raw_path was copied along with the base and belongs to its old path, so it must not outlive
  // the change to path.
  u.raw_path.clear();
  std::string target = u.String();
  auto resp = client.Get(ctx, target);
  if (!resp.ok()) return errors::Wrap(resp.error(), "get " + target);
  if (!resp->body_err.ok()) return errors::Wrap(resp->body_err, "read response body");
  versionAnswer answer;
  if (Error err = json::Unmarshal(resp->body, answer); !err.ok())
    return errors::Wrap(err, "parse version response");
  auto v = semver::Parse(answer.version);
  if (!v.ok()) return errors::Wrap(v.error(), "parsing jovix version");
  return v;
}

// Semantic versioning ignores build metadata when ordering, so 1.4.2 and 1.4.2+cli.1 tie in
// semver::Compare. The hotfix numbers then decide: -1 for no hotfix against 1 gives -1, so the
// plain version is the older one. updater::Run needs only to know whether the result is 0.
int compareVersions(const semver::Version& a, const semver::Version& b) {
  if (int c = semver::Compare(a, b)) return c;
  int64_t ha = hotfixNumber(a), hb = hotfixNumber(b);
  return ha < hb ? -1 : (ha > hb ? 1 : 0);
}

namespace {

// The digits after the first "cli." of the metadata; false when none.
bool hotfixDigits(const semver::Version& v, std::string& digits) {
  // Upper and lower case both match, and the group takes the whole run of digits: "cli.12.x" gives
  // "12", while "cli.x" does not match. Being static, the expression is compiled once.
  static const RE2 hotfixExpr("(?i)^.*?cli\\.(\\d+).*?$");
  return RE2::FullMatch(v.Metadata(), hotfixExpr, &digits);
}

}  // namespace

// -1 stands for no hotfix, so cli.0 still ranks above a version without one. Digits too large for
// 64 bits give -1 as well.
int64_t hotfixNumber(const semver::Version& v) {
  std::string digits;
  if (!hotfixDigits(v, digits)) return -1;
  int64_t n = -1;
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || p != digits.data() + digits.size()) return -1;
  return n;
}

// The digits stay text, so leading zeros survive: cli.07 gives "+cli.07", although hotfixNumber
// reads it as 7.
std::string hotfixVersion(const semver::Version& v) {
  std::string digits;
  if (!hotfixDigits(v, digits)) return "";
  return "+cli." + digits;
}

// Metadata other than the hotfix is left out: 1.4.2-rc.1+build.cli.3 gives "1.4.2-rc.1+cli.3". The
// "v" in front is added by queryGithubAssetURL.
std::string releaseTag(const semver::Version& v) {
  std::string tag = fmt::format("{}.{}.{}", v.major, v.minor, v.patch);
  if (!v.prerelease.empty()) tag += "-" + v.Prerelease();
  return tag + hotfixVersion(v);
}

namespace {

// Whether word is one of the parts of name between non-alphanumerics.
bool namesWord(std::string_view name, std::string_view word) {
  if (word.empty()) return false;
  auto alnum = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
  // Each pass takes one run of letters and digits. "jovix-cli-linux-arm64.tar.gz" splits into
  // jovix, cli, linux, arm64, tar and gz, so "arm64" is found but "arm" is not, though a plain
  // substring search would accept it. A word that itself contains a separator cannot match.
  for (size_t i = 0; i < name.size();) {
    if (!alnum(name[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < name.size() && alnum(name[end])) ++end;
    if (name.substr(i, end - i) == word) return true;
    i = end;
  }
  return false;
}

}  // namespace

// Looks the release up by its tag and picks the download. An asset that names both system and
// processor wins; when none names the processor, the last one listed for the system is taken.
// checksumsURL stays empty when the release has no checksum list, and updater::Run then refuses to
// install.
Result<releaseAssets> queryGithubAssetURL(const Context& ctx, getter& client,
                                          const std::string& apiBase, const semver::Version& v,
                                          const std::string& osName, const std::string& archName) {
  std::string base = apiBase;
  while (!base.empty() && base.back() == '/') base.pop_back();
  // The tag is one path segment; "+" is kept as the release host expects.
  std::string target = fmt::format("{}/repos/{}/{}/releases/tags/{}", base, kReleaseOwner,
                                   kReleaseRepo, url::PathEscape("v" + releaseTag(v)));
  clog::LogInfo("query github releases", fmt::format("url: {}", Quote(target)));
  auto resp = client.Get(ctx, target);
  if (!resp.ok()) return errors::Wrap(resp.error(), "query github release url " + target);
  release rel;
  // A body that broke off is reported as such, ahead of parsing, so it does not show up as
  // malformed JSON.
  Error decodeErr = !resp->body_err.ok() ? resp->body_err : json::Unmarshal(resp->body, rel);
  if (!decodeErr.ok()) return errors::Wrap(decodeErr, "unmarshal github releases api response");
  // A release for several processors lists one asset each; another
  // processor's program would fail its version check.
  releaseAssets found, forThisProcessor;
  std::string prefix = "jovix-cli-" + osName;
  for (const auto& a : rel.Assets) {
    if (a.Name.starts_with(prefix)) {
      found.name = a.Name;
      found.url = a.BrowserDownloadURL;
      if (namesWord(a.Name, archName)) forThisProcessor = found;
    }
    if (a.Name == kChecksumsAsset) found.checksumsURL = a.BrowserDownloadURL;
  }
  if (found.name.empty()) {
    return errors::New("could not find release for ostype " + osName);
  }
  if (!forThisProcessor.name.empty()) {
    // Only name and url are taken over: the copy in forThisProcessor lacks checksumsURL when the
    // checksum list came later among the assets.
    found.name = forThisProcessor.name;
    found.url = forThisProcessor.url;
  }
  return found;
}

// The first line that carries name decides, whether its digest matches or not. A list without name
// is an error, so a missing entry does not pass as a match.
Error verifyChecksum(std::string_view checksums, const std::string& name, std::string_view data) {
  // Lines of "<hex digest>  <name>" (or " *<name>" for binary mode).
  size_t start = 0;
  while (start < checksums.size()) {
    size_t nl = checksums.find('\n', start);
    if (nl == std::string_view::npos) nl = checksums.size();
    // Trimming also removes the carriage return of a list with Windows line ends, which would
    // otherwise stick to the file name.
    std::string line = trimSpace(checksums.substr(start, nl - start));
    start = nl + 1;
    size_t sp = line.find_first_of(" \t");
    if (sp == std::string::npos) continue;
    std::string digest = line.substr(0, sp);
    std::string file = trimSpace(line.substr(sp));
    if (!file.empty() && file.front() == '*') file.erase(0, 1);
    if (file != name) continue;
    for (auto& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string got = sha256Hex(data);
    if (digest != got) {
      return errors::New(
          fmt::format("SHA-256 of {} is {}, the release lists {}", name, got, digest));
    }
    return {};
  }
  return errors::New(fmt::format("{} lists no checksum for {}", kChecksumsAsset, name));
}

// A prefix counts only on whole path parts: "/usr/local" holds "/usr/local/bin/jovix" but not
// "/usr/localx/jovix", because the character right after the prefix must be a slash.
bool HasFilePathPrefix(std::string_view s, std::string_view prefix) {
  // No volume names on this system.
  constexpr char sep = '/';
  if (s.size() == prefix.size()) return s == prefix;
  if (prefix.empty()) return true;
  if (s.size() > prefix.size()) {
    // A prefix that ends in a slash already marks the boundary, so "/opt/" holds "/opt/jovix"
    // without a second slash. back() needs a non-empty prefix, which the test for an empty one
    // above ensures.
    if (prefix.back() == sep) return s.starts_with(prefix);
    return s.starts_with(prefix) && s[prefix.size()] == sep;
  }
  return false;
}

}  // namespace jovix::cmd
