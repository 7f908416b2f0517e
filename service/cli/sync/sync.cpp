#include "service/cli/sync/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "platform/process/process.h"
#include "platform/sync/channel.h"
#include "platform/sync/semaphore.h"
#include "platform/sync/task_group.h"
#include "platform/text/control.h"
#include "platform/text/duration.h"
#include "service/cli/activity/activity.h"
#include "service/cli/clog/clog.h"
#include "service/cli/jovixutil/wsep.h"
#include "wsep/wsep.h"

namespace jovix::sync {

namespace errors = platform::errors;
namespace fswatch = platform::fswatch;
namespace process = platform::process;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A shared value, so a caller can tell overload from other failures and start Run again.
const Error ErrRestartSync = errors::New("the sync exited because it was overloaded, restart it");

namespace {

constexpr size_t kQueueSize = 8;
constexpr auto kTick = 50ms;
constexpr auto kMaxBatchAge = 7s;
constexpr auto kSetupLimit = 60s;
constexpr auto kVersionLimit = 10s;
constexpr int64_t kMaxConcurrentFiles = 8;
constexpr uint32_t kWatchOps = fswatch::Create | fswatch::Remove | fswatch::Write | fswatch::Rename;

// The last path element without trailing slashes: "/a/b/" gives "b" and "/a/." gives ".", which
// handleCreate relies on. "/" gives an empty string.
std::string BaseName(const std::string& p) {
  std::string s = p;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

bool Exists(const std::string& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// Rounds down to a multiple of unit for display: 1,234,567 ns with a unit of 1 ms gives 1,000,000
// ns.
int64_t Truncate(Clock::duration d, std::chrono::nanoseconds unit) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
  return ns - ns % unit.count();
}

// This program's own path as it was invoked: rsync runs it as its remote shell.
std::string SelfInvocation() {
  // The arguments in this file are separated by NUL bytes, so reading up to the first one gives
  // argv[0].
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string first;
  std::getline(in, first, '\0');
  return first;
}

// rsync splits its -e text at blanks and honours quotes; a path with
// either is put in single quotes.
std::string RemoteShell() {
  std::string self = SelfInvocation();
  if (self.find_first_of(" \t'\"\\") != std::string::npos) self = ShellQuote(self);
  // rsync appends the host and the remote command to this text, so this program is started with
  // "sh", the workspace name and the command to run there.
  return self + " sh";
}

std::string Reason(int code) {
  std::string msg = std::strerror(code);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return msg;
}

// write may take fewer bytes than offered, so the loop goes on with the rest. An interruption by a
// signal is retried, not reported.
Error WriteAllFd(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errors::New("write: " + Reason(errno));
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return {};
}

// Copies r to fd (or drops it when fd < 0) until its end.
void Pump(wsep::Reader& r, int fd) {
  char buf[32 * 1024];
  for (;;) {
    auto n = r.Read(std::span<char>(buf, sizeof buf));
    if (!n.ok() || *n == 0) return;
    if (fd >= 0 && !WriteAllFd(fd, std::string_view(buf, *n)).ok()) fd = -1;
  }
}

// Closes the exec socket on every way out.
struct ConnCloser {
  platform::websocket::Conn& conn;
  std::string reason;
  ~ConnCloser() { (void)conn.Close(1000, reason); }
};

// Users declare it after their ConnCloser. Locals are destroyed in reverse order, so the process
// is closed before the socket it runs over.
struct ProcessCloser {
  wsep::Process& p;
  ~ProcessCloser() { (void)p.Close(); }
};

// Works on the text alone, without looking at the disk: "a/./b/../c/" becomes "a/c", and an empty
// path becomes ".".
std::string Clean(const std::string& p) {
  std::string out = std::filesystem::path(p).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out.empty() ? "." : out;
}

}  // namespace

// Inside single quotes the shell takes everything literally except the quote itself. That one is
// written by closing the quotes, adding an escaped quote and opening them again, so it's becomes
// 'it'\''s'. An empty string gives '' and remains an argument.
std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

Result<std::string> ParseProtocolVersion(const std::string& output) {
  size_t nl = output.find('\n');
  if (nl == std::string::npos) return errors::New("EOF");
  std::string line = output.substr(0, nl + 1);
  static constexpr std::string_view kMarker = "protocol version ";
  size_t at = line.find(kMarker);
  if (at == std::string::npos)
    return errors::New("no \"protocol version \" in the first line of the rsync version");
  std::string rest = line.substr(at + kMarker.size());
  size_t next = rest.find(kMarker);
  return next == std::string::npos ? rest : rest.substr(0, next);
}

void setConsoleTitle(const std::string& title, bool interactive) {
  if (!interactive) return;
  // a file name with BEL or ESC would end the sequence and act on the terminal
  (void)WriteAllFd(STDOUT_FILENO, "\x1b]0;" + platform::text::EscapeControls(title) + "\a");
}

// eventCache ----------------------------------------------------------------

void eventCache::Add(const timedEvent& ev) {
  auto it = m_.find(ev.EventInfo.path);
  if (it != m_.end() && it->second.EventInfo.op == fswatch::Create &&
      ev.EventInfo.op == fswatch::Remove) {
    m_.erase(it);
    return;
  }
  m_.insert_or_assign(ev.EventInfo.path, ev);
}

std::vector<timedEvent> eventCache::SequentialEvents() const {
  std::vector<timedEvent> out;
  for (const auto& [path, ev] : m_) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) out.push_back(ev);
  }
  return out;
}

