// The default text forms of values and described records: FormatValue is %v
// (texts unchanged, shortest floats, times in their text form, a value's own
// String() where it has one, "<nil>" for an absent reference, lists as
// [a b], records as {a b}); FormatDetailed is %+v (records as {Name:a Other:b},
// a set secret field as ********).
#pragma once

#include <concepts>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/json/record.h"
#include "platform/text/float.h"

namespace jovix::platform::json {

template <class T>
concept HasString = requires(const T& v) {
  { v.String() } -> std::convertible_to<std::string>;
};

template <class T>
void AppendText(std::string& out, const T& v, bool detailed);

namespace internal {
template <class T>
struct IsSequence : std::false_type {};
template <class T>
struct IsSequence<std::vector<T>> : std::true_type {};
template <class T>
struct IsSequence<List<T>> : std::true_type {};
template <class T>
struct IsStringMap : std::false_type {};
template <class T>
struct IsStringMap<std::map<std::string, T>> : std::true_type {};

template <class T>
void AppendRecordText(std::string& out, const T& v, bool detailed) {
  out += '{';
  bool first = true;
  ForEachField<T>([&](const auto& f) {
    if (!first) out += ' ';
    first = false;
    if (detailed) {
      out += f.name;
      out += ':';
    }
    // A secret's text form may reach logs and error texts: no part of a set
    // value, not even its length, is shown.
    if (detailed && f.secret && !IsEmpty(v.*(f.member))) {
      out += "********";
      return;
    }
    AppendText(out, v.*(f.member), detailed);
  });
  out += '}';
}
}  // namespace internal

template <class T>
void AppendText(std::string& out, const T& v, bool detailed) {
  if constexpr (HasString<T>) {
    out += v.String();
  } else if constexpr (std::is_same_v<T, std::string>) {
    out += v;
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    out += text::FormatFloat(v);
  } else if constexpr (std::is_integral_v<T>) {
    out += std::to_string(v);
  } else if constexpr (internal::IsOptional<T>::value) {
    if (v) {
      AppendText(out, *v, detailed);
    } else {
      out += "<nil>";
    }
  } else if constexpr (std::is_pointer_v<T>) {
    if (v) {
      AppendText(out, *v, detailed);
    } else {
      out += "<nil>";
    }
  } else if constexpr (internal::IsSequence<T>::value) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ' ';
      AppendText(out, v[i], detailed);
    }
    out += ']';
  } else if constexpr (internal::IsStringMap<T>::value) {
    out += "map[";
    bool first = true;
    for (const auto& [k, item] : v) {
      if (!first) out += ' ';
      first = false;
      out += k;
      out += ':';
      AppendText(out, item, detailed);
    }
    out += ']';
  } else if constexpr (std::is_same_v<T, RawMessage>) {
    // Raw JSON shows as its bytes, like any byte list.
    out += '[';
    for (size_t i = 0; i < v.text.size(); ++i) {
      if (i > 0) out += ' ';
      out += std::to_string(static_cast<unsigned char>(v.text[i]));
    }
    out += ']';
  } else if constexpr (Record<T>) {
    internal::AppendRecordText(out, v, detailed);
  } else {
    // A custom kind without a text form shows as its JSON.
    auto j = Marshal(v);
    out += j.ok() ? *j : std::string("<invalid>");
  }
}

template <class T>
std::string FormatValue(const T& v) {
  std::string out;
  AppendText(out, v, false);
  return out;
}

template <class T>
std::string FormatDetailed(const T& v) {
  std::string out;
  AppendText(out, v, true);
  return out;
}

}  // namespace jovix::platform::json
