/*
 * Starts child programs with posix_spawn, follows them until they are reaped and collects their
 * output. Start finds the program with LookPath, turns Options into file actions and spawn
 * attributes, and returns a Process whose State holds the pid and the parent's pipe ends. Wait,
 * Kill, KillGroup and the destructor work on that State, where mu and reaped decide whether the
 * pid may still be signalled. Run chains the steps: Start, drain the pipe, then Wait.
 */
#include "platform/process/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/text/quote.h"

extern char** environ;

namespace jovix::platform::process {

namespace {

// Lower-cases just the first letter so the system text reads well after a prefix: ENOENT gives "no
// such file or directory".
std::string Reason(int code) {
  std::string msg = std::strerror(code);
  if (!msg.empty() && msg[0] >= 'A' && msg[0] <= 'Z')
    msg[0] = static_cast<char>(msg[0] - 'A' + 'a');
  return msg;
}

bool IsExecutable(const std::string& path) {
  struct stat st {};
  // A folder can pass the X_OK test too, so the regular-file check has to come first. stat follows
  // symbolic links, so a link to a program counts.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::access(path.c_str(), X_OK) == 0;
}

// A copy of fd at 3 or above, so that placing one stream on 0..2 can never
// overwrite the source of another.
Result<Fd> HighCopy(int fd) {
  // With out = Use(2) and err = Use(1), placing 2 on 1 would destroy the old 1 before it is placed
  // on 2; copies at, say, 5 and 6 keep both sources intact.
  int c = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (c < 0) return errors::New("dup: " + Reason(errno));
  return Fd(c);
}

struct Pipe {
  Fd read, write;
};

Result<Pipe> MakePipe() {
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) return errors::New("pipe: " + Reason(errno));
  Pipe out{Fd(p[0]), Fd(p[1])};
  // Keep both ends off 0..2 (a parent started with a closed stream would
  // otherwise get them there).
  for (Fd* f : {&out.read, &out.write}) {
    if (f->get() < 3) {
      auto c = HighCopy(f->get());
      if (!c.ok()) return c.error();
      *f = std::move(*c);
    }
  }
  return out;
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&a_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&a_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

class Attr {
 public:
  Attr() { posix_spawnattr_init(&a_); }
  ~Attr() { posix_spawnattr_destroy(&a_); }
  Attr(const Attr&) = delete;
  Attr& operator=(const Attr&) = delete;
  posix_spawnattr_t* get() { return &a_; }

 private:
  posix_spawnattr_t a_;
};

// Exactly one field leaves its default: exit 3 gives code 3 and signal 0, death by SIGKILL gives
// code -1 and signal 9.
ExitStatus Decode(int status) {
  ExitStatus s;
  if (WIFEXITED(status)) {
    s.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    s.signal = WTERMSIG(status);
  }
  return s;
}

}  // namespace

std::string ExitStatus::text() const {
  if (signal != 0) {
    const char* name = ::strsignal(signal);
    std::string text = name ? name : std::to_string(signal);
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
      text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return "signal: " + text;
  }
  return "exit status " + std::to_string(code);
}

Error StatusError(const ExitStatus& s) {
  if (s.success()) return {};
  return errors::Make<ExitError>(s);
}

Result<std::string> LookPath(std::string_view file) {
  std::string name(file);
  // A name with a slash is tested as it stands and never searched for.
  if (name.find('/') != std::string::npos) {
    if (IsExecutable(name)) return name;
    return errors::New("exec: " + text::Quote(name) + ": executable file not found in $PATH");
  }
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  // With PATH "/usr/bin:bin:/bin" and the name "sh", this tries /usr/bin/sh, skips "bin", then
  // tries /bin/sh. An empty name goes straight to the error.
  while (!name.empty()) {
    size_t colon = rest.find(':');
    std::string_view dir = rest.substr(0, colon);
    // Relative entries (the empty one is ".") would run whatever the current
    // folder holds; they are skipped.
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsExecutable(candidate)) return candidate;
    }
    // The last entry must leave here: npos + 1 wraps to 0, so remove_prefix would drop nothing and
    // the loop would never end.
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return errors::New("exec: " + text::Quote(name) + ": executable file not found in $PATH");
}