std::vector<timedEvent> eventCache::ConcurrentEvents() const {
  std::vector<timedEvent> out;
  for (const auto& [path, ev] : m_) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) out.push_back(ev);
  }
  return out;
}

// Steps ---------------------------------------------------------------------

Error Sync::syncPaths(const Context& ctx, const std::string& src, const std::string& dst) const {
  std::vector<std::string> argv = {"rsync"};
  if (const char* dbg = std::getenv("DEBUG_RSYNC"); dbg && *dbg) argv.push_back("--progress");
  for (std::string a : {std::string("-zz"), std::string("-a"), std::string("--delete"),
                        std::string("-e"), RemoteShell(), src, Workspace.name + ":" + dst}) {
    argv.push_back(std::move(a));
  }
  process::Options opts;
  opts.argv = std::move(argv);
  opts.in = process::Stdio::Use(InputReader);
  opts.out = process::Stdio::Use(OutW);
  opts.err = process::Stdio::Null();
  auto p = process::Process::Start(opts);
  if (!p.ok()) return errors::Wrap(p.error(), "rsync");
  auto st = p->Wait(ctx);  // killed when the run is cancelled
  if (!st.ok()) return errors::Wrap(st.error(), "rsync");
  if (st->success()) return {};
  Error failed = errors::Wrap(process::StatusError(*st), "rsync");
  if (st->code == 2) return errors::Wrap(failed, "no compatible rsync on remote machine");
  if (st->code == 12)
    return errors::Wrap(process::StatusError(*st),
                        "protocol datastream error or no remote rsync found");
  return failed;
}

Error Sync::remoteCmd(const Context& ctx, const std::string& prog,
                      const std::vector<std::string>& args) const {
  auto conn = jovixutil::DialWorkspaceWsep(ctx, *Client, Workspace);
  if (!conn.ok()) return errors::Wrap(conn.error(), "dial executor");
  ConnCloser closeConn{*conn, ""};

  auto execer = wsep::RemoteExecer(*conn);
  wsep::Command cmd;
  cmd.Command = prog;
  cmd.Args = args;
  auto proc = execer->Start(ctx, cmd);
  if (!proc.ok()) return errors::Wrap(proc.error(), "exec remote process");
  ProcessCloser closeProc{**proc};

  Error err;
  {
    std::jthread out([&] { Pump((*proc)->Stdout(), OutW); });
    std::jthread errPump([&] { Pump((*proc)->Stderr(), ErrW); });
    err = (*proc)->Wait();
    (void)(*proc)->Close();  // ends the copies
  }
  if (err.ok()) return {};
  if (const auto* exit = errors::As<wsep::ExitError>(err)) {
    return errors::New(fmt::format("{} exit status: {}", prog, exit->Code));
  }
  return errors::Wrap(err, "execution failure");
}

