/*
 * Recursive-descent JSON parser that builds a Value tree in one pass over the text. The parse
 * methods share one cursor: each starts on the first character of its construct and, on success,
 * leaves the cursor just past the last. The first error stops the parse and is handed straight up.
 * If a token sink is given, tokens go to it as they are consumed. The entry points at the end
 * differ in how they treat what follows the first value.
 */
#include "platform/json/parse.h"

#include "platform/text/quote.h"
#include "platform/text/utf8.h"

namespace jovix::platform::json {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Quotes one byte in single quotes by swapping the outer pair that text::Quote adds. The two quote
// characters are handled apart because their escaping differs between the styles.
std::string QuoteChar(char c) {
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string q = text::Quote(std::string_view(&c, 1));
  return "'" + q.substr(1, q.size() - 2) + "'";
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  explicit Parser(std::string_view s, const TokenSink* emit = nullptr) : s_(s), emit_(emit) {}

  // Depth is 1 at the top level and grows by one per container. The check runs before the kind is
  // known, so a scalar inside a container at kMaxDepth fails too. The recorded span leaves out
  // surrounding whitespace and is set only on success.
  Error ParseValue(Value& out, int depth) {
    SkipSpace();
    if (pos_ >= s_.size()) return End();
    if (depth > kMaxDepth) return Fail("exceeded max depth");
    size_t begin = pos_;
    char c = s_[pos_];
    Error err;
    switch (c) {
      case '{': err = ParseObject(out, depth); break;
      case '[': err = ParseArray(out, depth); break;
      case '"': {
        std::string str;
        err = ParseString(str, Token::kString);
        out = Value(std::move(str));
        break;
      }
      case 't': err = Literal("true", Value(true), out); break;
      case 'f': err = Literal("false", Value(false), out); break;
      case 'n': err = Literal("null", Value(), out); break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          err = ParseNumber(out);
        } else {
          err = Invalid("looking for beginning of value");
        }
    }
    if (err) return err;
    out.set_span(begin, pos_);
    return {};
  }

  void SkipSpace() {
    while (pos_ < s_.size() && IsSpace(s_[pos_])) ++pos_;
  }
  size_t pos() const { return pos_; }
  bool at_end() const { return pos_ >= s_.size(); }
  bool truncated() const { return truncated_; }

  // Reads the byte at pos_, so callers must rule out end of input first.
  Error Invalid(std::string_view context) {
    return Fail("invalid character " + QuoteChar(s_[pos_]) + " " + std::string(context));
  }

 private:
  Error Fail(std::string msg) {
    return errors::New(msg + " (at offset " + std::to_string(pos_) + ")");
  }
  // The token runs from begin to pos_, so call this after advancing. It is a view of the raw
  // input: strings keep their quotes and escapes.
  void Emit(Token kind, size_t begin) {
    if (emit_) (*emit_)(kind, s_.substr(begin, pos_ - begin));
  }
  // Consumes the punctuation character at pos_.
  void Punct() {
    ++pos_;
    Emit(Token::kPunct, pos_ - 1);
  }

  // The flag lets ParseFirst tell input that stops early from input that is malformed.
  Error End() {
    truncated_ = true;
    return errors::New("unexpected end of JSON input");
  }

  Error Literal(std::string_view word, Value v, Value& out) {
    size_t begin = pos_;
    for (size_t i = 0; i < word.size(); ++i) {
      if (pos_ >= s_.size()) return End();
      // The offset names the first wrong letter: "trux" fails at 3.
      if (s_[pos_] != word[i]) return Invalid("in literal " + std::string(word) + " (expecting " + QuoteChar(word[i]) + ")");
      ++pos_;
    }
    Emit(Token::kLiteral, begin);
    out = std::move(v);
    return {};
  }

