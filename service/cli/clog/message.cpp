#include "service/cli/clog/message.h"

#include <initializer_list>

#include "platform/term/term.h"
#include "platform/text/control.h"

namespace jovix::clog {

namespace term = platform::term;
namespace text = platform::text;

namespace {

// Headers and lines carry received text (names, the deployment's error
// messages), so their control characters are shown escaped when printed; tab
// and line feed stay, as multi-line error texts have them.
void appendShown(std::string& out, std::string_view s) {
  text::AppendEscapedControls(out, s, text::Layout::kKeepTabAndLineFeed);
}

// The bold word that Tipf, Hintf and Causef put in front of a line is the one
// sequence of ours inside a line, and stays live.
void appendShownLine(std::string& out, std::string_view line) {
  for (std::string_view word : {"tip:", "hint:", "cause:"}) {
    std::string prefix = term::Paint(word, term::kBold) + " ";
    if (line.starts_with(prefix)) {
      out += prefix;
      line.remove_prefix(prefix.size());
      break;
    }
  }
  appendShown(out, line);
}

}  // namespace

std::string CLIMessage::String() const {
  std::string bar = Colorize("|", Color);
  std::string header;
  appendShown(header, Header);
  std::string out = Colorize(Level, Color) + ": " + Bold(header) + "\r\n";
  for (const auto& line : Lines) {
    out += "  ";
    out += bar;
    out += ' ';
    appendShownLine(out, line);
    out += "\r\n";
  }
  return out;
}

jovix::Error Fatal(std::string header, std::vector<std::string> lines) {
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