// Maps a local path to its remote counterpart: with LocalDir "/src" and RemoteDir "/dst",
// "/src/a/b" becomes "/dst/a/b", and "/src" itself becomes "/dst". Paths outside LocalDir are
// refused, which matters because handleDelete passes the result to rm -rf. A name that merely
// starts with two dots, such as "..x", is accepted.
Result<std::string> Sync::convertPath(const std::string& local) const {
  std::filesystem::path rel = std::filesystem::path(local).lexically_relative(LocalDir);
  std::string r = rel.string();
  if (r.empty() || r == ".." || r.rfind("../", 0) == 0) {
    return errors::New(fmt::format("path {} is not inside {}", local, LocalDir));
  }
  // Joined like path elements: an empty remote folder adds nothing (and
  // never turns the path into one below "/").
  return Clean(RemoteDir.empty() ? r : RemoteDir + "/" + r);
}

Error Sync::initSync(const Context& ctx) const {
  clog::LogInfo(fmt::format("doing initial sync ({} -> {})", LocalDir, RemoteDir));
  auto start = Clock::now();
  if (Error err = syncPaths(ctx, LocalDir + "/.", RemoteDir); !err.ok()) return err;
  clog::LogSuccess(
      fmt::format("finished initial sync ({})",
                  platform::text::DurationString(Truncate(Clock::now() - start, 1ms))));
  return {};
}

Error Sync::handleCreate(const Context& ctx, const std::string& path) const {
  auto target = convertPath(path);
  if (!target.ok()) return target.error();
  // A folder's contents go into the matching remote folder, not into a
  // folder of the same name inside it. A link, also one to a folder, goes as
  // the link itself, as in the initial transfer: what it points to is not
  // part of the tree.
  struct stat st {};
  std::string src = path;
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && BaseName(path) != ".") src += "/.";
  Error err = syncPaths(ctx, src, *target);
  if (!err.ok() && !Exists(path)) return {};  // it vanished meanwhile
  return err;
}

Error Sync::handleDelete(const Context& ctx, const std::string& path) const {
  auto target = convertPath(path);
  if (!target.ok()) return target.error();
  auto [limited, cancel] = platform::context::WithTimeout(ctx, kSetupLimit);
  platform::context::ScopedCancel release(cancel);
  return remoteCmd(limited, "rm", {"-rf", *target});
}

Error Sync::handleRename(const Context& ctx, const std::string& path) const {
  struct stat st {};
  // The path's own status: a link moved in is no folder, even when it
  // points to one.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return handleDelete(ctx, path);
    return errors::New(fmt::format("stat {}: {}", path, Reason(errno)));
  }
  if (S_ISDIR(st.st_mode)) return handleCreate(ctx, path + "/.");
  return handleCreate(ctx, path);
}

void Sync::work(const Context& ctx, const timedEvent& ev) const {
  const auto& info = ev.EventInfo;
  Error err;
  switch (info.op) {
    case fswatch::Create:
    case fswatch::Write: err = handleCreate(ctx, info.path); break;
    case fswatch::Remove: err = handleDelete(ctx, info.path); break;
    case fswatch::Rename: err = handleRename(ctx, info.path); break;
    default:
      clog::LogInfo(fmt::format("unhandled event {} {}", fswatch::OpName(info.op), info.path));
  }
  std::string line =
      fmt::format("{} {} ({})", fswatch::OpName(info.op), BaseName(info.path),
                  platform::text::DurationString(Truncate(Clock::now() - ev.CreatedAt, 10ms)));
  if (!err.ok()) {
    clog::Log(clog::Error(line + ": " + err.text()));
    return;
  }
  clog::LogSuccess(line);
}

