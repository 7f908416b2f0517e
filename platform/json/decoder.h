// Decoder: reads JSON values one after another from a byte stream, pulling
// only as many bytes as the next value needs (plus what one read returns), so
// an answer can be decoded straight from a response body as it arrives: a
// record is filled token by token, and only the token being read (or a raw
// member being kept) is held. Bytes after a value stay buffered for the next
// call.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/append.h"
#include "platform/json/parse.h"
#include "platform/json/reader.h"
#include "platform/json/record.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

class Decoder {
 public:
  // Fills buf with up to cap bytes; 0 means the stream has ended.
  using ReadFn = Reader::ReadFn;

  explicit Decoder(ReadFn read) : reader_(std::move(read)) {}

  // The next value. A stream that ends before any value fails with
  // EndOfInput(), one that ends inside a value with UnexpectedEnd(); a read
  // failure is returned as it is. After a failure every call returns it.
  Result<Value> NextValue();

  // Decodes the next value into out. A value that does not fit out fails
  // and is passed over; the next call reads the one after it.
  template <class T>
  Error Decode(T& out) {
    reader_.BeginValue();
    return internal::DecodeTop(reader_, out);
  }

  // Decodes the next value, an array or null, onto the end of out. On a
  // failure out keeps just what it held before.
  template <class T>
  Error DecodeAppend(std::vector<T>& out) {
    reader_.BeginValue();
    return internal::DecodeAppendTop(reader_, out);
  }

  // Bytes read from the stream but not used yet.
  std::string_view Buffered() const { return reader_.Unread(); }

 private:
  Reader reader_;
};

}  // namespace jovix::platform::json
