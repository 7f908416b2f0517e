// Writer: builds compact JSON text. Texts escape ", \, control characters,
// <, > and & (unless the options leave them) and U+2028/U+2029, and replace invalid UTF-8 with
// \ufffd; floats take their shortest form at their own precision; raw JSON is validated and
// re-emitted compact. A value that cannot be written (NaN, invalid raw JSON)
// records the first error, which Take() reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/value.h"

namespace jovix::platform::json {

struct WriteOptions {
  // <, > and & as \u003c, \u003e and \u0026, so the text is safe inside HTML.
  bool escape_html = true;
};

class Writer {
 public:
  Writer() = default;
  explicit Writer(WriteOptions opts) : opts_(opts) {}

  void Null();
  void Bool(bool b);
  void Int(int64_t v);
  void Uint(uint64_t v);
  void Float32(float v);
  void Float64(double v);
  void String(std::string_view s);
  // A JSON number given as text (checked).
  void Number(std::string_view text);
  // Raw JSON text, validated and compacted; empty text is written as null.
  void Raw(std::string_view raw);
  void Write(const Value& v);

  void BeginObject();
  void Key(std::string_view key);
  void EndObject();
  void BeginArray();
  void EndArray();

  // Records a failure; the first one wins.
  void Fail(Error err);
  const Error& error() const { return err_; }

  // The text written, or the first failure.
  Result<std::string> Take();

 private:
  void BeforeValue();

  WriteOptions opts_;
  std::string out_;
  std::vector<char> stack_;
  bool need_comma_ = false;
  bool after_key_ = false;
  Error err_;
};

// Appends s as a JSON string with the escapes above; <, > and & stay as they
// are when escape_html is false.
void AppendString(std::string& out, std::string_view s, bool escape_html = true);
// The JSON number form of a float: shortest digits, exponent form only below
// 1e-6 and from 1e21 on ("1e-7", "1e+21"). Not for NaN or infinities.
std::string FormatJSONFloat(double v);
std::string FormatJSONFloat(float v);
// Validates raw JSON and removes insignificant whitespace, escaping <, >, &
// (when escape_html) and U+2028/U+2029 inside texts.
Result<std::string> Compact(std::string_view raw, bool escape_html = true);
// Indents compact JSON with one tab per level, a blank after each colon,
// and empty arrays and objects kept as [] and {}.
std::string Indent(std::string_view compact);

}  // namespace jovix::platform::json
