// Decoder: reads JSON values one after another from a byte stream, pulling
// only as many bytes as the next value needs (plus what one read returns), so
// an answer can be decoded straight from a response body. Bytes after a value
// stay buffered for the next call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/errors/errors.h"
#include "platform/json/parse.h"
#include "platform/json/record.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

class Decoder {
 public:
  // Fills buf with up to cap bytes; 0 means the stream has ended.
  using ReadFn = std::function<Result<size_t>(char* buf, size_t cap)>;

  explicit Decoder(ReadFn read) : read_(std::move(read)) {}

  // The next value. A stream that ends before any value fails with
  // EndOfInput(), one that ends inside a value with UnexpectedEnd(); a read
  // failure is returned as it is.
  Result<Value> NextValue();

  // Decodes the next value into out.
  template <class T>
  Error Decode(T& out) {
    Error err = Next();
    if (err) return err;
    DecodeContext ctx(current_);
    return Codec<T>::Read(value_, out, ctx);
  }

  // Bytes read from the stream but not used yet.
  std::string_view Buffered() const { return std::string_view(buf_).substr(start_); }

 private:
  // Reads until buf_ holds a complete value (or the stream ends) and parses
  // it into value_, with current_ holding its source text.
  Error Next();
  // Scans newly read bytes; true once a whole top-level value is buffered.
  bool Scan();

  ReadFn read_;
  std::string buf_;
  size_t start_ = 0;  // first unused byte
  // Scanner state over buf_[start_, scan_).
  size_t scan_ = 0;
  int depth_ = 0;
  bool started_ = false;
  bool in_string_ = false;
  bool escape_ = false;
  bool scalar_ = false;
  bool top_string_ = false;
  std::string current_;
  Value value_;
};

}  // namespace jovix::platform::json
