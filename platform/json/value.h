// Value: a generic JSON document tree (null, bool, number kept as its text,
// string, array, object with its keys in order) for ad-hoc documents. Values
// made by the parser also remember the span of source text they came from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jovix::platform::json {

enum class Kind : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };

// The JSON name of a kind: "null", "bool", "number", "string", "array", "object".
std::string_view KindName(Kind k);

class Value {
 public:
  struct Member;
  static constexpr size_t kNoOffset = static_cast<size_t>(-1);

  // Defined below, once Member is complete: clang instantiates the member
  // vectors' constexpr special members eagerly and needs the element type.
  Value();                    // null
  Value(std::nullptr_t);      // NOLINT: null literal
  Value(bool b);              // NOLINT
  Value(const char* s);       // NOLINT
  Value(std::string s);       // NOLINT
  Value(std::string_view s);  // NOLINT
  Value(int v);               // NOLINT
  Value(int64_t v);           // NOLINT
  Value(const Value&);
  Value(Value&&) noexcept;
  Value& operator=(const Value&);
  Value& operator=(Value&&) noexcept;
  ~Value();

  static Value Int(int64_t v);
  static Value Uint(uint64_t v);
  // A finite double in the JSON float form; NaN and infinities give null.
  static Value Float(double v);
  // A number from its JSON text, taken as given (the writer checks it).
  static Value Number(std::string text);
  static Value Array();
  static Value Object();

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_bool() const { return kind_ == Kind::kBool; }
  bool is_number() const { return kind_ == Kind::kNumber; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_object() const { return kind_ == Kind::kObject; }

  bool bool_value() const { return bool_; }
  // The decoded text of a string, or the literal text of a number.
  const std::string& text() const { return text_; }

  const std::vector<Value>& items() const { return items_; }
  std::vector<Value>& items() { return items_; }
  const std::vector<Member>& members() const { return members_; }
  std::vector<Member>& members() { return members_; }

  // Appends to an array.
  Value& Append(Value v);
  // Replaces the member with this key, or appends it, in an object.
  Value& Set(std::string key, Value v);
  // The first member with exactly this key, or null.
  const Value* Find(std::string_view key) const;
  Value* Find(std::string_view key);

  // The source span [begin, end) of a parsed value; kNoOffset otherwise.
  size_t begin() const { return begin_; }
  size_t end() const { return end_; }
  void set_span(size_t b, size_t e) {
    begin_ = b;
    end_ = e;
  }

  // Deep equality, ignoring source spans; numbers compare by text.
  bool operator==(const Value& o) const;

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<Member> members_;
  size_t begin_ = kNoOffset;
  size_t end_ = kNoOffset;
};

struct Value::Member {
  std::string key;
  Value value;
  bool operator==(const Member&) const = default;
};

inline Value::Value() = default;
inline Value::Value(std::nullptr_t) {}
inline Value::Value(bool b) : kind_(Kind::kBool), bool_(b) {}
inline Value::Value(const char* s) : kind_(Kind::kString), text_(s) {}
inline Value::Value(std::string s) : kind_(Kind::kString), text_(std::move(s)) {}
inline Value::Value(std::string_view s) : kind_(Kind::kString), text_(s) {}
inline Value::Value(int v) : Value(Int(v)) {}
inline Value::Value(int64_t v) : Value(Int(v)) {}
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

}  // namespace jovix::platform::json
