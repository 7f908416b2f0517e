/*
 * Walks JSON text front to back, from a caller's string or from a buffer that Fill refills out of
 * a stream. Peek finds the next value's kind, a Read or Begin call takes it, and NextMember and
 * NextItem step through open containers. stack_ holds one entry per open container, and pending_
 * tells whether a value is due. Positions that must outlive a refill are absolute offsets, since
 * Fill may move the bytes. The first grammar or stream failure is stored in error_ and stops
 * further progress.
 */
#include "platform/json/reader.h"

#include <algorithm>
#include <cstring>

#include "platform/text/quote.h"
#include "platform/text/utf8.h"

namespace jovix::platform::json {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first byte from p on (before end) that ends a string's plain run: a
// quote, a backslash, a control byte or one of a multi-byte sequence. Eight
// bytes at a time while none of them can be one.
[[gnu::always_inline]] inline const char* PlainRunEnd(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  auto has_zero = [](uint64_t x) { return (x - kOnes) & ~x & kHighs; };
  while (end - p >= 8) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    // Per byte the high bit ends up set for non-ASCII, for values under 0x20, and for a quote or
    // backslash, which XOR turns into zero. A borrow can mark a wrong byte too, but only above a
    // real match, so stop is zero exactly when the run goes on for eight bytes.
    uint64_t stop = (v & kHighs) | ((v - kOnes * 0x20) & ~v & kHighs) |
                    has_zero(v ^ (kOnes * '"')) | has_zero(v ^ (kOnes * '\\'));
    if (stop != 0) break;
    p += 8;
  }
  for (; p < end; ++p) {
    unsigned char b = static_cast<unsigned char>(*p);
    if (b < 0x20 || b >= 0x80 || b == '"' || b == '\\') break;
  }
  return p;
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether a and b hold the same n bytes; keys are short, so a call to memcmp
// would cost more than the comparison.
bool SameBytes(const char* a, const char* b, size_t n) {
  auto load8 = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  auto load4 = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n >= 8) {
    // For n = 10 this compares bytes 0 to 7 and the final load bytes 2 to 9; for n = 8 the loop
    // does not run.
    for (size_t i = 0; i + 8 < n; i += 8) {
      if (load8(a + i) != load8(b + i)) return false;
    }
    return load8(a + n - 8) == load8(b + n - 8);  // the last 8, overlapping
  }
  if (n >= 4) return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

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

// Bytes of the UTF-8 sequence a lead byte starts (1 for a stray byte).
size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

const Error& EndOfInput() {
  static const Error kErr = errors::New("EOF");
  return kErr;
}

const Error& UnexpectedEnd() {
  static const Error kErr = errors::New("unexpected EOF");
  return kErr;
}

// The text is not copied and must outlive the reader. With ended_ set, Fill returns at once and
// read_, left empty, is not called.
Reader::Reader(std::string_view text, Mode mode)
    : data_(text.data()), len_(text.size()), mode_(mode), ended_(true) {
  BeginValue();
}

Reader::Reader(ReadFn read) : read_(std::move(read)), mode_(Mode::kFirst) {}

// Keeps error_ and the unread bytes: a failed reader stays failed, and a next value already in the
// buffer is found there. A stream reader needs this call before Skip, which relies on pending_.
void Reader::BeginValue() {
  base_ = Abs();
  started_ = false;
  pending_ = true;
  stack_.clear();
}

Error Reader::Finish() {
  if (!error_.ok()) return error_;
  if (mode_ != Mode::kWhole) return {};
  SkipSpace();
  if (More()) return Invalid("after top-level value");
  return error_;
}

// Returns true once at least one new byte is in the buffer. Bytes before the earliest one still
// needed are dropped, room for a whole chunk is made, then the stream is read. Views into the
// buffer taken earlier no longer hold.
bool Reader::Fill() {
  if (ended_ || !error_.ok()) return false;
  // Blanks before a value are let go, so endless padding cannot fill memory.
  if (!started_) base_ = dropped_ + len_;
  // With dropped_ 100, pos_ 50 and token_ 120, keep is 120: 20 bytes go, pos_ becomes 30 and Abs()
  // is still 150.
  size_t keep = Abs();
  if (token_ != kNone) keep = std::min(keep, token_);
  if (capture_ != kNone) keep = std::min(keep, capture_);
  size_t drop = keep - dropped_;
  if (drop > 0) {
    std::memmove(own_.get(), own_.get() + drop, len_ - drop);
    len_ -= drop;
    pos_ -= drop;
    dropped_ += drop;
  }
  // Doubling keeps the copying low for a long token; the first call allocates 16384 bytes.
  if (cap_ - len_ < kChunk) {
    size_t cap = std::max(cap_ * 2, len_ + kChunk);
    auto grown = std::make_unique_for_overwrite<char[]>(cap);
    if (len_ > 0) std::memcpy(grown.get(), own_.get(), len_);
    own_ = std::move(grown);
    cap_ = cap;
  }
  data_ = own_.get();
  auto n = read_(own_.get() + len_, kChunk);
  if (!n.ok()) {
    error_ = n.error();
    return false;
  }
  if (*n == 0) {
    ended_ = true;
    return false;
  }
  len_ += *n;
  return true;
}

void Reader::SkipBlanks() {
  // Through a local pointer: bytes read through data_ could alias the
  // members, which would then be reloaded for every byte.
  for (;;) {
    const char* p = data_ + pos_;
    const char* end = data_ + len_;
    while (p < end && IsSpace(*p)) ++p;
    // Stored before Fill, which uses pos_ to decide what to drop.
    pos_ = static_cast<size_t>(p - data_);
    if (p < end || !Fill()) return;
  }
}

std::string_view Reader::View(const Text& t, const std::string& scratch) const {
  if (t.copied) return scratch;
  return Span(t.begin, t.begin + t.size);
}

Error Reader::Fail(std::string msg) {
  // The offset is that of pos_, so callers leave pos_ on the offending byte: "[1 2]" reports
  // offset 3.
  error_ = errors::New(msg + " (at offset " + std::to_string(Offset()) + ")");
  return error_;
}

Error Reader::Invalid(std::string_view context) {
  return Fail("invalid character " + QuoteChar(data_[pos_]) + " " + std::string(context));
}

Error Reader::End() {
  if (!error_.ok()) return error_;  // the stream failed
  if (mode_ == Mode::kFirst) {
    error_ = UnexpectedEnd();
  } else {
    error_ = errors::New("unexpected end of JSON input");
  }
  return error_;
}

Error Reader::Peek(Kind& kind) {
  if (!error_.ok()) return error_;
  SkipSpace();
  if (!More()) {
    // Blank input gives EndOfInput, so a stream's caller can tell a plain end from a cut value
    // such as "[1,", which gives UnexpectedEnd.
    if (!started_ && stack_.empty() && mode_ == Mode::kFirst && error_.ok()) {
      error_ = EndOfInput();
      return error_;
    }
    return End();
  }
  started_ = true;
  // Limits nesting for recursive callers as well: with 1000 containers open, even a scalar is
  // refused.
  if (stack_.size() >= static_cast<size_t>(kMaxDepth)) return Fail("exceeded max depth");
  char c = data_[pos_];
  switch (c) {
    case '{': kind = Kind::kObject; return {};
    case '[': kind = Kind::kArray; return {};
    case '"': kind = Kind::kString; return {};
    case 't':
    case 'f': kind = Kind::kBool; return {};
    case 'n': kind = Kind::kNull; return {};
    default:
      if (c == '-' || IsDigit(c)) {
        kind = Kind::kNumber;
        return {};
      }
      return Invalid("looking for beginning of value");
  }
}

// Goes byte by byte because a stream may break inside the word. What follows the word is left for
// the next call to judge, as the x of "nullx".
Error Reader::Literal(std::string_view word) {
  size_t begin = Abs();
  for (char want : word) {
    if (!More()) return End();
    if (data_[pos_] != want) {
      return Invalid("in literal " + std::string(word) + " (expecting " + QuoteChar(want) + ")");
    }
    ++pos_;
  }
  Emit(Token::kLiteral, begin);
  return {};
}

Error Reader::ReadNull() {
  pending_ = false;
  return Literal("null");
}

Error Reader::ReadBool(bool& out) {
  pending_ = false;
  out = data_[pos_] == 't';
  return Literal(out ? "true" : "false");
}

Error Reader::Number() {
  {
    // A number ended by a byte already read is checked without a read
    // between its bytes; anything else, a fault too, takes the long way.
    const char* p = data_ + pos_;
    const char* end = data_ + len_;
    auto digits = [&] {
      const char* from = p;
      while (p < end && IsDigit(*p)) ++p;
      return p > from;
    };
    if (*p == '-') ++p;
    // A leading zero stands alone: of "01" the number is 0, and the 1 is left unread.
    bool ok = p < end && (*p == '0' ? (++p, true) : digits());
    if (ok && p < end && *p == '.') {
      ++p;
      ok = digits();
    }
    if (ok && p < end && (*p == 'e' || *p == 'E')) {
      ++p;
      if (p < end && (*p == '+' || *p == '-')) ++p;
      ok = digits();
    }
    // At the end of the buffer more digits may still arrive, so that case goes the long way. pos_
    // has not moved yet, so it starts over from the first byte.
    if (ok && p < end) {
      pos_ = static_cast<size_t>(p - data_);
      return {};
    }
  }
  auto digits = [&] {
    bool any = false;
    while (More() && IsDigit(data_[pos_])) {
      ++pos_;
      any = true;
    }
    return any;
  };
  if (data_[pos_] == '-') {
    ++pos_;
    if (!More()) return End();
  }
  if (data_[pos_] == '0') {
    ++pos_;
  } else if (IsDigit(data_[pos_])) {
    digits();
  } else {
    return Invalid("in numeric literal");
  }
  if (More() && data_[pos_] == '.') {
    ++pos_;
    if (!More()) return End();
    if (!digits()) return Invalid("after decimal point in numeric literal");
  }
  if (More() && (data_[pos_] == 'e' || data_[pos_] == 'E')) {
    ++pos_;
    if (More() && (data_[pos_] == '+' || data_[pos_] == '-')) ++pos_;
    if (!More()) return End();
    if (!digits()) return Invalid("in exponent of numeric literal");
  }
  return error_;  // a failed read may have ended the digits
}

Error Reader::ReadNumber(std::string_view& text) {
  pending_ = false;
  // Makes Fill keep the number's first bytes; the span is built after Number, when the buffer has
  // stopped moving.
  token_ = Abs();
  Error err = Number();
  size_t begin = token_;
  token_ = kNone;
  if (!err.ok()) return err;
  text = Span(begin, Abs());
  Emit(Token::kNumber, begin);
  return {};
}

Error Reader::Hex4(char32_t& r) {
  r = 0;
  for (int i = 0; i < 4; ++i) {
    if (!More()) return End();
    int h = HexValue(data_[pos_]);
    if (h < 0) return Invalid("in \\u hexadecimal character escape");
    // Four bits per digit: 00e9 gives 0, 0, 0xE, 0xE9.
    r = r << 4 | static_cast<char32_t>(h);
    ++pos_;
  }
  return {};
}

void Reader::EnsureRune() {
  size_t need = SequenceLength(static_cast<unsigned char>(data_[pos_]));
  for (size_t i = 1; i < need; ++i) {
    // At the end of input the sequence stays short and decoding deals with it.
    if (pos_ + i >= len_ && !Fill()) return;
    if ((static_cast<unsigned char>(data_[pos_ + i]) & 0xC0) != 0x80) return;
  }
}

// Decodes the text at pos_ (its opening quote). A run of plain bytes is left
// in the input and only copied once an escape or a non-ASCII byte needs it.
Error Reader::String(std::string& scratch, Text& out, Token kind) {
  // token_ holds the whole text in the buffer; String leaves it set and its callers clear it, as
  // NextMember needs the key's bytes until the colon.
  size_t begin = token_ = Abs();
  {
    // Most texts are plain bytes up to a closing quote already read.
    const char* end = data_ + len_;
    const char* first = data_ + pos_ + 1;
    const char* p = PlainRunEnd(first, end);
    if (p < end && *p == '"') {
      // For "abc" the span starts one past the quote with size 3, and scratch is not touched.
      out = Text{false, begin + 1, static_cast<size_t>(p - first)};
      pos_ = static_cast<size_t>(p + 1 - data_);
      Emit(kind, begin);
      return {};
    }
  }
  ++pos_;
  size_t plain = Abs();
  out = Text{};
  auto flush = [&] {
    if (!out.copied) scratch.clear();
    out.copied = true;
    scratch.append(data_ + (plain - dropped_), Abs() - plain);
  };
  for (;;) {
    if (!More()) return End();
    // Plain bytes in one go, through a local pointer (see SkipSpace).
    const char* end = data_ + len_;
    const char* p = PlainRunEnd(data_ + pos_, end);
    pos_ = static_cast<size_t>(p - data_);
    // More() above then refills or reports the end; plain is absolute and still marks the run.
    if (p == end) continue;
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') {
      if (out.copied) {
        flush();
      } else {
        out.begin = plain;
        out.size = Abs() - plain;
      }
      ++pos_;
      Emit(kind, begin);
      return {};
    }
    flush();
    if (c < 0x20) return Invalid("in string literal");
    if (c == '\\') {
      ++pos_;
      if (!More()) return End();
      char e = data_[pos_++];
      switch (e) {
        case '"': scratch += '"'; break;
        case '\\': scratch += '\\'; break;
        case '/': scratch += '/'; break;
        case 'b': scratch += '\b'; break;
        case 'f': scratch += '\f'; break;
        case 'n': scratch += '\n'; break;
        case 'r': scratch += '\r'; break;
        case 't': scratch += '\t'; break;
        case 'u': {
          char32_t r;
          if (Error err = Hex4(r); !err.ok()) return err;
          if (r >= 0xD800 && r < 0xDC00) {
            // A high half joins the low half right after it, if any.
            bool escape = More() && data_[pos_] == '\\' && (pos_ + 1 < len_ || Fill()) &&
                          data_[pos_ + 1] == 'u';
            // A failed read also makes escape false, so it must be told apart from a lone half.
            if (!error_.ok()) return error_;
            if (escape) {
              size_t save = Abs();
              pos_ += 2;
              char32_t lo;
              if (Error err = Hex4(lo); !err.ok()) return err;
              if (lo >= 0xDC00 && lo < 0xE000) {
                r = 0x10000 + ((r - 0xD800) << 10) + (lo - 0xDC00);
              } else {
                r = text::kRuneError;
                pos_ = save - dropped_;
              }
            } else {
              r = text::kRuneError;
            }
          } else if (r >= 0xDC00 && r < 0xE000) {
            r = text::kRuneError;
          }
          text::AppendRune(scratch, r);
          break;
        }
        // Steps back so the error shows the bad letter and its offset.
        default: --pos_; return Invalid("in string escape code");
      }
      plain = Abs();
      continue;
    }
    EnsureRune();
    if (!error_.ok()) return error_;
    auto d = text::DecodeRune(std::string_view(data_ + pos_, len_ - pos_));
    // Size 1 marks an undecodable byte; a real U+FFFD in the input is three bytes long and is
    // copied as it stands.
    if (d.rune == text::kRuneError && d.size == 1) {
      text::AppendRune(scratch, text::kRuneError);
    } else {
      scratch.append(data_ + pos_, d.size);
    }
    pos_ += d.size;
    plain = Abs();
  }
}

