/*
 * Checks a text against the JSON grammar by recursive descent and hands each token to a callback
 * on the way. Run reads one value; Value picks the method by the first character, and Object and
 * Array call Value again for their contents. All of them share pos_, the next unread byte. When
 * Value returns false, err_ is set and the callers stop. Tokens are emitted before the rest is
 * checked, so a callback can see tokens of a text that later fails.
 */
#include "slog/internal/json_scan.h"

#include <string>

namespace jovix::slog::internal {
namespace {

namespace errors = platform::errors;

// Limits the recursion, and so the stack use. The outermost value has depth 0, so 1001 nested
// arrays pass and one more fails.
constexpr int kMaxDepth = 1000;

class Scanner {
 public:
  Scanner(std::string_view s, const std::function<void(JSONToken, std::string_view)>& emit)
      : s_(s), emit_(emit) {}

  errors::Error Run() {
    SkipBlank();
    if (!Value(0)) return err_;
    SkipBlank();
    if (pos_ != s_.size()) {
      Fail("invalid character after top-level value");
      return err_;
    }
    return {};
  }

 private:
  bool Fail(const char* what) {
    // Only the first error is kept; the false result lets callers fail and return in one
    // statement.
    if (!err_) err_ = errors::New(std::string("json: ") + what + " at offset " + std::to_string(pos_),
                             std::source_location{});
    return false;
  }

  void SkipBlank() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r')) ++pos_;
  }

  bool Punct(char c) {
    emit_(JSONToken::kPunct, s_.substr(pos_, 1));
    (void)c;
    ++pos_;
    return true;
  }

  bool Value(int depth) {
    if (depth > kMaxDepth) return Fail("nesting too deep");
    if (pos_ >= s_.size()) return Fail("unexpected end of input");
    char c = s_[pos_];
    if (c == '{') return Object(depth);
    if (c == '[') return Array(depth);
    if (c == '"') return String(JSONToken::kString);
    if (c == '-' || (c >= '0' && c <= '9')) return Number();
    for (std::string_view lit : {"true", "false", "null"}) {
      // Only the prefix is compared: for "nullx" the literal is emitted and the x is rejected by
      // the caller.
      if (s_.substr(pos_, lit.size()) == lit) {
        emit_(JSONToken::kLiteral, s_.substr(pos_, lit.size()));
        pos_ += lit.size();
        return true;
      }
    }
    return Fail("invalid character looking for a value");
  }

  bool Object(int depth) {
    Punct('{');
    SkipBlank();
    if (pos_ < s_.size() && s_[pos_] == '}') return Punct('}');
    for (;;) {
      SkipBlank();
      if (pos_ >= s_.size() || s_[pos_] != '"') return Fail("expected an object key");
      if (!String(JSONToken::kKey)) return false;
      SkipBlank();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Fail("expected ':' after an object key");
      Punct(':');
      SkipBlank();
      if (!Value(depth + 1)) return false;
      SkipBlank();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        Punct(',');
        // A key must follow, so {"a":1,} fails at the closing brace.
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == '}') return Punct('}');
      return Fail("expected ',' or '}' in an object");
    }
  }

  bool Array(int depth) {
    Punct('[');
    SkipBlank();
    if (pos_ < s_.size() && s_[pos_] == ']') return Punct(']');
    for (;;) {
      SkipBlank();
      if (!Value(depth + 1)) return false;
      SkipBlank();
      if (pos_ < s_.size() && s_[pos_] == ',') {
        Punct(',');
        continue;
      }
      if (pos_ < s_.size() && s_[pos_] == ']') return Punct(']');
      return Fail("expected ',' or ']' in an array");
    }
  }

  static bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

  bool String(JSONToken kind) {
    // The token starts at the opening quote and keeps both quotes and the undecoded escapes.
    size_t start = pos_++;
    while (pos_ < s_.size()) {
      // Where char is signed, UTF-8 bytes from 0x80 up would be negative and be taken for control
      // characters.
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        emit_(kind, s_.substr(start, pos_ - start));
        return true;
      }
      if (c < 0x20) return Fail("control character in a string");
      if (c == '\\') {
        if (pos_ + 1 >= s_.size()) break;
        char e = s_[pos_ + 1];
        if (e == 'u') {
          // Backslash, u and four hex digits make six bytes; a shorter rest is reported as an
          // unexpected end.
          if (pos_ + 6 > s_.size()) break;
          for (size_t i = pos_ + 2; i < pos_ + 6; ++i) {
            if (!IsHex(s_[i])) return Fail("invalid \\u escape");
          }
          pos_ += 6;
          continue;
        }
        if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return Fail("invalid escape");
        // Skipping both bytes keeps an escaped quote from ending the string.
        pos_ += 2;
        continue;
      }
      ++pos_;
    }
    return Fail("unexpected end of input in a string");
  }

  bool Digits() {
    size_t start = pos_;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
    return pos_ > start;
  }

  bool Number() {
    size_t start = pos_;
    if (s_[pos_] == '-') ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '0') {
      // A leading zero stands alone: in 01 the number is 0, and the 1 is rejected afterwards.
      ++pos_;
    } else if (!Digits()) {
      return Fail("invalid number");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (!Digits()) return Fail("invalid number");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (!Digits()) return Fail("invalid number");
    }
    emit_(JSONToken::kNumber, s_.substr(start, pos_ - start));
    return true;
  }

  std::string_view s_;
  // Held by reference, so the callback must outlive the scanner, which ScanJSON keeps for one call
  // only.
  const std::function<void(JSONToken, std::string_view)>& emit_;
  size_t pos_ = 0;
  errors::Error err_;
};

}  // namespace

errors::Error ScanJSON(std::string_view json, const std::function<void(JSONToken, std::string_view)>& emit) {
  return Scanner(json, emit).Run();
}

}  // namespace jovix::slog::internal
