// Record descriptions and the JSON codecs that walk them. A record struct is
// described once, by a static constexpr Describe() listing its fields; the
// JSON reader, the JSON writer and the table writer all read that list.
//
// Describing a record
// -------------------
//   #include "platform/json/record.h"
//   namespace json = jovix::platform::json;
//
//   struct OSRelease {
//     std::string id, pretty_name;
//     std::string String() const { return pretty_name; }   // its own text form
//     static constexpr auto Describe() {
//       return json::Fields(json::Field("ID", "id", &OSRelease::id),
//                           json::Field("PrettyName", "pretty_name", &OSRelease::pretty_name));
//     }
//   };
//
//   struct ImageTag {
//     std::string image_id, tag;
//     std::optional<OSRelease> os_release;           // null when unset
//     json::List<std::optional<Workspace>> workspaces; // null elements read as absent
//     time::Time updated_at;                          // RFC 3339; unset is year 1
//     static constexpr auto Describe() {
//       return json::Fields(
//           json::Field("ImageID", "image_id", &ImageTag::image_id).Table("-"),
//           json::Field("Tag", "tag", &ImageTag::tag).Table("Tag"),
//           json::Field("OSRelease", "os_release", &ImageTag::os_release).Table("OS"),
//           json::Field("Workspaces", "workspaces", &ImageTag::workspaces).Table("-"),
//           json::Field("UpdatedAt", "updated_at", &ImageTag::updated_at).Table("UpdatedAt"));
//     }
//   };
//
//   struct OrganizationUser {
//     User user;                                      // keys inline in this object
//     json::List<Role> organization_roles;
//     static constexpr auto Describe() {
//       return json::Fields(json::Embed("User", &OrganizationUser::user),
//                           json::Field("OrganizationRoles", "organization_roles",
//                                       &OrganizationUser::organization_roles));
//     }
//   };
//
//   auto text = json::Marshal(tag);              // Result<std::string>, compact
//   Error err = json::Unmarshal(body, tag);      // exactly one JSON value
//
// Field(name, key, &T::member): name is the field's own name (the table header
// when the field has no table annotation, and the %+v label); key the JSON key.
// Options, chained: .OmitEmpty() leaves the key out when the value is empty
// (false, 0, "", unset optional, empty list or map; records and times are
// never empty); .Table("Header"), .Table("-") hides the column, .Table("_")
// inserts the columns of the field's record; .NoJSON() keeps the field out of
// JSON; .Secret() masks a set value in the %+v text form (JSON unchanged). Embed(name, &T::member)
// puts a record's (or an optional record's) keys inline; an unset optional embedded record writes
// no keys and is created when one of its keys is read.
//
// Member kinds: std::string (and text kinds that are std::string), bool, the
// integer types, float (32-bit shortest form), double, time::Time,
// MillisDuration (millis.h: whole milliseconds), RawMessage (kept byte for
// byte), Value, std::optional<T> (null when unset), std::vector<T> (always an
// array, [] when empty), List<T> (null while never set, [] once set empty),
// std::map<std::string, T> (keys in byte order), described records. Any other
// type becomes a kind by specialising json::Codec<T>; see millis.h for a
// complete one. A sketch:
//
//   template <> struct json::Codec<Span> {
//     static std::string_view Name() { return "Span"; }             // for errors
//     static void Write(json::Writer& w, const Span& s) { w.Int(s.ms); }
//     static bool Empty(const Span& s) { return s.ms == 0; }         // optional
//     static Error Read(const json::Scalar& v, Span& s, json::DecodeContext& ctx) {
//       auto ms = json::StrictInteger(v);   // sign and digits only; null fails too
//       if (!ms) return json::TypeError(v, Name(), ctx);
//       s.ms = *ms;
//       return {};
//     }
//   };
//
// A kind read from a scalar takes a Scalar (an array or object shows only its
// kind); one that needs the whole value as a tree takes a const Value& instead
// (built for that value alone); one that reads tokens itself has
// Decode(Reader&, T&, DecodeContext&).
//
// Text forms for tables and messages (format.h): a member's String() when it
// has one, else the kind's default form. Stream bodies: decoder.h.
//
// Reading: a key matches the field with exactly that key, else the first one
// whose key differs only in ASCII case; unknown keys are ignored; a missing key
// leaves the member as it was; null resets optionals, lists and maps and leaves
// other built-in kinds unchanged (a custom codec sees the null itself); a value
// of the wrong JSON kind fails the whole decode with an error naming the field.
// Records are filled straight from the tokens (reader.h); a tree is built only
// for a Value member or a kind that reads one, and text only kept for raw JSON.
#pragma once