std::vector<std::string> Environ() {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) out.emplace_back(*e);
  return out;
}

struct Process::State {
  pid_t pid = -1;
  bool group = false;
  std::mutex mu;
  bool reaped = false;  // guarded by mu
  // Empty until Wait has reaped the child. Once set, later Waits return it without a system call
  // and the destructor skips the kill.
  std::optional<ExitStatus> status;
  Fd in, out, err;
};

Process::Process(std::unique_ptr<State> s) : s_(std::move(s)) {}
Process::Process(Process&&) noexcept = default;

Process& Process::operator=(Process&& o) noexcept {
  if (this != &o) {
    // The child held so far moves into old, whose destructor kills and reaps it if it was not
    // waited for, after s_ has taken over the new one.
    Process old(std::move(*this));
    s_ = std::move(o.s_);
  }
  return *this;
}

Process::~Process() {
  if (!s_) return;
  // Our pipe ends first, so a child blocked on them sees the end.
  s_->in.reset();
  s_->out.reset();
  s_->err.reset();
  if (!s_->status) {
    (void)KillGroup(SIGKILL);
    (void)Wait();
  }
}

pid_t Process::Pid() const { return s_->pid; }
Fd& Process::Stdin() { return s_->in; }
Fd& Process::Stdout() { return s_->out; }
Fd& Process::Stderr() { return s_->err; }

Error Process::Kill(int sig) {
  std::lock_guard lock(s_->mu);
  if (s_->reaped) return {};
  // ESRCH means there is nothing left to signal, which callers want treated as success.
  if (::kill(s_->pid, sig) != 0 && errno != ESRCH) return errors::New("kill: " + Reason(errno));
  return {};
}

Error Process::KillGroup(int sig) {
  // Tested before the lock is taken, because Kill locks mu itself and a std::mutex cannot be
  // locked twice by one thread. group does not change after Start.
  if (!s_->group) return Kill(sig);
  std::lock_guard lock(s_->mu);
  if (s_->reaped) return {};
  if (::kill(-s_->pid, sig) != 0 && errno != ESRCH) return errors::New("kill: " + Reason(errno));
  return {};
}

Result<ExitStatus> Process::Wait(const Context& ctx) {
  if (s_->status) return *s_->status;
  // Registered before blocking, so a context that ends during the wait kills the child and thereby
  // ends the wait. The callback needs mu, which is why the long wait below does not hold it.
  auto reg = ctx.OnDone([this] { (void)KillGroup(SIGKILL); });
  // Wait without reaping, then reap under the lock: Kill never signals a pid
  // that has been reaped and perhaps reused.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(s_->pid), &info, WEXITED | WNOWAIT) != 0) {
    if (errno != EINTR) return errors::New("wait: " + Reason(errno));
  }
  int status = 0;
  {
    std::lock_guard lock(s_->mu);
    // The child has already ended, so this collects its status without a long stay under the lock.
    while (::waitpid(s_->pid, &status, 0) < 0) {
      if (errno != EINTR) return errors::New("wait: " + Reason(errno));
    }
    s_->reaped = true;
  }
  // Dropped with mu released, since a callback still running needs it; having seen reaped set, it
  // sends nothing.
  reg.reset();
  s_->status = Decode(status);
  return *s_->status;
}

