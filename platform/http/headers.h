// Headers: an ordered list of HTTP header fields with case-insensitive
// lookup. Requests send exactly these fields, in this order; responses keep
// the fields as received.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/errors.h"

namespace jovix::platform::http {

struct HeaderField {
  std::string name;
  std::string value;
};

class Headers {
 public:
  // Appends one field (a name may appear more than once).
  void Add(std::string_view name, std::string_view value);
  // Replaces every field of that name with one field at the first one's place.
  void Set(std::string_view name, std::string_view value);
  void Del(std::string_view name);
  bool Has(std::string_view name) const;
  // The first value of name, or "".
  std::string Get(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;

  const std::vector<HeaderField>& fields() const { return fields_; }
  bool empty() const { return fields_.empty(); }

 private:
  std::vector<HeaderField> fields_;
};

bool EqualFold(std::string_view a, std::string_view b);

// A field name must be an HTTP token; a value may hold no CR, LF, NUL or
// other control byte except tab.
bool ValidHeaderName(std::string_view name);
bool ValidHeaderValue(std::string_view value);
// The first invalid field as an error, else none.
Error ValidateHeaders(const Headers& h);

}  // namespace jovix::platform::http