#include <array>
#include <charconv>
#include <cstdint>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/parse.h"
#include "platform/json/reader.h"
#include "platform/json/value.h"
#include "platform/json/writer.h"
#include "platform/time/time.h"

namespace jovix::platform::json {

// JSON text held exactly as received; an empty one is written as null.
struct RawMessage {
  std::string text;
  bool empty() const { return text.empty(); }
  bool operator==(const RawMessage&) const = default;
};

// A list that tells "never set" (written as null) from "set empty" ([]). A
// list with elements is always set; decoding [] or assigning a vector sets it.
template <class T>
class List : public std::vector<T> {
 public:
  List() = default;
  List(std::initializer_list<T> items) : std::vector<T>(items), set_(true) {}
  List(std::vector<T> items) : std::vector<T>(std::move(items)), set_(true) {}  // NOLINT

  static List Empty() {
    List l;
    l.set_ = true;
    return l;
  }
  bool is_null() const { return !set_ && this->empty(); }
  void set_null() {
    this->clear();
    set_ = false;
  }
  void mark_set() { set_ = true; }

 private:
  bool set_ = false;
};

// Where a decode is: the source text (for raw spans) and the field path.
class DecodeContext {
 public:
  // One step of the field path: the member or item being read in one object
  // or array. A codec that walks one keeps a Level on its stack and names
  // each member or item before reading its value; the path text is only made
  // when an error asks for it.
  class Level {
   public:
    explicit Level(DecodeContext& ctx) : ctx_(ctx), up_(ctx.top_) { ctx.top_ = this; }
    ~Level() { ctx_.top_ = up_; }
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // key must stay valid while the member's value is read.
    void Key(std::string_view key) {
      key_ = key;
      index_ = kKey;
    }
    void Index(size_t i) { index_ = i; }

   private:
    friend class DecodeContext;
    DecodeContext& ctx_;
    const Level* up_;
    std::string_view key_;
    size_t index_ = kUnset;
  };

  explicit DecodeContext(std::string_view source = {}) : source_(source) {}

  // Steps kept by hand by a codec with no Level of its own: each ends with
  // a Pop, in reverse order. A key must stay valid until then.
  void PushKey(std::string_view key) { Pushed().emplace_back(*this).Key(key); }
  void PushIndex(size_t i) { Pushed().emplace_back(*this).Index(i); }
  void Pop() { pushed_->pop_back(); }

  // "a.b[2].c", or "" at the top.
  std::string Path() const;
  // The exact source text of a parsed value; empty when v has no span here.
  std::string_view RawText(const Value& v) const;
  // Replaces the source text the spans count in; returns the one before.
  std::string_view SetSource(std::string_view source) {
    std::swap(source, source_);
    return source;
  }

 private:
  static constexpr size_t kKey = static_cast<size_t>(-1);
  static constexpr size_t kUnset = static_cast<size_t>(-2);
  std::deque<Level>& Pushed() {
    if (!pushed_) pushed_.emplace();
    return *pushed_;
  }
  std::string_view source_;
  const Level* top_ = nullptr;
  std::optional<std::deque<Level>> pushed_;  // made at the first push
};

// "cannot decode <kind> into field "<path>" of type <type>".
Error TypeError(const Scalar& v, std::string_view type, const DecodeContext& ctx);
Error TypeError(const Value& v, std::string_view type, const DecodeContext& ctx);
// Wraps a codec's own failure with the field path.
Error FieldError(const Error& cause, const DecodeContext& ctx);
// A number written as an optional "-" and decimal digits only, in int64 range.
std::optional<int64_t> StrictInteger(const Scalar& v);
std::optional<int64_t> StrictInteger(const Value& v);
// Key equality ignoring ASCII case.
bool FoldEqual(std::string_view a, std::string_view b);
// The unqualified demangled name of a type ("Workspace").
std::string ShortTypeName(const char* mangled);
// Takes the next value and fails with TypeError for it.
Error Mismatch(Reader& r, std::string_view type, const DecodeContext& ctx);

template <class T>
struct Codec;  // specialised per kind below and by custom kinds

// ---- field descriptions ---------------------------------------------------

template <class C, class M>
struct FieldDesc {
  using Class = C;
  using Member = M;

