// The update command: replaces the running program file with the release
// matching a deployment's version (or a named one). The work is done by an
// updater whose collaborators (prompt, process runner, file system, HTTP
// getter) are replaceable, so each step can be tested without a network.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/command.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/semver/semver.h"
#include "platform/url/url.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> updateCmd(const FactoryMaker& mk = defaultFactory);

struct UpdateOptions {
  bool force = false;
  std::string jovixURL;  // the --jovix flag
  std::string version;
};
// Replaces the running program with the release the options select.
Error runUpdate(const Context& ctx, const UpdateOptions& o, const Factory& f, const IOStreams& io);

// One GET: the status, and the whole body or why it could not be read.
struct fetched {
  int status_code = 0;
  std::string body;
  Error body_err;
};

class getter {
 public:
  virtual ~getter() = default;
  virtual Result<fetched> Get(const Context& ctx, const std::string& url) = 0;
};

// A getter over the platform HTTP client with an overall limit per request
// (connection, head and body).
std::shared_ptr<getter> newHTTPGetter(std::chrono::milliseconds limit);

class updateFile {
 public:
  virtual ~updateFile() = default;
  virtual Error Write(std::string_view data) = 0;
  virtual Error Sync() = 0;
  virtual Error Close() = 0;
};

class updateFS {
 public:
  virtual ~updateFS() = default;
  // The st_mode of path.
  virtual Result<mode_t> Stat(const std::string& path) = 0;
  virtual Result<std::unique_ptr<updateFile>> OpenFile(const std::string& path, int flags,
                                                       mode_t perm) = 0;
  virtual Error Rename(const std::string& from, const std::string& to) = 0;
};

std::shared_ptr<updateFS> osFS();

struct updater {
  std::function<Result<std::string>(const std::string& question)> confirmF;
  std::function<Result<std::string>(const Context& ctx, const std::string& program,
                                    const std::vector<std::string>& args)>
      execF;
  std::string executablePath;
  std::shared_ptr<updateFS> fs;
  std::shared_ptr<getter> httpClient;
  std::function<std::string()> osF;
  // The processor the program was built for, in the words release assets
  // use ("amd64", "arm64", "386", "arm"); empty when none of them.
  std::function<std::string()> archF;
  std::function<std::string()> versionF;
  // Where the release lookup goes: "https://api.github.com" unless tests
  // point it elsewhere.
  std::string releasesAPI;

  Error Run(const Context& ctx, bool force, const std::string& jovixURLArg,
            const std::string& versionArg);
  Error doUpdate(const Context& ctx, const std::string& newPath);
};

Result<std::string> defaultConfirm(const std::string& question);
Result<std::string> defaultExec(const Context& ctx, const std::string& program,
                                const std::vector<std::string>& args);

Result<platform::semver::Version> getDesiredVersion(const Context& ctx, getter& client,
                                                    const std::string& jovixURLArg,
                                                    const std::string& versionArg);
Result<platform::url::URL> getJovixConfigURL();
Result<platform::semver::Version> getAPIVersionUnauthed(const Context& ctx, getter& client,
                                                        const platform::url::URL& baseURL);

// By precedence, then by hotfix number (absent is -1).
int compareVersions(const platform::semver::Version& a, const platform::semver::Version& b);
// The digits after the first "cli." of the build metadata (any case), or -1.
int64_t hotfixNumber(const platform::semver::Version& v);
// "+cli.<digits>", or "" without a hotfix number.
std::string hotfixVersion(const platform::semver::Version& v);
// major.minor.patch[-prerelease][+cli.N].
std::string releaseTag(const platform::semver::Version& v);

// The release's program archive and the checksum list published beside it.
struct releaseAssets {
  std::string name;
  std::string url;
  std::string checksumsURL;  // empty when the release has none
};

// The asset "jovix-cli-<os>..." of the release tagged "v" + releaseTag(v):
// the last such asset that names archName as one word of its name (so "arm"
// is not "arm64"), else the last such asset.
Result<releaseAssets> queryGithubAssetURL(const Context& ctx, getter& client,
                                          const std::string& apiBase,
                                          const platform::semver::Version& v,
                                          const std::string& osName, const std::string& archName);

// Checks data against the SHA-256 line for name in a sha256sum-style list.
Error verifyChecksum(std::string_view checksums, const std::string& name, std::string_view data);

// The file named name out of a zip or gzip-compressed tar archive.
Result<std::string> extractFromArchive(const std::string& name, std::string_view archive);
Result<std::string> extractFromZip(const std::string& name, std::string_view archive);
Result<std::string> extractFromTgz(const std::string& name, std::string_view archive);
// The content type of data by the MIME sniffing rules ("application/zip").
std::string sniffContentType(std::string_view data);

// Whether path lies under prefix (same volume, then the rest of the path).
bool HasFilePathPrefix(std::string_view path, std::string_view prefix);

}  // namespace jovix::cmd
