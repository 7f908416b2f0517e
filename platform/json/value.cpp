/*
 * Builds, searches and compares JSON value trees. Numbers are held as text, so a 64-bit integer
 * keeps its digits without passing through a double. Set adds new object members at the end and
 * Find scans them in order, so a lookup costs more as an object grows.
 */
#include "platform/json/value.h"

#include <cmath>

#include "platform/json/writer.h"

namespace jovix::platform::json {

std::string_view KindName(Kind k) {
  switch (k) {
    case Kind::kNull: return "null";
    case Kind::kBool: return "bool";
    case Kind::kNumber: return "number";
    case Kind::kString: return "string";
    case Kind::kArray: return "array";
    case Kind::kObject: return "object";
  }
  return "?";
}

Value Value::Int(int64_t v) { return Number(std::to_string(v)); }

Value Value::Uint(uint64_t v) { return Number(std::to_string(v)); }

Value Value::Float(double v) {
  // JSON has no form for NaN or infinity.
  if (!std::isfinite(v)) return Value();
  return Number(FormatJSONFloat(v));
}

Value Value::Number(std::string text) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.text_ = std::move(text);
  return v;
}

Value Value::Array() {
  Value v;
  v.kind_ = Kind::kArray;
  return v;
}

Value Value::Object() {
  Value v;
  v.kind_ = Kind::kObject;
  return v;
}

Value& Value::Append(Value v) {
  items_.push_back(std::move(v));
  return items_.back();
}

Value& Value::Set(std::string key, Value v) {
  for (auto& m : members_) {
    // Replacing keeps the member's place: setting a, b, then a again leaves a before b.
    if (m.key == key) {
      m.value = std::move(v);
      return m.value;
    }
  }
  members_.push_back({std::move(key), std::move(v)});
  return members_.back().value;
}

const Value* Value::Find(std::string_view key) const {
  for (const auto& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

Value* Value::Find(std::string_view key) {
  for (auto& m : members_) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// Numbers compare by text, so 1 and 1.0 differ, and member order counts. Source offsets are
// ignored.
bool Value::operator==(const Value& o) const {
  return kind_ == o.kind_ && bool_ == o.bool_ && text_ == o.text_ && items_ == o.items_ &&
         members_ == o.members_;
}

}  // namespace jovix::platform::json
