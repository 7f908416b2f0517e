// FieldValue: the value of a log field, of any loggable type, kept with the
// rules that write it as JSON. The rules, first match wins: a type's own
// MarshalJSON(); an error as the list of its wrapping steps; a pointer or
// optional followed; a described record (Describe()) as its JSON; a String()
// text; a duration or complex number as its text; a list or array element by
// element (an unset json::List is null); else the plain JSON form (numbers,
// booleans, texts, maps). A value that cannot be written becomes a map of
// "error", "type" and "value" instead; a type with no form does not compile.
#pragma once

#include <algorithm>
#include <chrono>
#include <complex>
#include <concepts>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/format.h"
#include "platform/json/record.h"
#include "platform/text/duration.h"
#include "platform/text/float.h"
#include "platform/time/time.h"
#include "slog/error_detail.h"
#include "slog/internal/json_text.h"

namespace jovix::slog {
namespace internal {

using platform::errors::Error;

std::string TypeName(const std::type_info& t);
// An error field: each wrapping step with its function and location, then the
// error it ends with as its text.
void AppendErrorJSON(std::string& out, const Error& err);
// The stand-in for a value that failed to encode.
void AppendErrorMap(std::string& out, const Error& failure, const std::string& type,
                    const std::string& detail);

template <class T>
inline constexpr bool kAlwaysFalse = false;

template <class T>
concept OwnJSON = requires(const T& v) {
  v.MarshalJSON();
};
template <class T>
concept HasString = requires(const T& v) {
  { v.String() } -> std::convertible_to<std::string>;
};
template <class T>
concept TextLike = std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
template <class T>
concept CText = std::is_same_v<T, const char*> || std::is_same_v<T, char*>;
template <class T>
struct IsDuration : std::false_type {};
template <class R, class P>
struct IsDuration<std::chrono::duration<R, P>> : std::true_type {};
template <class T>
struct IsComplex : std::false_type {};
template <class F>
struct IsComplex<std::complex<F>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
concept PointerLike = std::is_pointer_v<T> || IsOptional<T>::value || requires(const T& v) {
  typename T::element_type;
  {static_cast<bool>(v)};
  *v;
};
template <class T>
concept MapLike = std::ranges::range<T> && requires {
  typename T::key_type;
  typename T::mapped_type;
};
template <class T>
concept ListLike = std::ranges::range<T> && !MapLike<T> && !TextLike<T>;

// A list that can tell "never set" from empty (json::List) is null while unset.
template <class T>
bool IsNullList(const T& v) {
  if constexpr (requires { v.is_null(); }) {
    return v.is_null();
  } else {
    return false;
  }
}

template <class T>
Error CallOwnJSON(std::string& out, const T& v) {
  auto r = v.MarshalJSON();
  if constexpr (requires {
                  r.ok();
                  r.error();
                  *r;
                }) {
    if (!r.ok()) {
      return platform::errors::Wrap(r.error(), "json: error calling MarshalJSON for type " +
                                                   TypeName(typeid(T)));
    }
    return AppendCompactJSON(out, std::string_view(*r));
  } else {
    return AppendCompactJSON(out, std::string_view(r));
  }
}

// Whether a described record has a field that is written under a JSON key.
template <class T>
bool HasJSONKey() {
  bool any = false;
  platform::json::ForEachField<T>(
      [&](const auto& f) { any = any || (!f.no_json && (f.embedded || !f.key.empty())); });
  return any;
}

template <class T>
Error MarshalWithCodec(std::string& out, const T& v) {
  auto r = platform::json::Marshal(v);
  if (!r.ok()) return r.error();
  out += *r;
  return {};
}

// The detailed text form ("%+v").
template <class T>
std::string Detail(const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return platform::text::FormatFloat(
        static_cast<std::conditional_t<std::is_same_v<T, float>, float, double>>(v), 'g');
  } else if constexpr (TextLike<T>) {
    return std::string(v);
  } else if constexpr (CText<T>) {
    return v ? std::string(v) : "<nil>";
  } else if constexpr (std::is_same_v<T, Error>) {
    return v ? ErrorDetail(v) : "<nil>";
  } else if constexpr (PointerLike<T>) {
    if (!v) return "<nil>";
    return Detail(*v);
  } else if constexpr (platform::json::Record<T>) {
    return platform::json::FormatDetailed(v);
  } else if constexpr (HasString<T>) {
    return std::string(v.String());
  } else if constexpr (OwnJSON<T>) {
    std::string out;
    if (!CallOwnJSON(out, v).ok()) return "?";
    return out;
  } else if constexpr (IsDuration<T>::value) {
    return platform::text::DurationString(
        std::chrono::duration_cast<std::chrono::nanoseconds>(v).count());
  } else if constexpr (IsComplex<T>::value) {
    std::string im = Detail(v.imag());
    if (im[0] != '-' && im[0] != '+') im = "+" + im;
    return "(" + Detail(v.real()) + im + "i)";
  } else if constexpr (MapLike<T>) {
    std::string out = "map[";
    bool first = true;
    for (const auto& [k, e] : v) {
      if (!first) out += ' ';
      first = false;
      out += Detail(k) + ":" + Detail(e);
    }
    return out + "]";
  } else if constexpr (ListLike<T>) {
    std::string out = "[";
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ' ';
      first = false;
      out += Detail(static_cast<const std::ranges::range_value_t<T>&>(e));
    }
    return out + "]";
  } else if constexpr (requires(platform::json::Writer & w) {
                         platform::json::Codec<T>::Write(w, v);
                       }) {
    return platform::json::FormatValue(v);
  } else {
    static_assert(kAlwaysFalse<T>, "give the type a String() or MarshalJSON() member to log it");
  }
}