void Sync::workEventGroup(const Context& ctx, const std::vector<timedEvent>& batch) const {
  eventCache cache;
  for (const auto& ev : batch) cache.Add(ev);
  for (const auto& ev : cache.SequentialEvents()) work(ctx, ev);

  platform::sync::WeightedSemaphore sem(kMaxConcurrentFiles);
  platform::sync::TaskGroup tasks;  // joined before sem goes
  for (const auto& ev : cache.ConcurrentEvents()) {
    setConsoleTitle("🚀 updating " + BaseName(ev.EventInfo.path), IsInteractiveOutput);
    if (!sem.Acquire(ctx, 1).ok()) break;  // cancelled: start no more
    tasks.Go([this, ctx, ev, &sem] {
      work(ctx, ev);
      sem.Release(1);
    });
  }
}

Error Sync::Run(const Context& ctx) const {
  platform::sync::Channel<fswatch::Event> notifications(kQueueSize);
  platform::sync::Channel<timedEvent> stamped(kQueueSize);
  std::atomic<uint64_t> dropped{0};
  auto drop = [&dropped] {
    if (dropped.fetch_add(1) == 0) clog::LogInfo("dropped event, sync should restart soon");
  };
  // A step that failed because the run was cancelled reports the cancellation.
  auto ended = [&ctx](Error err) { return ctx.Done() ? ctx.Err() : err; };

  // A notification that finds the queue full, or one the kernel lost, means
  // a change would go unsynced: it counts as a drop, so the run restarts.
  auto watcher = fswatch::Watcher::Start(LocalDir, kWatchOps, [&](const fswatch::Event& ev) {
    if (ev.op == fswatch::Overflow || !notifications.TrySend(ev).ok()) drop();
  });
  if (!watcher.ok()) return errors::Wrap(watcher.error(), "create watch");

  std::jthread forwarder;
  // Stops the notifications and the forwarder on every way out.
  struct Stop {
    std::unique_ptr<fswatch::Watcher>& w;
    platform::sync::Channel<fswatch::Event>& q;
    std::jthread& t;
    ~Stop() {
      w.reset();
      q.Close();
      if (t.joinable()) t.join();
    }
  } stop{*watcher, notifications, forwarder};

  {
    auto [setup, cancel] = platform::context::WithTimeout(ctx, kSetupLimit);
    platform::context::ScopedCancel release(cancel);
    // The empty folder is the remote home, which is there already.
    if (!RemoteDir.empty()) {
      if (Error err = remoteCmd(setup, "mkdir", {"-p", RemoteDir}); !err.ok()) {
        return ended(errors::Wrap(err, "create remote directory"));
      }
    }
    activity::Pusher pusher(Workspace.id, "sync", Client);
    pusher.Push(setup);
    setConsoleTitle("⏳ syncing project", IsInteractiveOutput);
    if (Error err = initSync(ctx); !err.ok()) return ended(err);
    if (Init) return {};

    clog::LogInfo(fmt::format("watching {} for changes", LocalDir));
    forwarder = std::jthread([&] {
      while (auto ev = notifications.Recv()) {
        if (!stamped.TrySend(timedEvent{Clock::now(), std::move(*ev)}).ok()) drop();
      }
      stamped.Close();
    });

    std::vector<timedEvent> batch;
    auto nextTick = Clock::now() + kTick;
    for (;;) {
      setConsoleTitle("🛰 watching filesystem", IsInteractiveOutput);
      timedEvent ev;
      Error got = stamped.RecvUntil(ctx, nextTick, ev);
      if (got.ok()) {
        if (dropped.load() != 0) return ErrRestartSync;
        batch.push_back(std::move(ev));
        continue;
      }
      if (errors::Is(got, platform::sync::ErrClosed)) return errors::New("watch ended");
      if (!errors::Is(got, platform::sync::ErrTimedOut)) return got;  // cancelled
      // A tick. Ticks missed while a batch was handled are not made up.
      auto now = Clock::now();
      nextTick = std::max(nextTick + kTick, now + 1ms);
      if (batch.empty()) continue;
      if (now - batch.front().CreatedAt > kMaxBatchAge) return ErrRestartSync;
      workEventGroup(ctx, batch);
      pusher.Push(ctx);
      batch.clear();
    }
  }
}