Result<Process> Process::Start(const Options& opts) {
  if (opts.argv.empty()) return errors::New("exec: no command");
  // The search uses our own PATH, even when opts.env gives the child a different one.
  auto path = LookPath(opts.argv[0]);
  if (!path.ok()) return path.error();

  auto state = std::make_unique<State>();
  FileActions actions;
  std::vector<Fd> child_ends;  // closed here once the child has its copies
  const Stdio* streams[3] = {&opts.in, &opts.out, &opts.err};
  Fd* parent_ends[3] = {&state->in, &state->out, &state->err};
  for (int target = 0; target < 3; ++target) {
    const Stdio& s = *streams[target];
    int rc = 0;
    switch (s.kind()) {
      case Stdio::Kind::Inherit: break;
      case Stdio::Kind::Null:
        rc = posix_spawn_file_actions_addopen(actions.get(), target, "/dev/null",
                                              target == 0 ? O_RDONLY : O_WRONLY, 0);
        break;
      case Stdio::Kind::Pipe: {
        auto p = MakePipe();
        if (!p.ok()) return p.error();
        Fd& child = target == 0 ? p->read : p->write;
        *parent_ends[target] = std::move(target == 0 ? p->write : p->read);
        // The action just records the number and is carried out during posix_spawn, so the
        // descriptor has to stay open in child_ends until then.
        rc = posix_spawn_file_actions_adddup2(actions.get(), child.get(), target);
        child_ends.push_back(std::move(child));
        break;
      }
      case Stdio::Kind::Fd: {
        auto c = HighCopy(s.fd());
        if (!c.ok()) return c.error();
        rc = posix_spawn_file_actions_adddup2(actions.get(), c->get(), target);
        child_ends.push_back(std::move(*c));
        break;
      }
    }
    if (rc != 0) return errors::New("spawn: " + Reason(rc));
  }
  // Everything above 2 goes, whatever its close-on-exec flag.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(actions.get(), 3); rc != 0) {
    return errors::New("spawn: " + Reason(rc));
  }
  if (!opts.dir.empty()) {
    // Checked here, so that a bad folder is not reported as a bad program.
    struct stat st {};
    if (::stat(opts.dir.c_str(), &st) != 0)
      return errors::New("chdir " + opts.dir + ": " + Reason(errno));
    if (!S_ISDIR(st.st_mode)) return errors::New("chdir " + opts.dir + ": " + Reason(ENOTDIR));
    if (int rc = posix_spawn_file_actions_addchdir_np(actions.get(), opts.dir.c_str()); rc != 0) {
      return errors::New("spawn: " + Reason(rc));
    }
  }

  Attr attr;
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the signal mask survive exec, so without these two settings the child
  // would inherit ours.
  posix_spawnattr_setsigdefault(attr.get(), &all);
  posix_spawnattr_setsigmask(attr.get(), &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (opts.new_group) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // Group 0 means a new group numbered by the child's own pid, which is what lets KillGroup
    // address it as -pid.
    posix_spawnattr_setpgroup(attr.get(), 0);
  }
  // The values set above take effect just for the flags named here.
  posix_spawnattr_setflags(attr.get(), flags);

  std::vector<char*> argv;
  // The pointers borrow the strings in opts, which outlive the spawn call.
  for (const auto& a : opts.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  char** env = environ;
  // An env that is set but empty gives the child no variables at all; an unset one passes ours on.
  if (opts.env) {
    for (const auto& e : *opts.env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    env = envp.data();
  }

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path->c_str(), actions.get(), attr.get(), argv.data(), env);
  // posix_spawn returns the error number itself, so rc is reported and not errno.
  if (rc != 0) return errors::New("fork/exec " + *path + ": " + Reason(rc));
  state->pid = pid;
  state->group = opts.new_group;
  // A Process is built only once a child exists, so its destructor never acts on the initial pid
  // of -1.
  return Process(std::move(state));
}

Result<Output> Run(const Context& ctx, Options opts, bool combine_stderr) {
  auto p = MakePipe();
  if (!p.ok()) return p.error();
  opts.out = Stdio::Use(p->write.get());
  if (combine_stderr) opts.err = Stdio::Use(p->write.get());
  auto proc = Process::Start(opts);
  // Our write end must be closed before reading: while it is open, read would never report the
  // end.
  p->write.reset();
  if (!proc.ok()) return proc.error();

  Output out;
  {
    // A child that outlives the context is killed, which ends the read too
    // (unless it handed the pipe on to a child of its own).
    auto reg = ctx.OnDone([&proc] { (void)proc->KillGroup(SIGKILL); });
    char buf[8192];
    for (;;) {
      ssize_t n = ::read(p->read.get(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      out.out.append(buf, static_cast<size_t>(n));
    }
  }
  // Waiting comes after draining, because a child that fills the pipe blocks until someone reads
  // and would never exit.
  auto st = proc->Wait(ctx);
  if (!st.ok()) return st.error();
  out.status = *st;
  return out;
}

}  // namespace jovix::platform::process
