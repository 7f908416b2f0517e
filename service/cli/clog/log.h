// Printing CLI messages on the message writer (standard error). Every message
// goes out in one write, so messages printed from several threads never mix.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "service/cli/clog/message.h"

namespace jovix::clog {

// Prints the first CLIError in err's chain, or, when there is none, the fatal
// message headed by err's text, followed by one more line feed. An empty err
// prints nothing.
void Log(const jovix::Error& err);

void LogInfo(std::string header, std::vector<std::string> lines = {});
void LogSuccess(std::string header, std::vector<std::string> lines = {});
void LogWarn(std::string header, std::vector<std::string> lines = {});

template <class... L>
requires(sizeof...(L) > 0 && (std::convertible_to<L, std::string> &&
                              ...)) void LogInfo(std::string header, L&&... lines) {
  LogInfo(std::move(header), std::vector<std::string>{std::string(std::forward<L>(lines))...});
}

template <class... L>
requires(sizeof...(L) > 0 && (std::convertible_to<L, std::string> &&
                              ...)) void LogSuccess(std::string header, L&&... lines) {
  LogSuccess(std::move(header), std::vector<std::string>{std::string(std::forward<L>(lines))...});
}

template <class... L>
requires(sizeof...(L) > 0 && (std::convertible_to<L, std::string> &&
                              ...)) void LogWarn(std::string header, L&&... lines) {
  LogWarn(std::move(header), std::vector<std::string>{std::string(std::forward<L>(lines))...});
}

// For tests only: sends messages to fd instead of standard error and returns
// the descriptor used before.
int SetMessageFdForTest(int fd);

}  // namespace jovix::clog
