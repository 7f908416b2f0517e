#include "service/cli/clog/message.h"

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

// A line may begin with a bold label (the word that Tipf, Hintf and Causef
// put first, or a usage line's); that one sequence of ours stays live when
// the label itself holds no control character.
void appendShownLine(std::string& out, std::string_view line) {
  const std::string on = "\x1b[" + std::to_string(term::kBold) + "m", off = "\x1b[0m";
  if (line.starts_with(on)) {
    size_t end = line.find(off, on.size());
    if (end != std::string_view::npos) {
      std::string_view label = line.substr(on.size(), end - on.size());
      if (text::EscapeControls(label) == label) {
        out.append(line.substr(0, end + off.size()));
        line.remove_prefix(end + off.size());
      }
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
  return platform::errors::Make<CLIError>(
      CLIMessage{"fatal", term::kRed, std::move(header), std::move(lines)}, std::move(err));
}

jovix::Error Error(std::string header, std::vector<std::string> lines) {
  auto err = platform::errors::New(header);
  return platform::errors::Make<CLIError>(
      CLIMessage{"error", term::kRed, std::move(header), std::move(lines)}, std::move(err));
}

}  // namespace jovix::clog