Error Reader::ReadString(std::string_view& out) {
  pending_ = false;
  Text t;
  Error err = String(text_, t, Token::kString);
  token_ = kNone;
  if (!err.ok()) return err;
  out = View(t, text_);
  return {};
}

Error Reader::ReadScalar(Scalar& out) {
  // Texts and numbers, most of a record's values, without a Peek first.
  if (error_.ok()) {
    SkipSpace();
    // An empty buffer or full depth falls through to Peek, which refills or reports the error.
    if (pos_ < len_ && stack_.size() < static_cast<size_t>(kMaxDepth)) {
      char c = data_[pos_];
      if (c == '"') {
        started_ = true;
        out = Scalar{Kind::kString, false, {}};
        return ReadString(out.text);
      }
      if (c == '-' || IsDigit(c)) {
        started_ = true;
        out = Scalar{Kind::kNumber, false, {}};
        return ReadNumber(out.text);
      }
    }
  }
  Kind kind;
  if (Error err = Peek(kind); !err.ok()) return err;
  out = Scalar{kind, false, {}};
  switch (kind) {
    case Kind::kNull: return ReadNull();
    case Kind::kBool: return ReadBool(out.boolean);
    case Kind::kNumber: return ReadNumber(out.text);
    case Kind::kString: return ReadString(out.text);
    case Kind::kArray:
    case Kind::kObject: return Skip();
  }
  return {};
}