  std::string_view name;
  std::string_view key;
  M C::*member = nullptr;
  bool omit_empty = false;
  bool embedded = false;
  bool no_json = false;
  bool secret = false;
  bool has_table = false;
  std::string_view table;

  constexpr FieldDesc OmitEmpty() const {
    FieldDesc f = *this;
    f.omit_empty = true;
    return f;
  }
  constexpr FieldDesc Table(std::string_view annotation) const {
    FieldDesc f = *this;
    f.has_table = true;
    f.table = annotation;
    return f;
  }
  constexpr FieldDesc NoJSON() const {
    FieldDesc f = *this;
    f.no_json = true;
    return f;
  }
  constexpr FieldDesc Secret() const {
    FieldDesc f = *this;
    f.secret = true;
    return f;
  }

  constexpr bool hidden() const { return has_table && table == "-"; }
  constexpr bool flatten() const { return has_table && table == "_"; }
  constexpr std::string_view header() const { return has_table ? table : name; }
};

template <class C, class M>
constexpr FieldDesc<C, M> Field(std::string_view name, std::string_view key, M C::*member) {
  FieldDesc<C, M> f{};
  f.name = name;
  f.key = key;
  f.member = member;
  return f;
}

template <class C, class M>
constexpr FieldDesc<C, M> Embed(std::string_view name, M C::*member) {
  FieldDesc<C, M> f{};
  f.name = name;
  f.member = member;
  f.embedded = true;
  return f;
}

template <class... F>
constexpr std::tuple<F...> Fields(F... fields) {
  return std::tuple<F...>(fields...);
}

template <class T>
concept Record = requires {
  T::Describe();
};

template <class T>
requires Record<T>
inline constexpr auto kDescription = T::Describe();

// Calls fn(field) for each field description of T, in order.
template <Record T, class Fn>
void ForEachField(Fn&& fn) {
  std::apply([&](const auto&... f) { (fn(f), ...); }, kDescription<T>);
}

namespace internal {
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// An optional record, which may be embedded.
template <class M>
concept OptionalRecord = IsOptional<M>::value && Record<typename M::value_type>;
}  // namespace internal

template <class T>
std::string_view CodecName() {
  if constexpr (requires { Codec<T>::Name(); }) {
    return Codec<T>::Name();
  } else {
    static const std::string name = ShortTypeName(typeid(T).name());
    return name;
  }
}

template <class M>
bool IsEmpty(const M& m) {
  if constexpr (requires { Codec<M>::Empty(m); }) {
    return Codec<M>::Empty(m);
  } else {
    return false;
  }
}

// ---- decoding dispatch ----------------------------------------------------

namespace internal {

// Builds the next value as a tree for a codec that reads one; its spans and
// the context's source are the value's own text meanwhile.
template <class Fn>
Error DecodeThroughTree(Reader& r, DecodeContext& ctx, Fn&& read) {
  Kind kind;
  if (Error err = r.Peek(kind); !err.ok()) return err;
  size_t origin = r.Offset();
  r.BeginCapture();
  Value v;
  Error err = ReadTree(r, v, origin);
  std::string_view text = r.EndCapture();
  if (!err.ok()) return err;
  std::string_view saved = ctx.SetSource(text);
  err = read(v);
  ctx.SetSource(saved);
  return err;
}

// Takes the next value of r into out with T's codec.
template <class T>
Error DecodeNext(Reader& r, T& out, DecodeContext& ctx) {
  if constexpr (requires { Codec<T>::Decode(r, out, ctx); }) {
    return Codec<T>::Decode(r, out, ctx);
  } else if constexpr (requires(const Scalar& s) { Codec<T>::Read(s, out, ctx); }) {
    Scalar s;
    if (Error err = r.ReadScalar(s); !err.ok()) return err;
    return Codec<T>::Read(s, out, ctx);
  } else {
    return DecodeThroughTree(r, ctx, [&](const Value& v) { return Codec<T>::Read(v, out, ctx); });
  }
}

// Ends the decode of a top-level value that gave err: a value that did not
// fit is passed over, only blanks may follow a whole text, and a fault of the
// text or of the stream is what is returned.
inline Error EndTop(Reader& r, Error err) {
  if (!r.failed() && !err.ok()) (void)r.SkipRest();
  if (!r.failed()) (void)r.Finish();
  return r.failed() ? r.error() : err;
}

// Decodes r's top-level value into out. A fault in the text, or a failed
// read, leaves out untouched; a value that does not fit (a codec's error)
// keeps what was read before it, as long as the rest of the text is sound.
template <class T>
Error DecodeTop(Reader& r, T& out) {
  T next(out);
  DecodeContext ctx;
  Error err = EndTop(r, DecodeNext(r, next, ctx));
  if (r.failed()) return err;
  out = std::move(next);
  return err;
}

}  // namespace internal

// ---- built-in kinds -------------------------------------------------------

template <>
struct Codec<std::string> {
  static std::string_view Name() { return "string"; }
  static void Write(Writer& w, const std::string& v) { w.String(v); }
  static bool Empty(const std::string& v) { return v.empty(); }
  static Error Read(const Scalar& v, std::string& out, DecodeContext& ctx) {
    if (v.kind == Kind::kNull) return {};
    if (v.kind != Kind::kString) return TypeError(v, Name(), ctx);
    out.assign(v.text);
    return {};
  }
  static Error Read(const Value& v, std::string& out, DecodeContext& ctx) {
    return Read(Scalar::Of(v), out, ctx);
  }
};

template <>
struct Codec<bool> {
  static std::string_view Name() { return "bool"; }
  static void Write(Writer& w, bool v) { w.Bool(v); }
  static bool Empty(bool v) { return !v; }
  static Error Read(const Scalar& v, bool& out, DecodeContext& ctx) {
    if (v.kind == Kind::kNull) return {};
    if (v.kind != Kind::kBool) return TypeError(v, Name(), ctx);
    out = v.boolean;
    return {};
  }
  static Error Read(const Value& v, bool& out, DecodeContext& ctx) {
    return Read(Scalar::Of(v), out, ctx);
  }
};

template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> &&
         !std::is_same_v<T, char>) struct Codec<T> {
  static std::string_view Name() {
    static const std::string name =
        std::string(std::is_signed_v<T> ? "int" : "uint") + std::to_string(sizeof(T) * 8);
    return name;
  }
  static void Write(Writer& w, T v) {
    if constexpr (std::is_signed_v<T>) {
      w.Int(v);
    } else {
      w.Uint(v);
    }
  }
  static bool Empty(T v) { return v == 0; }
  static Error Read(const Scalar& v, T& out, DecodeContext& ctx) {
    if (v.kind == Kind::kNull) return {};
    if (v.kind != Kind::kNumber) return TypeError(v, Name(), ctx);
    std::string_view s = v.text;
    T parsed{};
    auto res = std::from_chars(s.data(), s.data() + s.size(), parsed);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return TypeError(v, Name(), ctx);
    out = parsed;
    return {};
  }
  static Error Read(const Value& v, T& out, DecodeContext& ctx) {
    return Read(Scalar::Of(v), out, ctx);
  }
};

