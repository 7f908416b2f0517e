/*
 * Produces compact JSON text by appending to one string, and can check, compact and indent text
 * that already exists. Writer places commas with two flags that each value, key and bracket call
 * updates, so callers must issue Begin, Key, value and End calls in document order; the nesting
 * itself isn't checked. Numbers given as text and raw JSON go through Parse before they are
 * emitted. A failing value records an error and leaves null in its place, so writing can go on
 * until Take reports the first failure.
 */
#include "platform/json/writer.h"

#include <cmath>

#include "platform/json/parse.h"
#include "platform/text/float.h"
#include "platform/text/utf8.h"

namespace jovix::platform::json {
namespace {

constexpr char kHex[] = "0123456789abcdef";

template <class F>
std::string JSONFloat(F v, bool is32) {
  F abs = std::fabs(v);
  // The limits are compared in the value's own type. As a double, the float nearest 1e-6 is
  // slightly below 1e-6, so a double limit would wrongly push it into exponent form. Zero is
  // excluded because it is below the lower limit yet must stay plain.
  bool exp = abs != 0 && (is32 ? (abs < F(1e-6) || abs >= F(1e21)) : (abs < 1e-6 || abs >= 1e21));
  std::string s = text::FormatFloat(v, exp ? 'e' : 'f');
  if (exp) {
    // "1e-07" -> "1e-7"
    size_t n = s.size();
    // Only a padded negative exponent matches; 1e-10 has '1' in that place and keeps both digits.
    if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
  }
  return s;
}

}  // namespace

std::string FormatJSONFloat(double v) { return JSONFloat(v, false); }
std::string FormatJSONFloat(float v) { return JSONFloat(v, true); }

void AppendString(std::string& out, std::string_view s, bool escape_html) {
  out += '"';
  size_t i = 0;
  while (i < s.size()) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      switch (b) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (b < 0x20 || (escape_html && (b == '<' || b == '>' || b == '&'))) {
            out += "\\u00";
            out += kHex[b >> 4];
            out += kHex[b & 15];
          } else {
            out += static_cast<char>(b);
          }
      }
      ++i;
      continue;
    }
    auto d = text::DecodeRune(s.substr(i));
    // The size test separates a bad byte from a real U+FFFD, which takes three bytes in UTF-8 and
    // is copied unchanged.
    if (d.rune == text::kRuneError && d.size == 1) {
      out += "\\ufffd";
    } else if (d.rune == 0x2028 || d.rune == 0x2029) {
      out += "\\u202";
      out += kHex[d.rune & 15];
    } else {
      out.append(s.substr(i, d.size));
    }
    i += d.size;
  }
  out += '"';
}

Result<std::string> Compact(std::string_view raw, bool escape_html) {
  // Validating first lets the loop below stay a simple byte scan: quotes are balanced, a backslash
  // always has a successor, and <, > and & can occur only inside strings.
  if (auto v = Parse(raw); !v.ok()) return v.error();
  std::string out;
  out.reserve(raw.size());
  bool in_string = false;
  for (size_t i = 0; i < raw.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(raw[i]);
    if (escape_html && (c == '<' || c == '>' || c == '&')) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9 in UTF-8. Masking the lowest bit matches both,
    // and the low four bits of the last byte give the final digit, 8 or 9.
    if (c == 0xE2 && i + 2 < raw.size() && static_cast<unsigned char>(raw[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(raw[i + 2]) & ~1u) == 0xA8) {
      out += "\\u202";
      out += kHex[raw[i + 2] & 15];
      i += 2;
      continue;
    }
    if (in_string) {
      out += static_cast<char>(c);
      if (c == '\\') {
        // Copies the escaped character along with its backslash, so that \" doesn't end the
        // string.
        out += raw[++i];
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '"') in_string = true;
    out += static_cast<char>(c);
  }
  return out;
}

// Expects compact input, since blanks outside strings would be copied through. An opening bracket
// only sets need_indent; the line break waits for the next character, which keeps empty containers
// closed up. For {"a":[]} the quote raises depth to 1 and breaks the line, [] stays together, and
// the last brace returns to depth 0 on its own line.
std::string Indent(std::string_view s) {
  std::string out;
  out.reserve(s.size() * 2);
  int depth = 0;
  bool need_indent = false;
  auto newline = [&] {
    out += '\n';
    out.append(static_cast<size_t>(depth), '\t');
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (need_indent && c != '}' && c != ']') {
      need_indent = false;
      ++depth;
      newline();
    }
    switch (c) {
      case '"': {
        size_t j = i + 1;
        while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
        out.append(s.substr(i, j + 1 - i));
        i = j;
        break;
      }
      case '{':
      case '[':
        need_indent = true;
        out += c;
        break;
      case ',':
        out += c;
        newline();
        break;
      case ':': out += ": "; break;
      case '}':
      case ']':
        if (need_indent) {
          need_indent = false;
        } else {
          --depth;
          newline();
        }
        out += c;
        break;
      default: out += c;
    }
  }
  return out;
}

// Must run once before each value's text. A value right after a key takes no comma, because Key
// has already written the one separating the members.
void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
  } else if (need_comma_) {
    out_ += ',';
  }
  need_comma_ = true;
}

