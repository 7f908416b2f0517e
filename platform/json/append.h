// Decoding a JSON array onto the end of a list that already holds records,
// so that lists fetched one after another are joined without a second copy
// of each (a vector of large records would otherwise be alive twice).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/reader.h"
#include "platform/json/record.h"

namespace jovix::platform::json::internal {

// Decodes r's top-level value, an array (or null, which adds nothing), by
// appending its items to out. On any failure out is cut back to what it
// held, and a value that did not fit is passed over as DecodeTop does.
template <class T>
Error DecodeAppendTop(Reader& r, std::vector<T>& out) {
  const size_t kept = out.size();
  DecodeContext ctx;
  auto items = [&]() -> Error {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) return r.ReadNull();
    if (kind != Kind::kArray) return Mismatch(r, "list", ctx);
    return DecodeItems(r, out, ctx);
  };
  Error err = EndTop(r, items());
  if (!err.ok()) out.erase(out.begin() + static_cast<std::ptrdiff_t>(kept), out.end());
  return err;
}

}  // namespace jovix::platform::json::internal
