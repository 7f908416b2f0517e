/*
 * Writes logged values as JSON and holds the helpers that need no template: readable type names,
 * the list form of a wrapped error, and the map that replaces a value that failed. AppendJSON runs
 * the stored model's Encode and turns an exception into that map, whose error member goes through
 * AppendErrorJSON in turn.
 */
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "slog/field.h"
#include "slog/internal/trim.h"
#include "slog/value.h"

namespace jovix::slog {
namespace internal {

std::string TypeName(const std::type_info& t) {
  int status = 0;
  // __cxa_demangle returns a malloc'd buffer, hence free as the deleter; on failure the raw name
  // is used.
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && name) return name.get();
  return t.name();
}

namespace {

std::string Trim(std::string_view s) { return std::string(TrimSpace(s)); }

}  // namespace

void AppendErrorJSON(std::string& out, const Error& err) {
  if (err.ok()) {
    out += "null";
    return;
  }
  // A step lists itself when it records where it was made and wraps a cause.
  auto lists = [](const Error& e) { return RecordsFrame(e) && !e.cause().ok(); };
  if (!lists(err)) {
    AppendJSONString(out, err.text());
    return;
  }
  out += '[';
  Error e = err;
  for (; !e.ok() && lists(e); e = e.cause()) {
    const auto& w = e.where();
    out += "\n{\"msg\":";
    AppendJSONString(out, Trim(e.payload() ? e.payload()->text() : e.message()));
    out += ",\"fun\":";
    AppendJSONString(out, Trim(w.function_name() ? w.function_name() : ""));
    out += ",\"loc\":";
    AppendJSONString(out, Trim(std::string(w.file_name()) + ":" + std::to_string(w.line())));
    // The comma is never left dangling: the loop ends on the first step that does not list itself,
    // and that step follows as text. A wrapping B gives [{A},"B"].
    out += "},";
  }
  out += '\n';
  if (!e.ok()) {
    AppendJSONString(out, e.text());
  } else {
    out += "null";
  }
  out += ']';
}

void AppendErrorMap(std::string& out, const Error& failure, const std::string& type,
                    const std::string& detail) {
  Map m{
      Field("error", platform::errors::Wrap(failure, "failed to marshal to JSON")),
      Field("type", type),
      Field("value", detail),
  };
  out += m.MarshalJSON();
}

}  // namespace internal

void FieldValue::AppendJSON(std::string& out) const {
  if (!p_) {
    out += "null";
    return;
  }
  // Encoding into a scratch string lets a half-written list be dropped when Encode throws, so out
  // only gains a whole value.
  std::string tmp;
  try {
    p_->Encode(tmp);
  } catch (const std::exception& e) {
    tmp.clear();
    internal::AppendErrorMap(
        tmp, platform::errors::New(std::string("json: ") + e.what(), std::source_location{}),
        p_->TypeName(), "?");
  } catch (...) {
    tmp.clear();
    internal::AppendErrorMap(tmp,
                             platform::errors::New("json: unknown failure", std::source_location{}),
                             p_->TypeName(), "?");
  }
  out += tmp;
}

std::optional<std::string> FieldValue::Text() const {
  if (!p_) return std::nullopt;
  try {
    return p_->Text();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace jovix::slog
