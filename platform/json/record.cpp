/*
 * Holds the non-template half of the record codecs: building field paths and error texts, strict
 * integer and float parsing, key folding, type names, and the time and raw JSON codecs. Codecs in
 * the header call TypeError, Mismatch or FieldError on failure, and these ask DecodeContext for
 * the path at that moment. The path must therefore still be in place when the error is made.
 */
#include "platform/json/record.h"

#include <cxxabi.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace jovix::platform::json {

// Levels link from the innermost outwards, so they are collected first and written in reverse. One
// whose member or item is not yet named adds nothing.
std::string DecodeContext::Path() const {
  std::vector<const Level*> levels;
  for (const Level* l = top_; l; l = l->up_) {
    if (l->index_ != kUnset) levels.push_back(l);
  }
  std::string out;
  for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
    const Level& l = **it;
    if (l.index_ != kKey) {
      out += "[" + std::to_string(l.index_) + "]";
      continue;
    }
    // Keys "subs" and "n" around index 0 give "subs[0].n". The first key gets no dot, nor does a
    // key that brings its own bracket.
    if (!out.empty() && (l.key_.empty() || l.key_[0] != '[')) out += '.';
    out += l.key_;
  }
  return out;
}

std::string_view DecodeContext::RawText(const Value& v) const {
  // Only the bounds are checked, so the source must be the very text v was parsed from; another
  // text of enough length would give wrong bytes.
  if (source_.empty() || v.begin() == Value::kNoOffset || v.end() > source_.size() ||
      v.begin() > v.end()) {
    return {};
  }
  return source_.substr(v.begin(), v.end() - v.begin());
}

Error TypeError(const Scalar& v, std::string_view type, const DecodeContext& ctx) {
  std::string what(KindName(v.kind));
  // Only numbers show their text, as in "number 300"; a string is named by kind alone.
  if (v.kind == Kind::kNumber) what += " " + std::string(v.text);
  std::string path = ctx.Path();
  std::string where = path.empty() ? "value" : "field \"" + path + "\"";
  return errors::New("cannot decode " + what + " into " + where + " of type " + std::string(type));
}

Error TypeError(const Value& v, std::string_view type, const DecodeContext& ctx) {
  return TypeError(Scalar::Of(v), type, ctx);
}

Error Mismatch(Reader& r, std::string_view type, const DecodeContext& ctx) {
  Scalar s;
  // A failure while taking the value is returned in place of the type error.
  if (Error err = r.ReadScalar(s); !err.ok()) return err;
  return TypeError(s, type, ctx);
}

Error FieldError(const Error& cause, const DecodeContext& ctx) {
  std::string path = ctx.Path();
  if (path.empty()) return cause;
  return errors::Wrap(cause, "field \"" + path + "\"");
}

// 1.0 and 1e3 are refused although they equal integers. 9223372036854775808 passes the digit check
// and is then refused as out of range.
std::optional<int64_t> StrictInteger(const Scalar& v) {
  if (v.kind != Kind::kNumber) return std::nullopt;
  std::string_view s = v.text;
  size_t start = !s.empty() && s[0] == '-' ? 1 : 0;
  if (start == s.size()) return std::nullopt;
  for (size_t i = start; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
  }
  int64_t out = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), out);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return std::nullopt;
  return out;
}

std::optional<int64_t> StrictInteger(const Value& v) { return StrictInteger(Scalar::Of(v)); }

bool FoldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters fold; other bytes, including those of UTF-8 sequences, must match
    // exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string ShortTypeName(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so the result is released with free. If it fails, the
  // mangled name is used.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Template names stay whole: cutting "a::Box<b::C>" at the last "::" would leave "C>".
  if (name.find('<') == std::string::npos) {
    size_t colon = name.rfind("::");
    if (colon != std::string::npos) name.erase(0, colon + 2);
  }
  return name;
}

namespace internal {
namespace {

template <class F>
bool ParseFloatImpl(std::string_view text, F& out) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto res = std::from_chars(begin, end, out);
  if (res.ec == std::errc() && res.ptr == end) return true;
  // from_chars reports overflow and underflow alike and leaves out unset, so a wider parse has to
  // tell them apart.
  if (res.ec != std::errc::result_out_of_range) return false;
  // Out of range: an underflow reads as the nearest value (zero or tiny), an
  // overflow fails.
  errno = 0;
  char* stop = nullptr;
  std::string copy(text);  // strtold needs the terminator
  long double wide = std::strtold(copy.c_str(), &stop);
  if (stop != copy.c_str() + copy.size()) return false;
  if (std::fabs(wide) > static_cast<long double>(std::numeric_limits<F>::max())) return false;
  // ERANGE covers underflow too, so the size decides: 1e-50 read as a float becomes 0, while 1e39
  // already failed the check above.
  if (errno == ERANGE && std::fabs(wide) >= 1) return false;
  out = static_cast<F>(wide);
  return true;
}

}  // namespace

bool ParseFloat(std::string_view text, float& out) { return ParseFloatImpl(text, out); }
bool ParseFloat(std::string_view text, double& out) { return ParseFloatImpl(text, out); }

}  // namespace internal

void Codec<time::Time>::Write(Writer& w, const time::Time& t) {
  int64_t year = t.Year();
  if (year < 0 || year > 9999) {
    w.Fail(errors::New("time year outside of range [0,9999]"));
    // Null still fills the value's place after its key.
    w.Null();
    return;
  }
  w.String(t.FormatRFC3339());
}

Error Codec<time::Time>::Read(const Scalar& v, time::Time& out, DecodeContext& ctx) {
  if (v.kind == Kind::kNull) return {};
  if (v.kind != Kind::kString) return TypeError(v, Name(), ctx);
  if (Error err = time::ParseRFC3339(v.text, out); !err.ok()) return FieldError(err, ctx);
  return {};
}

Error Codec<RawMessage>::Decode(Reader& r, RawMessage& out, DecodeContext&) {
  std::string_view text;
  if (Error err = r.Capture(text); !err.ok()) return err;
  // Copied, since text is only a view.
  out.text.assign(text);
  return {};
}

}  // namespace jovix::platform::json
