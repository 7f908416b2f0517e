// The quit-signal task: on every SIGQUIT it writes a dump of the process's
// threads to standard error and to a dump file in the home folder. A small
// handler hands the signal over a pipe to the task's own thread, so the
// signal mask is never changed and child processes start with a clean mask
// and default dispositions (a caught signal is reset by exec).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::entry {

class QuitSignalTask {
 public:
  // Installs the handler and starts the thread; it stops when ctx ends or
  // the task is destroyed (the thread is joined, the old handler restored).
  // Messages go to errFd. One task per process.
  static Result<std::unique_ptr<QuitSignalTask>> Start(const Context& ctx, int errFd = 2);
  ~QuitSignalTask();
  QuitSignalTask(const QuitSignalTask&) = delete;
  QuitSignalTask& operator=(const QuitSignalTask&) = delete;

  struct Impl;

 private:
  explicit QuitSignalTask(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// "jovix-agent-2006-01-02T15:04:05.000Z.dump" for the local time t (the Z is
// a plain letter: the time is not converted to UTC).
std::string DumpFileName(std::chrono::system_clock::time_point t);
// The home folder, or the temporary folder when there is none.
std::string DumpFolder();
// The dump text, cut at limit bytes.
std::string TakeDump(size_t limit);

}  // namespace jovix::entry