namespace internal {
// Parses a JSON number into F; false when out of F's range.
bool ParseFloat(std::string_view text, float& out);
bool ParseFloat(std::string_view text, double& out);
}  // namespace internal

template <class F>
requires(std::is_same_v<F, float> || std::is_same_v<F, double>) struct Codec<F> {
  static std::string_view Name() { return sizeof(F) == 4 ? "float32" : "float64"; }
  static void Write(Writer& w, F v) {
    if constexpr (sizeof(F) == 4) {
      w.Float32(v);
    } else {
      w.Float64(v);
    }
  }
  static bool Empty(F v) { return v == 0; }
  static Error Read(const Scalar& v, F& out, DecodeContext& ctx) {
    if (v.kind == Kind::kNull) return {};
    if (v.kind != Kind::kNumber) return TypeError(v, Name(), ctx);
    F parsed;
    if (!internal::ParseFloat(v.text, parsed)) return TypeError(v, Name(), ctx);
    out = parsed;
    return {};
  }
  static Error Read(const Value& v, F& out, DecodeContext& ctx) {
    return Read(Scalar::Of(v), out, ctx);
  }
};

template <>
struct Codec<time::Time> {
  static std::string_view Name() { return "time"; }
  static void Write(Writer& w, const time::Time& t);
  static Error Read(const Scalar& v, time::Time& out, DecodeContext& ctx);
  static Error Read(const Value& v, time::Time& out, DecodeContext& ctx) {
    return Read(Scalar::Of(v), out, ctx);
  }
};

