// Child programs started from an argument vector (never through a shell):
// optional environment and working folder, each standard stream inherited,
// /dev/null, a pipe or a given descriptor. A Process owns its child: it is
// waited for exactly once, and a Process dropped unwaited kills (with its own
// process group, when it leads one) and reaps it.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/fd/fd.h"

namespace jovix::platform::process {

using Fd = fd::Fd;

// Where one standard stream of the child goes.
class Stdio {
 public:
  enum class Kind { Inherit, Null, Pipe, Fd };
  static Stdio Inherit() { return Stdio(Kind::Inherit, -1); }
  static Stdio Null() { return Stdio(Kind::Null, -1); }
  // A pipe whose parent end the Process hands out.
  static Stdio Pipe() { return Stdio(Kind::Pipe, -1); }
  // The given descriptor, which stays the caller's.
  static Stdio Use(int fd) { return Stdio(Kind::Fd, fd); }

  Kind kind() const { return kind_; }
  int fd() const { return fd_; }

 private:
  Stdio(Kind k, int fd) : kind_(k), fd_(fd) {}
  Kind kind_;
  int fd_;
};

struct Options {
  std::vector<std::string> argv = {};  // argv[0] is looked up on $PATH unless it holds a "/"
  std::optional<std::vector<std::string>> env = {};  // "NAME=value"; unset inherits ours
  std::string dir = {};                              // working folder; empty keeps ours
  Stdio in = Stdio::Inherit();
  Stdio out = Stdio::Inherit();
  Stdio err = Stdio::Inherit();
  // The child leads a process group of its own, so that what it starts can be
  // stopped with it (KillGroup). It is then no longer in the terminal's
  // foreground group: reading the terminal would stop it.
  bool new_group = false;
};

// How a child ended.
struct ExitStatus {
  int code = -1;   // exit code, -1 when a signal ended it
  int signal = 0;  // the signal that ended it, else 0

  bool success() const { return code == 0; }
  // "exit status 2", "signal: killed" (the system's signal name, lower-case).
  std::string text() const;
};

// The failure of a child that did not end with code 0; its text is the
// status text ("exit status 2").
class ExitError : public errors::Payload {
 public:
  explicit ExitError(ExitStatus s) : status(s) {}
  std::string text() const override { return status.text(); }
  ExitStatus status;
};

// The path of an executable named file: file itself when it holds a "/",
// else the first match on $PATH. Failure: `exec: "file": executable file not
// found in $PATH`.
Result<std::string> LookPath(std::string_view file);

// Our environment as "NAME=value" entries.
std::vector<std::string> Environ();

class Process {
 public:
  // Starts the child. Signal dispositions are reset to their defaults and the
  // signal mask emptied in the child; descriptors other than 0, 1 and 2 are
  // closed in it.
  static Result<Process> Start(const Options& opts);

  Process(Process&&) noexcept;
  Process& operator=(Process&&) noexcept;
  ~Process();

  pid_t Pid() const;

  // Parent ends of the pipes asked for (empty otherwise). Take them to own
  // them; close the stdin end to give the child end-of-input.
  Fd& Stdin();
  Fd& Stdout();
  Fd& Stderr();

  // Waits for the child to end and reaps it. When ctx ends first the child is
  // killed (SIGKILL; its whole group when it leads one) and its status is
  // still returned. A second call returns the first status again.
  Result<ExitStatus> Wait(const Context& ctx = Context());

  // Sends sig, unless the child has already been reaped (then nothing).
  Error Kill(int sig);

  // Sends sig to every process left in the child's group (Options::new_group),
  // the child included. Call it before Wait reaps the child: the unreaped
  // child keeps the group id from being reused, and once it has been reaped
  // nothing is sent. Without a group of its own it is Kill.
  Error KillGroup(int sig);

 private:
  struct State;
  explicit Process(std::unique_ptr<State> s);
  std::unique_ptr<State> s_;
};

// The error of a status: empty for success, an ExitError otherwise.
Error StatusError(const ExitStatus& s);

// Runs opts to its end with its stdout (and, when combine_stderr, its stderr
// too) collected; the other streams are as opts says. A child that could not
// start is an error; how a started one ended is in status. When ctx ends the
// child is killed.
struct Output {
  std::string out;
  ExitStatus status;
};
Result<Output> Run(const Context& ctx, Options opts, bool combine_stderr = false);

}  // namespace jovix::platform::process