Error Reader::BeginObject() {
  pending_ = false;
  Punct();
  stack_.push_back(kObject);
  return {};
}

Error Reader::BeginArray() {
  pending_ = false;
  Punct();
  stack_.push_back(kArray);
  return {};
}

Error Reader::NextMember(bool& more, std::string_view& key, std::string_view expect) {
  if (!error_.ok()) return error_;
  more = false;
  SkipSpace();
  if (!More()) return End();
  if (data_[pos_] == '}') {
    Punct();
    stack_.pop_back();
    return {};
  }
  // The closing brace is tested before the comma, so in {"a":1,} the brace after the comma meets
  // the quote check and is refused.
  if (stack_.back() & kHasItems) {
    if (data_[pos_] != ',') return Invalid("after object key:value pair");
    Punct();
    SkipSpace();
    if (!More()) return End();
  }
  stack_.back() |= kHasItems;
  if (data_[pos_] != '"') return Invalid("looking for beginning of object key string");
  // The expected key, whole in the buffer: its bytes are its decoded text.
  if (size_t n = expect.size(); expect.data() != nullptr && len_ - pos_ >= n + 2 &&
                                data_[pos_ + 1 + n] == '"' &&
                                SameBytes(data_ + pos_ + 1, expect.data(), n)) {
    // token_ is not needed on this path: key is expect itself, so a refill may drop the bytes.
    size_t begin = Abs();
    pos_ += n + 2;
    Emit(Token::kKey, begin);
    SkipSpace();
    if (!More()) return End();
    if (data_[pos_] != ':') return Invalid("after object key");
    Punct();
    key = expect;
    more = pending_ = true;
    return {};
  }
  Text t;
  Error err = String(key_, t, Token::kKey);
  // The key's bytes stay until the colon is found.
  if (err.ok()) {
    SkipSpace();
    if (!More()) {
      err = End();
    } else if (data_[pos_] != ':') {
      err = Invalid("after object key");
    } else {
      Punct();
      key = View(t, key_);
    }
  }
  // From here a refill may drop the key, which ends the view's life.
  token_ = kNone;
  if (!err.ok()) return err;
  more = pending_ = true;
  return {};
}