template <>
struct Codec<RawMessage> {
  static std::string_view Name() { return "raw JSON"; }
  static void Write(Writer& w, const RawMessage& r) { w.Raw(r.text); }
  static bool Empty(const RawMessage& r) { return r.empty(); }
  static Error Decode(Reader& r, RawMessage& out, DecodeContext& ctx);
};

template <>
struct Codec<Value> {
  static std::string_view Name() { return "value"; }
  static void Write(Writer& w, const Value& v) { w.Write(v); }
  static bool Empty(const Value& v) { return v.is_null(); }
  static Error Decode(Reader& r, Value& out, DecodeContext&) { return ReadTree(r, out); }
};

template <class T>
struct Codec<std::optional<T>> {
  static std::string_view Name() { return CodecName<T>(); }
  static void Write(Writer& w, const std::optional<T>& v) {
    if (v) {
      Codec<T>::Write(w, *v);
    } else {
      w.Null();
    }
  }
  static bool Empty(const std::optional<T>& v) { return !v.has_value(); }
  static Error Decode(Reader& r, std::optional<T>& out, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) {
      out.reset();
      return r.ReadNull();
    }
    if (!out) out.emplace();
    return internal::DecodeNext(r, *out, ctx);
  }
};

namespace internal {
// Decodes an array's items onto the end of out.
template <class Vec>
Error DecodeItems(Reader& r, Vec& out, DecodeContext& ctx) {
  if (Error err = r.BeginArray(); !err.ok()) return err;
  DecodeContext::Level level(ctx);
  for (size_t i = 0;; ++i) {
    bool more;
    if (Error err = r.NextItem(more); !err.ok()) return err;
    if (!more) return {};
    auto& item = out.emplace_back();
    level.Index(i);
    if (Error err = DecodeNext(r, item, ctx); !err.ok()) return err;
  }
}

// Decodes an array into out, which it replaces.
template <class Vec>
Error DecodeArray(Reader& r, Vec& out, DecodeContext& ctx) {
  out.clear();
  return DecodeItems(r, out, ctx);
}

template <class Vec>
void WriteArray(Writer& w, const Vec& v) {
  w.BeginArray();
  for (const auto& item : v) Codec<typename Vec::value_type>::Write(w, item);
  w.EndArray();
}
}  // namespace internal

template <class T>
struct Codec<std::vector<T>> {
  static std::string_view Name() { return "list"; }
  static void Write(Writer& w, const std::vector<T>& v) { internal::WriteArray(w, v); }
  static bool Empty(const std::vector<T>& v) { return v.empty(); }
  static Error Decode(Reader& r, std::vector<T>& out, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) {
      out.clear();
      return r.ReadNull();
    }
    if (kind != Kind::kArray) return Mismatch(r, "list", ctx);
    return internal::DecodeArray(r, out, ctx);
  }
};

template <class T>
struct Codec<List<T>> {
  static std::string_view Name() { return "list"; }
  static void Write(Writer& w, const List<T>& v) {
    if (v.is_null()) {
      w.Null();
    } else {
      internal::WriteArray(w, v);
    }
  }
  static bool Empty(const List<T>& v) { return v.empty(); }
  static Error Decode(Reader& r, List<T>& out, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) {
      out.set_null();
      return r.ReadNull();
    }
    if (kind != Kind::kArray) return Mismatch(r, "list", ctx);
    Error err = internal::DecodeArray(r, out, ctx);
    if (err.ok()) out.mark_set();
    return err;
  }
};

template <class T>
struct Codec<std::map<std::string, T>> {
  static std::string_view Name() { return "map"; }
  static void Write(Writer& w, const std::map<std::string, T>& m) {
    w.BeginObject();
    for (const auto& [k, v] : m) {
      w.Key(k);
      Codec<T>::Write(w, v);
    }
    w.EndObject();
  }
  static bool Empty(const std::map<std::string, T>& m) { return m.empty(); }
  static Error Decode(Reader& r, std::map<std::string, T>& out, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) {
      out.clear();
      return r.ReadNull();
    }
    if (kind != Kind::kObject) return Mismatch(r, Name(), ctx);
    if (Error err = r.BeginObject(); !err.ok()) return err;
    DecodeContext::Level level(ctx);
    for (;;) {
      bool more;
      std::string_view key_view;
      if (Error err = r.NextMember(more, key_view); !err.ok()) return err;
      if (!more) return {};
      std::string key(key_view);
      T item{};
      level.Key(key);
      if (Error err = internal::DecodeNext(r, item, ctx); !err.ok()) return err;
      out[std::move(key)] = std::move(item);
    }
  }
};