Result<std::string> Sync::Version(const Context& parent) const {
  auto [ctx, cancel] = platform::context::WithTimeout(parent, kVersionLimit);
  platform::context::ScopedCancel release(cancel);
  auto conn = jovixutil::DialWorkspaceWsep(ctx, *Client, Workspace);
  if (!conn.ok()) return errors::Wrap(conn.error(), "dial workspace executor");
  ConnCloser closeConn{*conn, ""};

  auto execer = wsep::RemoteExecer(*conn);
  wsep::Command cmd;
  cmd.Command = "rsync";
  cmd.Args = std::vector<std::string>{"--version"};
  auto proc = execer->Start(ctx, cmd);
  if (!proc.ok()) return proc.error();
  ProcessCloser closeProc{**proc};
  (void)(*proc)->Stderr().Close();

  std::string out;
  char buf[4096];
  for (;;) {
    auto n = (*proc)->Stdout().Read(std::span<char>(buf, sizeof buf));
    if (!n.ok()) return n.error();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  if (Error err = (*proc)->Wait(); !err.ok()) return err;
  return ParseProtocolVersion(out);
}

Error SingleFile(const Context& ctx, const std::string& local, std::string remoteDir,
                 const legacy::Workspace& workspace, const legacy::Client& client) {
  auto conn = jovixutil::DialWorkspaceWsep(ctx, client, workspace);
  if (!conn.ok()) return errors::Wrap(conn.error(), "dial remote execer");
  ConnCloser closeConn{*conn, "normal closure"};

  const std::string base = BaseName(local);
  if (!remoteDir.empty() && remoteDir.back() == '/') remoteDir += base;
  const std::string dir = ShellQuote(remoteDir);
  const std::string line = fmt::format(
      "if [ -d {0} ]; then cat > {0}/{1} || cat > {0}; else cat > {0}; fi", dir, ShellQuote(base));

  auto execer = wsep::RemoteExecer(*conn);
  wsep::Command cmd;
  cmd.Command = "sh";
  cmd.Args = std::vector<std::string>{"-c", line};
  cmd.Stdin = true;
  auto proc = execer->Start(ctx, cmd);
  if (!proc.ok()) return errors::Wrap(proc.error(), "start sync command");
  ProcessCloser closeProc{**proc};

  process::Fd in(::open(local.c_str(), O_RDONLY | O_CLOEXEC));
  if (!in)
    return errors::Wrap(errors::New(fmt::format("open {}: {}", local, Reason(errno))),
                        "open source file");

  Error err;
  {
    std::jthread out([&] { Pump((*proc)->Stdout(), -1); });
    std::jthread errPump([&] { Pump((*proc)->Stderr(), -1); });
    std::jthread copy([&] {
      char buf[32 * 1024];
      for (;;) {
        ssize_t n = ::read(in.get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!(*proc)->Stdin().Write(std::string_view(buf, static_cast<size_t>(n))).ok()) break;
      }
      (void)(*proc)->Stdin().Close();
    });
    err = (*proc)->Wait();
    (void)(*proc)->Close();
  }
  return errors::Wrap(err, "copy process");
}

}  // namespace jovix::sync
