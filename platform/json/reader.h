// Reader: a pull parser over one JSON text, whole or arriving in pieces. A
// caller asks for the next value's kind and then takes it (a scalar, or an
// object's members and an array's items one at a time), so records are filled
// straight from the text with no tree in between. The grammar is checked as
// it goes, with the tree parser's error texts and offsets. Of a stream only
// the token being read is kept, and the raw span being captured, if any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

inline constexpr int kMaxDepth = 1000;

// The tokens of a JSON text as Scan reports them.
enum class Token {
  kPunct,   // { } [ ] : ,
  kKey,     // a text in key position, quotes included
  kString,  // any other text, quotes included
  kNumber,
  kLiteral,  // true, false, null
};
using TokenSink = std::function<void(Token, std::string_view)>;

// A scalar as the codecs of scalar kinds see it; of an array or an object
// only its kind.
struct Scalar {
  Kind kind = Kind::kNull;
  bool boolean = false;
  std::string_view text;  // a string's decoded text, a number's literal text

  static Scalar Of(const Value& v) { return {v.kind(), v.bool_value(), v.text()}; }
};

// Sentinels of a value read as the first of a text or a stream: "EOF" (only
// blanks) and "unexpected EOF" (cut short).
const Error& EndOfInput();
const Error& UnexpectedEnd();

class Reader {
 public:
  // Fills buf with up to cap bytes; 0 means the stream has ended.
  using ReadFn = std::function<Result<size_t>(char* buf, size_t cap)>;
  enum class Mode {
    kWhole,  // exactly one value, only blanks around it
    kFirst,  // the first value; what follows is left unread
  };

  Reader(std::string_view text, Mode mode);
  // Values one after another from a stream, read as they are needed.
  explicit Reader(ReadFn read);

  // Starts the next top-level value of a stream; error offsets count from
  // here. After a failure (other than a codec's own) every call returns it.
  void BeginValue();
  // After a whole text's value: only blanks may follow.
  Error Finish();

  // The kind of the next value, not consumed (blanks before it are).
  Error Peek(Kind& kind);
  // Each takes the next value, which Peek said is of its kind. Views stay
  // valid until the next call.
  Error ReadNull();
  Error ReadBool(bool& out);
  Error ReadNumber(std::string_view& text);
  Error ReadString(std::string_view& text);  // decoded
  // Any value: a scalar, or an array or object skipped with only its kind.
  Error ReadScalar(Scalar& out);
  Error BeginObject();
  // The next member's decoded key, after which its value must be taken; more
  // is false once the object has ended. When the key is expect (a text with
  // no quote, backslash, control or non-ASCII byte), key is expect itself.
  Error NextMember(bool& more, std::string_view& key, std::string_view expect = {});
  Error BeginArray();
  // Whether another item follows, which must then be taken.
  Error NextItem(bool& more);
  // Takes the next value, checked but kept nowhere.
  Error Skip();
  // Takes what is left of the current top-level value.
  Error SkipRest();

  // The exact text of the next value: BeginCapture after Peek, EndCapture
  // once the value is taken (valid until the next call). One at a time.
  void BeginCapture();
  std::string_view EndCapture();
  // Takes the next value, checked, and gives its exact text (valid until
  // the next call).
  Error Capture(std::string_view& text);

  // Offset of the next byte from the start of the top-level value.
  size_t Offset() const { return dropped_ + pos_ - base_; }
  bool failed() const { return !error_.ok(); }
  const Error& error() const { return error_; }
  // Bytes read from the stream and not taken yet.
  std::string_view Unread() const { return std::string_view(data_ + pos_, len_ - pos_); }
  // Reports every token taken, with its exact text.
  void set_sink(const TokenSink* sink) { sink_ = sink; }

 private:
  static constexpr size_t kNone = static_cast<size_t>(-1);
  static constexpr size_t kChunk = 16384;
  static constexpr uint8_t kArray = 1, kObject = 2, kHasItems = 4;

  // A decoded text: in the scratch string, or a span of the input (absolute).
  struct Text {
    bool copied = false;
    size_t begin = 0, size = 0;
  };

  bool More() { return pos_ < len_ || Fill(); }
  bool Fill();
  void SkipSpace() {
    // Most tokens follow one another with no blank between them.
    if (pos_ < len_) {
      auto c = static_cast<unsigned char>(data_[pos_]);
      if (c > ' ') return;
    }
    SkipBlanks();
  }
  void SkipBlanks();
  size_t Abs() const { return dropped_ + pos_; }
  std::string_view Span(size_t abs_begin, size_t abs_end) const {
    return std::string_view(data_ + (abs_begin - dropped_), abs_end - abs_begin);
  }
  std::string_view View(const Text& t, const std::string& scratch) const;

  Error Fail(std::string msg);
  Error Invalid(std::string_view context);
  Error End();
  void Emit(Token kind, size_t abs_begin) {
    if (sink_) (*sink_)(kind, Span(abs_begin, Abs()));
  }
  void Punct() {
    ++pos_;
    Emit(Token::kPunct, Abs() - 1);
  }

  Error Literal(std::string_view word);
  Error Number();
  Error String(std::string& scratch, Text& out, Token kind);
  Error Hex4(char32_t& r);
  // The rest of a multi-byte sequence at pos_, as far as it continues.
  void EnsureRune();

  ReadFn read_;
  std::unique_ptr<char[]> own_;
  size_t cap_ = 0;
  const char* data_ = nullptr;
  size_t len_ = 0;
  size_t pos_ = 0;
  size_t dropped_ = 0;      // bytes of the stream let go before data_[0]
  size_t base_ = 0;         // absolute offset of the top-level value
  size_t token_ = kNone;    // absolute start of the token being read
  size_t capture_ = kNone;  // absolute start of the capture
  Mode mode_;
  bool ended_ = false;
  bool started_ = false;  // a byte of the top-level value was seen
  bool pending_ = false;  // a value is due next
  Error error_;
  std::vector<uint8_t> stack_;
  std::string text_, key_;  // decoded strings and keys
  const TokenSink* sink_ = nullptr;
};

}  // namespace jovix::platform::json
