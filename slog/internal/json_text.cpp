/*
 * Wraps the platform's JSON writer for the field encoder. The functions that can fail append only
 * once their text is ready, so out is unchanged when they return an error.
 */
#include "slog/internal/json_text.h"

#include <cmath>

#include "platform/json/writer.h"
#include "platform/text/float.h"

namespace jovix::slog::internal {
namespace {

namespace errors = platform::errors;
namespace json = platform::json;

template <class F>
errors::Error AppendFloat(std::string& out, F v) {
  if (std::isnan(v) || std::isinf(v)) {
    // JSON has no number form for NaN or infinity. The empty source location keeps this error to
    // one line in ErrorDetail.
    return errors::New("json: unsupported value: " + platform::text::FormatFloat(v, 'g'),
                       std::source_location{});
  }
  out += json::FormatJSONFloat(v);
  return {};
}

}  // namespace

void AppendJSONString(std::string& out, std::string_view s) { json::AppendString(out, s); }

errors::Error AppendJSONFloat(std::string& out, double v) { return AppendFloat(out, v); }
errors::Error AppendJSONFloat(std::string& out, float v) { return AppendFloat(out, v); }

errors::Error AppendCompactJSON(std::string& out, std::string_view raw) {
  auto compact = json::Compact(raw);
  if (!compact.ok()) return compact.error();
  out += *compact;
  return {};
}

}  // namespace jovix::slog::internal