  Error Digits(bool& any) {
    any = false;
    while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') {
      ++pos_;
      any = true;
    }
    return {};
  }

  Error ParseNumber(Value& out) {
    size_t begin = pos_;
    if (s_[pos_] == '-') {
      ++pos_;
      if (pos_ >= s_.size()) return End();
    }
    // A leading zero stands alone, so in "01" the number ends after 0 and the 1 is left for the
    // caller.
    if (s_[pos_] == '0') {
      ++pos_;
    } else if (s_[pos_] >= '1' && s_[pos_] <= '9') {
      bool any;
      (void)Digits(any);
    } else {
      return Invalid("in numeric literal");
    }
    if (pos_ < s_.size() && s_[pos_] == '.') {
      ++pos_;
      if (pos_ >= s_.size()) return End();
      bool any;
      (void)Digits(any);
      // The end was ruled out before Digits, and with no digit read pos_ has not moved, so Invalid
      // has a byte to show.
      if (!any) return Invalid("after decimal point in numeric literal");
    }
    if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
      if (pos_ >= s_.size()) return End();
      bool any;
      (void)Digits(any);
      if (!any) return Invalid("in exponent of numeric literal");
    }
    Emit(Token::kNumber, begin);
    // Keeps the source text instead of converting, so no precision is lost here.
    out = Value::Number(std::string(s_.substr(begin, pos_ - begin)));
    return {};
  }

  // Reads 4 hex digits after "\u"; -1 when malformed (error set).
  Error Hex4(char32_t& r) {
    r = 0;
    for (int i = 0; i < 4; ++i) {
      if (pos_ >= s_.size()) return End();
      int h = HexValue(s_[pos_]);
      if (h < 0) return Invalid("in \\u hexadecimal character escape");
      r = r << 4 | static_cast<char32_t>(h);
      ++pos_;
    }
    return {};
  }

  Error ParseString(std::string& out, Token kind) {
    size_t begin = pos_++;  // opening quote
    while (true) {
      if (pos_ >= s_.size()) return End();
      // Without the unsigned cast, bytes from 0x80 up could be negative where char is signed and
      // fail the control character test below.
      unsigned char c = static_cast<unsigned char>(s_[pos_]);
      if (c == '"') {
        ++pos_;
        Emit(kind, begin);
        return {};
      }
      if (c < 0x20) return Invalid("in string literal");
      if (c == '\\') {
        ++pos_;
        if (pos_ >= s_.size()) return End();
        char e = s_[pos_++];
        switch (e) {
          case '"': out += '"'; break;
          case '\\': out += '\\'; break;
          case '/': out += '/'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'u': {
            char32_t r;
            if (Error err = Hex4(r)) return err;
            if (r >= 0xD800 && r < 0xDC00) {
              // A high half joins the low half right after it, if any.
              if (s_.substr(pos_, 2) == "\\u") {
                size_t save = pos_;
                pos_ += 2;
                char32_t lo;
                if (Error err = Hex4(lo)) return err;
                if (lo >= 0xDC00 && lo < 0xE000) {
                  // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                  // 0x1F600.
                  r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
                } else {
                  r = text::kRuneError;
                  pos_ = save;
                }
              } else {
                r = text::kRuneError;
              }
            } else if (r >= 0xDC00 && r < 0xE000) {
              r = text::kRuneError;
            }
            text::AppendRune(out, r);
            break;
          }
          default:
            // Steps back onto the escape letter so the error shows that character and its offset.
            --pos_;
            return Invalid("in string escape code");
        }
        continue;
      }
      if (c < 0x80) {
        out += static_cast<char>(c);
        ++pos_;
        continue;
      }
      auto d = text::DecodeRune(s_.substr(pos_));
      // Size 1 marks an invalid byte, which is replaced and does not fail the parse. A replacement
      // character really present in the input takes three bytes and is copied as it is.
      if (d.rune == text::kRuneError && d.size == 1) {
        text::AppendRune(out, text::kRuneError);
      } else {
        out.append(s_.substr(pos_, d.size));
      }
      pos_ += d.size;
    }
  }

  Error ParseArray(Value& out, int depth) {
    Punct();
    out = Value::Array();
    SkipSpace();
    if (pos_ >= s_.size()) return End();
    if (s_[pos_] == ']') {
      Punct();
      return {};
    }
    while (true) {
      Value item;
      // After a comma a value must follow, so "[1,]" fails at the bracket.
      if (Error err = ParseValue(item, depth + 1)) return err;
      out.items().push_back(std::move(item));
      SkipSpace();
      if (pos_ >= s_.size()) return End();
      if (s_[pos_] == ',') {
        Punct();
        continue;
      }
      if (s_[pos_] == ']') {
        Punct();
        return {};
      }
      return Invalid("after array element");
    }
  }

  Error ParseObject(Value& out, int depth) {
    Punct();
    out = Value::Object();
    SkipSpace();
    if (pos_ >= s_.size()) return End();
    if (s_[pos_] == '}') {
      Punct();
      return {};
    }
    while (true) {
      SkipSpace();
      if (pos_ >= s_.size()) return End();
      // This also rejects a trailing comma, as in {"a":1,}, since only a key may follow one.
      if (s_[pos_] != '"') return Invalid("looking for beginning of object key string");
      std::string key;
      if (Error err = ParseString(key, Token::kKey)) return err;
      SkipSpace();
      if (pos_ >= s_.size()) return End();
      if (s_[pos_] != ':') return Invalid("after object key");
      Punct();
      Value v;
      if (Error err = ParseValue(v, depth + 1)) return err;
      // Duplicate keys are not merged; members stay in input order.
      out.members().push_back({std::move(key), std::move(v)});
      SkipSpace();
      if (pos_ >= s_.size()) return End();
      if (s_[pos_] == ',') {
        Punct();
        continue;
      }
      if (s_[pos_] == '}') {
        Punct();
        return {};
      }
      return Invalid("after object key:value pair");
    }
  }

  // Not owned: the text, like the sink, must outlive the parser.
  std::string_view s_;
  const TokenSink* emit_;
  size_t pos_ = 0;
  bool truncated_ = false;
};

}  // namespace

const Error& EndOfInput() {
  static const Error kErr = errors::New("EOF");
  return kErr;
}

const Error& UnexpectedEnd() {
  static const Error kErr = errors::New("unexpected EOF");
  return kErr;
}

// Accepts exactly one value with optional whitespace around it; empty text is an error.
Result<Value> Parse(std::string_view text) {
  Parser p(text);
  Value v;
  if (Error err = p.ParseValue(v, 1)) return err;
  p.SkipSpace();
  if (!p.at_end()) return p.Invalid("after top-level value");
  return v;
}

// Reads one value and returns the offset just past it, ignoring the rest: "1 2" gives 1 and offset
// 1. Blank text yields EndOfInput and a value cut short yields UnexpectedEnd. A number touching
// the end of the text counts as complete.
Result<FirstValue> ParseFirst(std::string_view text) {
  Parser p(text);
  p.SkipSpace();
  if (p.at_end()) return EndOfInput();
  Value v;
  if (Error err = p.ParseValue(v, 1)) {
    if (p.truncated()) return UnexpectedEnd();
    return err;
  }
  return FirstValue{std::move(v), p.pos()};
}

bool Valid(std::string_view text) { return Parse(text).ok(); }

// Tokens reach the sink during the parse, so it may have received some before an error is
// returned. The tree is built and dropped.
Error Scan(std::string_view text, const TokenSink& emit) {
  Parser p(text, &emit);
  Value v;
  if (Error err = p.ParseValue(v, 1)) return err;
  p.SkipSpace();
  if (!p.at_end()) return p.Invalid("after top-level value");
  return {};
}

}  // namespace jovix::platform::json
