// A CLI message: a level word, a header and extra lines, printed on standard
// error to tell the user about an outcome. CLIError carries one back to the
// process entry through ordinary error wrapping.
#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/errors/errors.h"
#include "service/cli/clog/color.h"

namespace jovix::clog {

struct CLIMessage {
  std::string Level;  // "fatal", "error", "warning", "success" or "info"
  int Color = 0;      // terminal colour attribute of the level and the bars
  std::string Header;
  std::vector<std::string> Lines;

  // "<level>: <header>\r\n" then "  | <line>\r\n" per line; the level and bars
  // in Color and the header in bold when colour is enabled. Control
  // characters of the header and lines other than tab and line feed are
  // shown escaped (platform/text/control.h).
  std::string String() const;
};

// An error that prints as a CLI message. Its text is the underlying error's
// text; for Fatal and Error that is the header.
class CLIError : public platform::errors::Payload {
 public:
  CLIError(CLIMessage message, jovix::Error err)
      : message_(std::move(message)), err_(std::move(err)) {}

  const CLIMessage& Message() const { return message_; }
  std::string text() const override { return err_.text(); }
  jovix::Error cause() const override { return err_; }

 private:
  CLIMessage message_;
  jovix::Error err_;
};

// A CLIError of level "fatal" (red) whose underlying error's text is header.
jovix::Error Fatal(std::string header, std::vector<std::string> lines = {});
// A CLIError of level "error" (red) whose underlying error's text is header.
jovix::Error Error(std::string header, std::vector<std::string> lines = {});

template <class... L>
requires(sizeof...(L) > 0 && (std::convertible_to<L, std::string> && ...)) jovix::Error
    Fatal(std::string header, L&&... lines) {
  return Fatal(std::move(header), std::vector<std::string>{std::string(std::forward<L>(lines))...});
}

template <class... L>
requires(sizeof...(L) > 0 && (std::convertible_to<L, std::string> && ...)) jovix::Error
    Error(std::string header, L&&... lines) {
  return Error(std::move(header), std::vector<std::string>{std::string(std::forward<L>(lines))...});
}

// Line builders: the bold word "tip:", "hint:" or "cause:", a blank and the
// formatted text ({fmt} placeholders).
template <class... Args>
std::string Tipf(fmt::format_string<Args...> format, Args&&... args) {
  return Bold("tip:") + " " + fmt::format(format, std::forward<Args>(args)...);
}

template <class... Args>
std::string Hintf(fmt::format_string<Args...> format, Args&&... args) {
  return Bold("hint:") + " " + fmt::format(format, std::forward<Args>(args)...);
}

template <class... Args>
std::string Causef(fmt::format_string<Args...> format, Args&&... args) {
  return Bold("cause:") + " " + fmt::format(format, std::forward<Args>(args)...);
}

}  // namespace jovix::clog
