// Holds back the signals that end a program from outside (SIGHUP, SIGINT,
// SIGTERM) for a short span, such as the life of a temporary file: one that
// arrives meanwhile, in any thread, is noted and sent again once the hold
// ends, so it then acts as it would have (the default action ends the
// process with that signal). A signal that is ignored stays ignored.
#pragma once

namespace jovix::platform::fsutil::internal {

// Signal actions belong to the process: one hold exists at a time (a second
// one waits for it), and nothing else may change these actions meanwhile.
class SignalHold {
 public:
  SignalHold();
  ~SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

}  // namespace jovix::platform::fsutil::internal
