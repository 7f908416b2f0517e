/*
 * Walks an error from its outermost step through cause() until an ok error ends the chain, so an
 * ok err gives an empty text.
 */
#include "slog/error_detail.h"

namespace jovix::slog {

bool RecordsFrame(const platform::errors::Error& err) {
  const char* file = err.where().file_name();
  // A null and an empty file name both count as no location.
  return !err.ok() && file && *file;
}

std::string ErrorDetail(const platform::errors::Error& err) {
  std::string out;
  bool first = true;
  for (platform::errors::Error e = err; !e.ok(); e = e.cause()) {
    if (!first) out += "\n  - ";
    first = false;
    out += e.payload() ? e.payload()->text() : e.message();
    if (!RecordsFrame(e)) continue;
    const auto& w = e.where();
    out += "\n    ";
    out += w.function_name() ? w.function_name() : "";
    out += "\n        ";
    out += std::string(w.file_name()) + ":" + std::to_string(w.line());
  }
  return out;
}

}  // namespace jovix::slog