Error Reader::NextItem(bool& more) {
  if (!error_.ok()) return error_;
  more = false;
  SkipSpace();
  if (!More()) return End();
  if (data_[pos_] == ']') {
    Punct();
    stack_.pop_back();
    return {};
  }
  if (stack_.back() & kHasItems) {
    if (data_[pos_] != ',') return Invalid("after array element");
    Punct();
  }
  stack_.back() |= kHasItems;
  // After a comma an item is promised without a look at it; for "[1,]" the next Peek refuses the
  // bracket.
  more = pending_ = true;
  return {};
}

Error Reader::Skip() {
  // Loops instead of recursing, until the stack is back at its starting height. "[1]" from height
  // 0 goes to 1, takes the number, and returns to 0 at the bracket; a scalar ends after one pass.
  size_t floor = stack_.size();
  do {
    if (pending_) {
      Kind kind;
      if (Error err = Peek(kind); !err.ok()) return err;
      Error err;
      std::string_view text;
      bool b;
      switch (kind) {
        case Kind::kNull: err = ReadNull(); break;
        case Kind::kBool: err = ReadBool(b); break;
        case Kind::kNumber: err = ReadNumber(text); break;
        case Kind::kString: err = ReadString(text); break;
        case Kind::kArray: err = BeginArray(); break;
        case Kind::kObject: err = BeginObject(); break;
      }
      if (!err.ok()) return err;
    } else {
      bool more;
      std::string_view key;
      Error err = stack_.back() & kObject ? NextMember(more, key) : NextItem(more);
      if (!err.ok()) return err;
    }
  } while (stack_.size() > floor);
  return {};
}

Error Reader::SkipRest() {
  if (!error_.ok()) return error_;
  // A value that is due comes first, as NextMember would expect a comma or brace in its place.
  if (pending_) {
    if (Error err = Skip(); !err.ok()) return err;
  }
  while (!stack_.empty()) {
    bool more;
    std::string_view key;
    Error err = stack_.back() & kObject ? NextMember(more, key) : NextItem(more);
    if (err.ok() && more) err = Skip();
    if (!err.ok()) return err;
  }
  return {};
}

// Called after Peek, so leading blanks stay out; until EndCapture, Fill keeps the bytes from here
// on.
void Reader::BeginCapture() { capture_ = Abs(); }

std::string_view Reader::EndCapture() {
  size_t begin = capture_;
  capture_ = kNone;
  return Span(begin, Abs());
}

Error Reader::Capture(std::string_view& text) {
  Kind kind;
  if (Error err = Peek(kind); !err.ok()) return err;
  BeginCapture();
  // EndCapture runs even when Skip fails, so that capture_ is cleared; text then holds the part
  // taken so far.
  Error err = Skip();
  text = EndCapture();
  return err;
}

}  // namespace jovix::platform::json
