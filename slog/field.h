// Field and Map: the named values a log entry carries, kept in the order they
// were given (duplicates too), and their JSON form.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "slog/value.h"

namespace jovix::slog {

struct Field {
  Field() = default;
  template <class T>
  Field(std::string name, T&& value) : Name(std::move(name)), Value(std::forward<T>(value)) {}

  std::string Name;
  FieldValue Value;
};

class Map : public std::vector<Field> {
 public:
  using std::vector<Field>::vector;

  // "{", then per field a line feed, the name, ":" and the value, with ","
  // between fields, then "}". Re-indenting readers get ordinary JSON.
  std::string MarshalJSON() const;
};

// The field "error" holding err.
Field Error(const platform::errors::Error& err);

// A field for a secret (a token, an ICE credential): its value is written as
// Mask(secret), never in the clear, whatever reads it.
Field Masked(std::string name, std::string_view secret);
// "********" for a secret that is set, "" for an empty one: no part of the
// secret, not even its length, is shown.
std::string Mask(std::string_view secret);

}  // namespace jovix::slog