// ---- records --------------------------------------------------------------

template <Record T>
struct Codec<T> {
  static std::string_view Name() {
    static const std::string name = ShortTypeName(typeid(T).name());
    return name;
  }

  static void Write(Writer& w, const T& v) {
    w.BeginObject();
    WriteFields(w, v);
    w.EndObject();
  }

  static void WriteFields(Writer& w, const T& v) {
    ForEachField<T>([&](const auto& f) {
      using M = typename std::decay_t<decltype(f)>::Member;
      if (f.no_json) return;
      const M& m = v.*(f.member);
      if (f.embedded) {
        if constexpr (internal::OptionalRecord<M>) {
          if (m) Codec<typename M::value_type>::WriteFields(w, *m);
        } else if constexpr (Record<M>) {
          Codec<M>::WriteFields(w, m);
        }
        return;
      }
      if (f.omit_empty && IsEmpty(m)) return;
      w.Key(f.key);
      Codec<M>::Write(w, m);
    });
  }

  static Error Decode(Reader& r, T& out, DecodeContext& ctx) {
    Kind kind;
    if (Error err = r.Peek(kind); !err.ok()) return err;
    if (kind == Kind::kNull) return r.ReadNull();
    if (kind != Kind::kObject) return Mismatch(r, Name(), ctx);
    if (Error err = r.BeginObject(); !err.ok()) return err;
    DecodeContext::Level level(ctx);
    size_t hint = 0;
    for (;;) {
      bool more;
      std::string_view key;
      if constexpr (kKeyTable.plain) {
        // Members mostly come in the fields' order: the field after the one
        // last taken is tried first, and the search starts there.
        std::string_view expect = hint < kFieldCount && kKeyTable.matchable[hint]
                                      ? kKeyTable.keys[hint]
                                      : std::string_view();
        if (Error err = r.NextMember(more, key, expect); !err.ok()) return err;
        if (!more) return {};
        size_t i = expect.data() != nullptr && key.data() == expect.data()
                       ? hint
                       : kKeyTable.Find(key, hint);
        if (i < kFieldCount) {
          hint = i + 1;
          level.Key(kKeyTable.keys[i]);
          if (Error err = kFieldDecoders[i](r, out, ctx); !err.ok()) return err;
          continue;
        }
      } else {
        if (Error err = r.NextMember(more, key); !err.ok()) return err;
        if (!more) return {};
      }
      bool found = false;
      Error err;
      if constexpr (!kKeyTable.plain) DecodeKey(r, out, key, level, ctx, true, found, err);
      if (!found) DecodeKey(r, out, key, level, ctx, false, found, err);
      if (!found) err = r.Skip();
      if (!err.ok()) return err;
    }
  }

  static constexpr size_t kFieldCount =
      std::tuple_size_v<std::remove_cvref_t<decltype(kDescription<T>)>>;

  // The keys of the fields, for a lookup by exact key alone: plain when no
  // field is embedded (whose keys would be looked at in their turn) and no
  // two fields share a key, so the one exact match is the first in order.
  struct KeyTable {
    std::array<std::string_view, kFieldCount> keys{};
    std::array<bool, kFieldCount> takes{};  // not hidden from JSON
    // Taken and written with plain bytes only, so the reader may match the
    // key in place.
    std::array<bool, kFieldCount> matchable{};
    bool plain = true;

    // The field whose key is key, searched from start on; kFieldCount when none.
    constexpr size_t Find(std::string_view key, size_t start) const {
      for (size_t n = 0; n < kFieldCount; ++n) {
        size_t i = start + n < kFieldCount ? start + n : start + n - kFieldCount;
        if (takes[i] && keys[i] == key) return i;
      }
      return kFieldCount;
    }
  };
  static constexpr KeyTable kKeyTable = [] {
    KeyTable t;
    size_t i = 0;
    std::apply(
        [&](const auto&... f) {
          ((t.keys[i] = f.key, t.takes[i] = !f.no_json, t.plain = t.plain && !f.embedded, ++i),
           ...);
        },
        kDescription<T>);
    for (size_t a = 0; a < kFieldCount; ++a)
      for (size_t b = a + 1; b < kFieldCount; ++b)
        if (t.takes[a] && t.takes[b] && t.keys[a] == t.keys[b]) t.plain = false;
    for (size_t a = 0; a < kFieldCount; ++a) {
      bool bytes = t.takes[a];
      for (char c : t.keys[a]) bytes = bytes && c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
      t.matchable[a] = bytes;
    }
    return t;
  }();