template <class K>
Error AppendKey(std::string& out, const K& k) {
  if constexpr (TextLike<K>) {
    AppendJSONString(out, k);
  } else if constexpr (std::is_integral_v<K> && !std::is_same_v<K, bool>) {
    AppendJSONString(out, std::to_string(k));
  } else if constexpr (HasString<K>) {
    AppendJSONString(out, k.String());
  } else {
    return platform::errors::New("json: unsupported type: " + TypeName(typeid(K)),
                                 std::source_location{});
  }
  return {};
}

// The plain JSON form; fails on values it cannot write.
template <class T>
Error Plain(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, platform::time::Time>) {
    AppendJSONString(out, v.FormatRFC3339());
  } else if constexpr (OwnJSON<T>) {
    return CallOwnJSON(out, v);
  } else if constexpr (CText<T>) {
    if (!v) {
      out += "null";
    } else {
      AppendJSONString(out, v);
    }
  } else if constexpr (std::is_same_v<T, Error>) {
    if (!v) {
      out += "null";
    } else {
      AppendJSONString(out, v.text());
    }
  } else if constexpr (PointerLike<T>) {
    if (!v) {
      out += "null";
      return {};
    }
    return Plain(out, *v);
  } else if constexpr (platform::json::Record<T>) {
    return MarshalWithCodec(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(v);
  } else if constexpr (std::is_same_v<T, float>) {
    return AppendJSONFloat(out, v);
  } else if constexpr (std::is_floating_point_v<T>) {
    return AppendJSONFloat(out, static_cast<double>(v));
  } else if constexpr (TextLike<T>) {
    AppendJSONString(out, v);
  } else if constexpr (IsDuration<T>::value) {
    out += std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(v).count());
  } else if constexpr (MapLike<T>) {
    // Keys in byte order, as sorted text.
    std::vector<std::pair<std::string, std::string>> members;
    for (const auto& [k, e] : v) {
      std::string key, val;
      if (Error err = AppendKey(key, k); !err.ok()) return err;
      if (Error err = Plain(val, e); !err.ok()) return err;
      members.emplace_back(std::move(key), std::move(val));
    }
    std::sort(members.begin(), members.end());
    out += '{';
    for (size_t i = 0; i < members.size(); ++i) {
      if (i) out += ',';
      out += members[i].first;
      out += ':';
      out += members[i].second;
    }
    out += '}';
  } else if constexpr (ListLike<T>) {
    if (IsNullList(v)) {
      out += "null";
      return {};
    }
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      if (Error err = Plain(out, static_cast<const std::ranges::range_value_t<T>&>(e)); !err.ok())
        return err;
    }
    out += ']';
  } else if constexpr (requires(platform::json::Writer & w) {
                         platform::json::Codec<T>::Write(w, v);
                       }) {
    return MarshalWithCodec(out, v);
  } else if constexpr (HasString<T>) {
    AppendJSONString(out, v.String());
  } else if constexpr (IsComplex<T>::value) {
    return platform::errors::New("json: unsupported type: " + TypeName(typeid(T)),
                                 std::source_location{});
  } else {
    static_assert(kAlwaysFalse<T>, "give the type a String() or MarshalJSON() member to log it");
  }
  return {};
}

