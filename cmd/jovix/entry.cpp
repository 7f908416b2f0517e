/*
 * Runs one command line from start to exit status. Main creates a cancellable context, shares it
 * with the quit-signal task and the root command, optionally starts the profiling server and puts
 * console output into raw mode. After Execute, both outcomes cancel the context and restore the
 * console before returning 0 or 1.
 */
#include "cmd/jovix/entry.h"

#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <optional>

#include "cmd/jovix/profiling.h"
#include "cmd/jovix/quit_signal.h"
#include "lib/xterminal/xterminal.h"
#include "platform/context/context.h"
#include "platform/term/term.h"
#include "service/cli/clog/log.h"
#include "service/cli/clog/message.h"
#include "service/cli/cmd/root.h"
#include "service/cli/version/version.h"

namespace jovix::entry {
namespace {

constexpr uint16_t kProfilingPort = 6060;

// clang also defines __GNUC__, so it must be tested first.
const char* Compiler() {
#if defined(__clang__)
  return "clang " __clang_version__;
#elif defined(__GNUC__)
  return "g++ " __VERSION__;
#else
  return "c++";
#endif
}

}  // namespace

std::string VersionText() {
  return std::string(version::Version) + " " + Compiler() + " " + version::TargetOS() + "/" +
         version::TargetArch();
}

int Main(const std::vector<std::string>& args) {
  auto [ctx, cancel] = platform::context::WithCancel(platform::context::Background());

  std::unique_ptr<ProfilingServer> profiling;
  // Any non-empty value switches the server on; a null result from Start doesn't stop the command.
  if (const char* p = std::getenv("PPROF"); p && *p) {
    profiling = ProfilingServer::Start(kProfilingPort);
  }

  // Stays empty when raw mode is skipped, which makes restore do nothing.
  std::optional<xterminal::State> console;
  if (!args.empty() && args[0] != "tunnel" && platform::term::IsTerminal(STDOUT_FILENO)) {
    auto state = xterminal::MakeOutputRaw(STDOUT_FILENO);
    if (!state.ok()) {
      clog::Log(clog::Fatal("set output to raw: " + state.error().text()));
      cancel();
      return 1;
    }
    console = *state;
  }
  auto restore = [&] {
    if (console) (void)xterminal::Restore(STDOUT_FILENO, *console);
  };

  // Without the task a quit signal keeps its default action; the command
  // still runs.
  auto quit = QuitSignalTask::Start(ctx);

  std::unique_ptr<cmd::Command> root = cmd::Make();
  root->Version = VersionText();
  root->SetContext(ctx);

  jovix::Error err = root->Execute(args);
  // Flushed first so that the command's buffered output appears before the error.
  std::cout.flush();
  if (!err.ok()) {
    clog::Log(err);
    cancel();
    restore();
    return 1;
  }
  cancel();
  restore();
  return 0;
}

}  // namespace jovix::entry