  // Field I's value into its member (not embedded).
  template <size_t I>
  static Error DecodeField(Reader& r, T& out, DecodeContext& ctx) {
    return internal::DecodeNext(r, out.*(std::get<I>(kDescription<T>).member), ctx);
  }
  // One call through a table: a chain of comparisons, each with its field's
  // decoding inlined, measured slower.
  using FieldDecoder = Error (*)(Reader&, T&, DecodeContext&);
  template <size_t... I>
  static constexpr std::array<FieldDecoder, kFieldCount> FieldDecoders(std::index_sequence<I...>) {
    return {&DecodeField<I>...};
  }
  static constexpr std::array<FieldDecoder, kFieldCount> kFieldDecoders =
      FieldDecoders(std::make_index_sequence<kFieldCount>());

  // Whether key names a field of T (or of its embedded records).
  static bool HasKey(std::string_view key, bool exact) {
    bool found = false;
    ForEachField<T>([&](const auto& f) {
      using M = typename std::decay_t<decltype(f)>::Member;
      if (found || f.no_json) return;
      if (f.embedded) {
        if constexpr (internal::OptionalRecord<M>) {
          found = Codec<typename M::value_type>::HasKey(key, exact);
        } else if constexpr (Record<M>) {
          found = Codec<M>::HasKey(key, exact);
        }
        return;
      }
      found = exact ? f.key == key : FoldEqual(f.key, key);
    });
    return found;
  }

  // Takes the member's value into the field that key names, if any. The key
  // is only looked at until the value is read.
  static void DecodeKey(Reader& r, T& out, std::string_view key, DecodeContext::Level& level,
                        DecodeContext& ctx, bool exact, bool& found, Error& err) {
    ForEachField<T>([&](const auto& f) {
      using M = typename std::decay_t<decltype(f)>::Member;
      if (found || f.no_json) return;
      M& m = out.*(f.member);
      if (f.embedded) {
        if constexpr (internal::OptionalRecord<M>) {
          using R = typename M::value_type;
          if (Codec<R>::HasKey(key, exact)) {
            if (!m) m.emplace();
            Codec<R>::DecodeKey(r, *m, key, level, ctx, exact, found, err);
          }
        } else if constexpr (Record<M>) {
          Codec<M>::DecodeKey(r, m, key, level, ctx, exact, found, err);
        }
        return;
      }
      if (exact ? f.key == key : FoldEqual(f.key, key)) {
        found = true;
        level.Key(f.key);
        err = internal::DecodeNext(r, m, ctx);
      }
    });
  }
};

// ---- entry points ---------------------------------------------------------

// Compact JSON of v.
template <class T>
Result<std::string> Marshal(const T& v, WriteOptions opts = {}) {
  Writer w(opts);
  Codec<T>::Write(w, v);
  return w.Take();
}

// JSON of v indented with one tab per level.
template <class T>
Result<std::string> MarshalIndent(const T& v) {
  auto text = Marshal(v);
  if (!text.ok()) return text;
  return Indent(*text);
}

// Decodes exactly one JSON value into out (members not in the text keep their
// values). A syntax error leaves out untouched.
template <class T>
Error Unmarshal(std::string_view text, T& out) {
  Reader r(text, Reader::Mode::kWhole);
  return internal::DecodeTop(r, out);
}

// Decodes the first JSON value of text into out and returns the number of
// bytes it took; what follows is left unread.
template <class T>
Result<size_t> DecodeFirst(std::string_view text, T& out) {
  Reader r(text, Reader::Mode::kFirst);
  if (Error err = internal::DecodeTop(r, out); !err.ok()) return err;
  return r.Offset();
}

// Decodes a Value tree, through its compact text (so raw fields hold that).
template <class T>
Error FromValue(const Value& v, T& out) {
  Writer w;
  w.Write(v);
  auto text = w.Take();
  if (!text.ok()) return text.error();
  return Unmarshal(*text, out);
}

}  // namespace jovix::platform::json
