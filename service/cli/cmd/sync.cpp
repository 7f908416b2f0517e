#include "service/cli/cmd/sync.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "lib/xcli/xcli.h"
#include "platform/fsutil/fsutil.h"
#include "platform/process/process.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/cmd/root.h"
#include "service/cli/sync/sync.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// Ends the process at once, the way a fatal log line does: the local date and
// time, the text, status 1.
[[noreturn]] void fatalNow(const std::string& text) {
  // _exit below runs no destructors and flushes no streams, so text still buffered here would be
  // lost without these flushes.
  std::cout.flush();
  std::cerr.flush();
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y/%m/%d %H:%M:%S", &tm);
  std::string line = std::string(stamp) + " " + text + "\n";
  (void)!::write(STDERR_FILENO, line.data(), line.size());
  ::_exit(1);
}

}  // namespace

Error runSync(const Context& ctx, const SyncOptions& o, const Factory& f, const IOStreams&) {
  const bool init = o.init;
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  const std::string& local = o.local;
  const std::string& remote = o.remote;
  size_t colon = remote.find(':');
  if (colon == std::string::npos) return errors::New("remote malformatted");
  const std::string name = remote.substr(0, colon);
  const std::string remoteDir = remote.substr(colon + 1);

  auto workspace = findWorkspace(ctx, *client, name, "me");
  if (!workspace.ok()) return workspace.error();

  struct stat st {};
  if (::stat(local.c_str(), &st) != 0)
    return errors::Make<platform::fsutil::PathError>("stat", local, errno);
  if (S_ISREG(st.st_mode)) return sync::SingleFile(ctx, local, remoteDir, *workspace, *client);
  if (!S_ISDIR(st.st_mode))
    return errors::New("local path must lead to a regular file or directory");

  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(local, ec);
  if (ec) {
    return errors::New(
        fmt::format("make abs path out of {}, {}: {}", local, abs.string(), ec.message()));
  }
  std::string absDir = abs.lexically_normal().string();
  while (absDir.size() > 1 && absDir.back() == '/') absDir.pop_back();

  sync::Sync s;
  s.Init = init;
  s.LocalDir = absDir;
  s.RemoteDir = remoteDir;
  s.Workspace = *workspace;
  s.Client = client;
  s.OutW = STDOUT_FILENO;
  s.ErrW = STDERR_FILENO;
  s.InputReader = STDIN_FILENO;
  s.IsInteractiveOutput = showInteractiveOutput;

  std::string localVersion = rsyncVersion();
  auto remoteVersion = s.Version(ctx);
  if (!remoteVersion.ok()) {
    clog::LogInfo("unable to determine remote rsync version: proceeding cautiously");
  } else if (*remoteVersion != localVersion) {
    return errors::New(fmt::format("rsync protocol mismatch: local = {}, remote = {}", localVersion,
                                   *remoteVersion));
  }

  for (;;) {
    Error err = s.Run(ctx);
    if (errors::Is(err, sync::ErrRestartSync)) continue;
    return err;
  }
}

std::string rsyncVersion() {
  platform::process::Options opts;
  opts.argv = {"rsync", "--version"};
  auto out = platform::process::Run(Context(), opts, true);
  if (!out.ok()) fatalNow(out.error().text());
  if (Error err = platform::process::StatusError(out->status); !err.ok()) fatalNow(err.text());
  auto version = sync::ParseProtocolVersion(out->out);
  if (!version.ok()) fatalNow(version.error().text());
  return *version;
}

std::unique_ptr<Command> syncCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  auto o = std::make_shared<SyncOptions>();
  c->Use = "sync [local directory] [<workspace name>:<remote directory>]";
  c->Short = "Establish a one way directory sync to a Jovix workspace";
  c->Args = xcli::ExactArgs(2);
  c->Flags().Bool(&o->init, "init", "", false, "do initial transfer and exit");
  c->Run = bindRun(o, mk, runSync, [](SyncOptions& o, const ArgList& args) {
    o.local = args[0];
    o.remote = args[1];
  });
  return c;
}

}  // namespace jovix::cmd
