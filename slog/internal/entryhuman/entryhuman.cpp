/*
 * Builds the readable text of a log entry from left to right: time, level, logger names, caller,
 * message, fields, then at most one multi-line value. Fmt settles the colour question through
 * ShouldColour and passes the answer to Format, which appends each part to one string. Control
 * characters in the message and in field texts are escaped by Quote or Defang before colour
 * sequences are added, since escaping afterwards would destroy the colours.
 */
#include "slog/internal/entryhuman/entryhuman.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "slog/internal/json_scan.h"
#include "slog/internal/trim.h"

namespace jovix::entryhuman {
namespace {

constexpr int kReset = 0, kBlue = 34, kYellow = 33, kRed = 31, kBrightRed = 91, kMagenta = 35,
              kCyan = 36, kGreen = 32;

void AppendColoured(std::string& out, bool colour, int attr, std::string_view text) {
  if (!colour) {
    out += text;
    return;
  }
  out += "\x1b[" + std::to_string(attr) + "m";
  out += text;
  out += "\x1b[0m";
}

int LevelColour(slog::Level l) {
  // Attribute 0 leaves debug in the terminal's default look; a level equal to none of these four
  // gets bright red.
  if (l == slog::LevelDebug) return kReset;
  if (l == slog::LevelInfo) return kBlue;
  if (l == slog::LevelWarn) return kYellow;
  if (l == slog::LevelError) return kRed;
  return kBrightRed;
}

using slog::internal::TrimSpace;

// "a/b/" gives "b", a lone "/" is kept, and an empty path gives ".".
std::string BaseName(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos && path.size() > 1) path.remove_prefix(slash + 1);
  return path.empty() ? "." : std::string(path);
}

// A multi-line value is shown as it is, except that control characters other
// than tab and line feed are escaped: a logged remote text must not be able
// to drive the terminal or overwrite earlier lines.
std::string Defang(std::string_view s) {
  return platform::text::EscapeControls(s, platform::text::Layout::kKeepTabAndLineFeed);
}

void AppendTime(std::string& out, const platform::time::Time& t) {
  auto c = t.Fields();
  char buf[64];
  // Milliseconds are cut, not rounded: 1999999 ns shows as .001.
  std::snprintf(buf, sizeof buf, "%04lld-%02d-%02d %02d:%02d:%02d.%03d ",
                static_cast<long long>(c.year), c.month, c.day, c.hour, c.minute, c.second,
                c.nanosecond / 1000000);
  out += buf;
}

}  // namespace

bool ShouldColour(const syncwriter::Destination& w) {
  int fd = w.Handle();
  if (fd >= 0 && ::isatty(fd)) return true;
  const char* force = std::getenv("FORCE_COLOR");
  return force && *force;
}

std::string Quote(std::string_view s) {
  if (s.empty()) return "\"\"";
  std::string q = platform::text::Quote(s);
  // The same text between the quotes means nothing was escaped, so the bare form will do; a
  // backslash is doubled, which makes the sizes differ.
  if (q.size() == s.size() + 2 && std::string_view(q).substr(1, s.size()) == s)
    return std::string(s);
  return q;
}

std::string OneLineJSON(std::string_view json, bool colour) {
  using slog::internal::JSONToken;
  std::string out;
  // JSON escapes C0 controls but leaves DEL and C1 controls in texts as they
  // are; those are escaped here, before the colours are added.
  auto err = slog::internal::ScanJSON(json, [&](JSONToken kind, std::string_view tok) {
    switch (kind) {
      case JSONToken::kPunct:
        out += tok;
        // Commas and colons inside texts arrive within string tokens and get no blank.
        if (tok == ":" || tok == ",") out += ' ';
        break;
      case JSONToken::kKey: AppendColoured(out, colour, kBlue, Defang(tok)); break;
      case JSONToken::kString: AppendColoured(out, colour, kGreen, Defang(tok)); break;
      case JSONToken::kNumber:
      case JSONToken::kLiteral: AppendColoured(out, colour, kMagenta, tok); break;
    }
  });
  // Discards the tokens collected so far, since the scan can fail after emitting some.
  if (!err.ok()) return Defang(json);
  return out;
}

std::string Format(const slog::SinkEntry& e, bool colour) {
  std::string out;
  AppendTime(out, e.Time);
  AppendColoured(out, colour, LevelColour(e.Level), "[" + e.Level.String() + "]");
  out += '\t';

  if (!e.LoggerNames.empty()) {
    std::string names;
    for (size_t i = 0; i < e.LoggerNames.size(); ++i) {
      if (i) names += '.';
      names += e.LoggerNames[i];
    }
    for (char& c : names) {
      if (c == ' ') c = '_';
    }
    AppendColoured(out, colour, kMagenta, "(" + names + ")");
    out += '\t';
  }

  AppendColoured(out, colour, kCyan, "<" + BaseName(e.File) + ":" + std::to_string(e.Line) + ">");
  out += '\t';

  std::string_view msg = TrimSpace(e.Message);
  std::string shown(msg);
  std::string multi_key, multi_value;
  bool multi = false;
  if (msg.find('\n') != std::string_view::npos) {
    // The dots hold the message's place while its text goes below; no field is pulled out in that
    // case.
    shown = "...";
    multi_key = "msg";
    multi_value = Defang(msg);
    multi = true;
  }
  out += Quote(shown);

  // A copy, because a multi-line field may be erased from it.
  slog::Map fields = e.Fields;
  if (!multi) {
    for (size_t i = 0; i < fields.size(); ++i) {
      auto text = fields[i].Value.Text();
      if (!text) continue;
      std::string_view trimmed = TrimSpace(*text);
      // Only the first field with an inner line feed is pulled out; later ones stay in the JSON.
      // Trimming beforehand keeps "done\n" from counting as multi-line.
      if (trimmed.find('\n') == std::string_view::npos) continue;
      multi_key = fields[i].Name;
      multi_value = Defang(trimmed);
      multi = true;
      // Name and value were copied above because erase destroys the field.
      fields.erase(fields.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }

  if (!fields.empty()) {
    out += '\t';
    out += OneLineJSON(fields.MarshalJSON(), colour);
  }

  if (multi) {
    if (shown != "...") out += " ...";
    // The 4 covers two quotes, the colon and the blank: with the key "out", further lines start
    // after 7 blanks, right under the first line's text.
    std::string indent(multi_key.size() + 4, ' ');
    std::string joined;
    size_t pos = 0;
    bool first = true;
    for (;;) {
      size_t nl = multi_value.find('\n', pos);
      std::string_view line =
          std::string_view(multi_value)
              .substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      if (!first) {
        joined += '\n';
        if (!line.empty()) joined += indent;
      }
      joined += line;
      first = false;
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    out += '\n';
    AppendColoured(out, colour, kBlue, "\"" + multi_key + "\"");
    out += ": ";
    out += joined;
  }
  return out;
}

std::string Fmt(const syncwriter::Destination& w, const slog::SinkEntry& entry) {
  return Format(entry, ShouldColour(w));
}

}  // namespace jovix::entryhuman