void Writer::Null() {
  BeforeValue();
  out_ += "null";
}

void Writer::Bool(bool b) {
  BeforeValue();
  out_ += b ? "true" : "false";
}

void Writer::Int(int64_t v) {
  BeforeValue();
  out_ += std::to_string(v);
}

void Writer::Uint(uint64_t v) {
  BeforeValue();
  out_ += std::to_string(v);
}

void Writer::Float32(float v) {
  BeforeValue();
  if (!std::isfinite(v)) {
    Fail(errors::New("unsupported value: " + text::FormatFloat(v)));
    out_ += "null";
    return;
  }
  out_ += FormatJSONFloat(v);
}

void Writer::Float64(double v) {
  BeforeValue();
  if (!std::isfinite(v)) {
    Fail(errors::New("unsupported value: " + text::FormatFloat(v)));
    out_ += "null";
    return;
  }
  out_ += FormatJSONFloat(v);
}

void Writer::String(std::string_view s) {
  BeforeValue();
  AppendString(out_, s, opts_.escape_html);
}

void Writer::Number(std::string_view text) {
  BeforeValue();
  auto v = Parse(text);
  // The span must cover the whole text, so a number with blanks around it is refused even if it
  // parses.
  if (!v.ok() || !v->is_number() || v->begin() != 0 || v->end() != text.size()) {
    Fail(errors::New("invalid number literal \"" + std::string(text) + "\""));
    out_ += "null";
    return;
  }
  out_ += text;
}

void Writer::Raw(std::string_view raw) {
  BeforeValue();
  if (raw.empty()) {
    out_ += "null";
    return;
  }
  auto c = Compact(raw, opts_.escape_html);
  if (!c.ok()) {
    Fail(errors::Wrap(c.error(), "invalid raw JSON"));
    out_ += "null";
    return;
  }
  out_ += *c;
}

void Writer::Write(const Value& v) {
  switch (v.kind()) {
    case Kind::kNull: Null(); break;
    case Kind::kBool: Bool(v.bool_value()); break;
    case Kind::kNumber: Number(v.text()); break;
    case Kind::kString: String(v.text()); break;
    case Kind::kArray:
      BeginArray();
      for (const auto& item : v.items()) Write(item);
      EndArray();
      break;
    case Kind::kObject:
      BeginObject();
      for (const auto& m : v.members()) {
        Key(m.key);
        Write(m.value);
      }
      EndObject();
      break;
  }
}

void Writer::BeginObject() {
  BeforeValue();
  out_ += '{';
  stack_.push_back('{');
  // The first member takes no comma. EndObject sets the flag again because the closed object is
  // now itself an element that a sibling may follow, so one flag serves every depth.
  need_comma_ = false;
}

void Writer::Key(std::string_view key) {
  if (need_comma_) out_ += ',';
  AppendString(out_, key, opts_.escape_html);
  out_ += ':';
  after_key_ = true;
}

void Writer::EndObject() {
  out_ += '}';
  if (!stack_.empty()) stack_.pop_back();
  need_comma_ = true;
}

void Writer::BeginArray() {
  BeforeValue();
  out_ += '[';
  stack_.push_back('[');
  need_comma_ = false;
}

void Writer::EndArray() {
  out_ += ']';
  if (!stack_.empty()) stack_.pop_back();
  need_comma_ = true;
}

void Writer::Fail(Error err) {
  if (err_.ok()) err_ = std::move(err);
}

Result<std::string> Writer::Take() {
  // An error takes precedence over the text, which may hold null placeholders. On success the
  // buffer is moved out while the comma flags stay as they were, so use one Writer per document.
  if (!err_.ok()) return err_;
  return std::move(out_);
}

}  // namespace jovix::platform::json
