#include "slog/internal/json_text.h"

#include <cmath>

#include "platform/text/float.h"
#include "platform/text/utf8.h"
#include "slog/internal/json_scan.h"

namespace jovix::slog::internal {
namespace {

namespace errors = platform::errors;
namespace text = platform::text;

constexpr char kHex[] = "0123456789abcdef";

void AppendU(std::string& out, uint32_t v) {
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 15];
}

template <class F>
errors::Error AppendFloat(std::string& out, F v) {
  if (std::isnan(v) || std::isinf(v)) {
    return errors::New("json: unsupported value: " + text::FormatFloat(v, 'g'));
  }
  F abs = std::fabs(v);
  char fmt = 'f';
  if (abs != 0 && (abs < F(1e-6) || abs >= F(1e21))) fmt = 'e';
  std::string s = text::FormatFloat(v, fmt);
  if (fmt == 'e') {
    // "1e-07" becomes "1e-7".
    size_t n = s.size();
    if (n >= 4 && s[n - 4] == 'e' && s[n - 3] == '-' && s[n - 2] == '0') s.erase(n - 2, 1);
  }
  out += s;
  return {};
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) {
  out += '"';
  while (!s.empty()) {
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<':
        case '>':
        case '&': AppendU(out, c); break;
        default:
          if (c < 0x20) {
            AppendU(out, c);
          } else {
            out += static_cast<char>(c);
          }
      }
      s.remove_prefix(1);
      continue;
    }
    text::DecodedRune d = text::DecodeRune(s);
    if (d.rune == text::kRuneError && d.size == 1) {
      out += "\\ufffd";
    } else if (d.rune == 0x2028 || d.rune == 0x2029) {
      AppendU(out, d.rune);
    } else {
      out += s.substr(0, d.size);
    }
    s.remove_prefix(d.size);
  }
  out += '"';
}

errors::Error AppendJSONFloat(std::string& out, double v) { return AppendFloat(out, v); }
errors::Error AppendJSONFloat(std::string& out, float v) { return AppendFloat(out, v); }

errors::Error AppendCompactJSON(std::string& out, std::string_view raw) {
  std::string tmp;
  errors::Error err = ScanJSON(raw, [&](JSONToken kind, std::string_view tok) {
    if (kind != JSONToken::kString && kind != JSONToken::kKey) {
      tmp += tok;
      return;
    }
    // Re-escape what the dialect escapes; existing escapes pass unchanged.
    for (size_t i = 0; i < tok.size();) {
      unsigned char c = static_cast<unsigned char>(tok[i]);
      if (c == '\\') {
        tmp += tok.substr(i, 2);
        i += 2;
      } else if (c == '<' || c == '>' || c == '&') {
        AppendU(tmp, c);
        ++i;
      } else if (c < 0x80) {
        tmp += static_cast<char>(c);
        ++i;
      } else {
        text::DecodedRune d = text::DecodeRune(tok.substr(i));
        if (d.rune == text::kRuneError && d.size == 1) {
          tmp += "\\ufffd";
        } else if (d.rune == 0x2028 || d.rune == 0x2029) {
          AppendU(tmp, d.rune);
        } else {
          tmp += tok.substr(i, d.size);
        }
        i += d.size;
      }
    }
  });
  if (err) return err;
  out += tmp;
  return {};
}

}  // namespace jovix::slog::internal