template <class T>
void AppendPlainOrErrorMap(std::string& out, const T& v) {
  std::string tmp;
  if (Error err = Plain(tmp, v); !err.ok()) {
    AppendErrorMap(out, err, TypeName(typeid(T)), Detail(v));
    return;
  }
  out += tmp;
}

// The field rules, first match wins (a time writes itself as RFC 3339).
template <class T>
void Encode(std::string& out, const T& v) {
  if constexpr (OwnJSON<T> || std::is_same_v<T, platform::time::Time>) {
    AppendPlainOrErrorMap(out, v);
  } else if constexpr (std::is_same_v<T, Error>) {
    AppendErrorJSON(out, v);
  } else if constexpr (CText<T>) {
    AppendPlainOrErrorMap(out, v);
  } else if constexpr (PointerLike<T>) {
    if (!v) {
      out += "null";
    } else {
      Encode(out, *v);
    }
  } else if constexpr (platform::json::Record<T>) {
    if (HasJSONKey<T>()) {
      AppendPlainOrErrorMap(out, v);
    } else if constexpr (HasString<T>) {
      AppendJSONString(out, v.String());
    } else {
      AppendJSONString(out, Detail(v));
    }
  } else if constexpr (HasString<T>) {
    AppendJSONString(out, v.String());
  } else if constexpr (IsDuration<T>::value) {
    AppendJSONString(out, Detail(v));
  } else if constexpr (IsComplex<T>::value) {
    AppendJSONString(out, Detail(v));
  } else if constexpr (ListLike<T>) {
    if (IsNullList(v)) {
      out += "null";
      return;
    }
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      out += '\n';
      Encode(out, static_cast<const std::ranges::range_value_t<T>&>(e));
    }
    out += ']';
  } else {
    AppendPlainOrErrorMap(out, v);
  }
}

}  // namespace internal

class FieldValue {
 public:
  // The null value.
  FieldValue() = default;

  template <class T>
  requires(!std::is_same_v<std::decay_t<T>, FieldValue>)
      FieldValue(T&& v) {  // NOLINT: implicit by design
    using D = std::decay_t<T>;
    if constexpr (std::is_array_v<std::remove_reference_t<T>>) {
      p_ = std::make_shared<const Model<std::string>>(std::string(v));
    } else if constexpr (std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
      if (v) p_ = std::make_shared<const Model<std::string>>(std::string(v));
    } else if constexpr (std::is_convertible_v<D, std::string_view> &&
                         !std::is_same_v<D, std::string>) {
      p_ = std::make_shared<const Model<std::string>>(std::string(std::string_view(v)));
    } else {
      p_ = std::make_shared<const Model<D>>(std::forward<T>(v));
    }
  }

  // Appends the JSON form; never fails (a bad value becomes the error map).
  void AppendJSON(std::string& out) const;
  // For a text or an error value, the text a reader sees (an error's
  // detailed form); none for other values.
  std::optional<std::string> Text() const;

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual void Encode(std::string& out) const = 0;
    virtual std::string TypeName() const = 0;
    virtual std::optional<std::string> Text() const = 0;
  };

  template <class T>
  struct Model final : Concept {
    template <class U>
    explicit Model(U&& u) : v(std::forward<U>(u)) {}
    void Encode(std::string& out) const override { internal::Encode(out, v); }
    std::string TypeName() const override { return internal::TypeName(typeid(T)); }
    std::optional<std::string> Text() const override {
      if constexpr (std::is_same_v<T, std::string>) {
        return v;
      } else if constexpr (std::is_same_v<T, platform::errors::Error>) {
        if (!v.ok()) return ErrorDetail(v);
        return std::nullopt;
      } else {
        return std::nullopt;
      }
    }
    T v;
  };

  std::shared_ptr<const Concept> p_;
};

}  // namespace jovix::slog
