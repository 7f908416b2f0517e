/*
 * Builds log fields and writes a Map as JSON; a secret is reduced to a flag before it reaches a
 * Field.
 */
#include "slog/field.h"

namespace jovix::slog {
namespace {

// Holds no part of the secret.
struct MaskedValue {
  // With only this flag kept, neither the text nor the JSON form can reveal the secret.
  bool set = false;
  std::string String() const { return set ? "********" : ""; }
  std::string MarshalJSON() const { return set ? "\"********\"" : "\"\""; }
};

}  // namespace

std::string Map::MarshalJSON() const {
  std::string out = "{";
  for (size_t i = 0; i < size(); ++i) {
    out += '\n';
    internal::AppendJSONString(out, (*this)[i].Name);
    out += ':';
    (*this)[i].Value.AppendJSON(out);
    // The last field gets no comma; an empty map gives "{}".
    if (i + 1 < size()) out += ',';
  }
  out += '}';
  return out;
}

Field Error(const platform::errors::Error& err) { return Field("error", err); }

Field Masked(std::string name, std::string_view secret) {
  return Field(std::move(name), MaskedValue{!secret.empty()});
}

std::string Mask(std::string_view secret) { return MaskedValue{!secret.empty()}.String(); }

}  // namespace jovix::slog
