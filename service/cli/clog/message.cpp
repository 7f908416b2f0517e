/*
 * Renders a message as lines ending in CR LF and builds the errors that carry one. Colour is
 * looked up at each rendering, so one message can come out plain or painted.
 */
#include "service/cli/clog/message.h"

#include "platform/term/term.h"

namespace jovix::clog {

namespace term = platform::term;

std::string CLIMessage::String() const {
  std::string bar = Colorize("|", Color);
  std::string out = Colorize(Level, Color) + ": " + Bold(Header) + "\r\n";
  for (const auto& line : Lines) {
    out += "  ";
    out += bar;
    out += ' ';
    out += line;
    out += "\r\n";
  }
  return out;
}

jovix::Error Fatal(std::string header, std::vector<std::string> lines) {
  // Must come before the message is built, because that moves header away and this error needs its
  // text.
  auto err = platform::errors::New(header);
  return platform::errors::Make<CLIError>(CLIMessage{"fatal", term::kRed, std::move(header), std::move(lines)},
                                          std::move(err));
}

jovix::Error Error(std::string header, std::vector<std::string> lines) {
  auto err = platform::errors::New(header);
  return platform::errors::Make<CLIError>(CLIMessage{"error", term::kRed, std::move(header), std::move(lines)},
                                          std::move(err));
}

}  // namespace jovix::clog
