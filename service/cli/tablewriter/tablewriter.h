// The table writer of the list commands: one header row from a record type's
// field descriptions and one row per record, every cell ended by a tab and
// aligned by an elastic tab-stop writer (padding 4). Field annotations: "-"
// hides the field, "_" inserts the columns of the field's record, any other
// text heads the column; without one the field's own name does. Values come
// from the deployment, so their control characters are shown escaped, and
// columns are as wide as the escaped text.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>

#include "platform/errors/errors.h"
#include "platform/json/format.h"
#include "platform/json/record.h"
#include "platform/text/control.h"
#include "service/cli/tablewriter/tabwriter.h"

namespace jovix::tablewriter {

namespace internal {
template <class T>
struct Pointee {
  using type = T;
};
template <class T>
struct Pointee<T*> {
  using type = T;
};
template <class T>
struct Pointee<const T*> {
  using type = T;
};
template <class T>
struct Pointee<std::optional<T>> {
  using type = T;
};
template <class T>
struct Pointee<std::shared_ptr<T>> {
  using type = T;
};
template <class T>
using RecordOf = typename Pointee<std::remove_cvref_t<T>>::type;

template <class T>
void AppendNames(std::string& out) {
  platform::json::ForEachField<T>([&](const auto& f) {
    using M = typename std::decay_t<decltype(f)>::Member;
    if (f.hidden()) return;
    if (f.flatten()) {
      if constexpr (platform::json::Record<RecordOf<M>>) AppendNames<RecordOf<M>>(out);
      return;
    }
    out += f.header();
    out += '\t';
  });
}

template <class T>
void AppendValues(std::string& out, const T& v) {
  platform::json::ForEachField<T>([&](const auto& f) {
    using M = typename std::decay_t<decltype(f)>::Member;
    if (f.hidden()) return;
    const M& m = v.*(f.member);
    if (f.flatten()) {
      using R = RecordOf<M>;
      if constexpr (platform::json::Record<R>) {
        if constexpr (std::is_same_v<M, R>) {
          AppendValues(out, m);
        } else if (m) {
          AppendValues(out, *m);
        } else {
          AppendValues(out, R{});  // an absent flattened record shows empty values
        }
      }
      return;
    }
    if constexpr (std::is_same_v<M, std::string>) {
      platform::text::AppendEscapedControls(out, m);
    } else {
      std::string text;
      platform::json::AppendText(text, m, false);
      platform::text::AppendEscapedControls(out, text);
    }
    out += '\t';
  });
}

template <class P>
const RecordOf<P>& Deref(const P& p) {
  using R = RecordOf<P>;
  if constexpr (std::is_same_v<std::remove_cvref_t<P>, R>) {
    return p;
  } else {
    static const R kEmpty{};
    return p ? *p : kEmpty;
  }
}
}  // namespace internal

// The header cells of record type T, each followed by a tab.
template <class T>
std::string StructFieldNames() {
  std::string out;
  internal::AppendNames<internal::RecordOf<T>>(out);
  return out;
}

// The same, given a record or a reference to one.
template <class T>
std::string StructFieldNames(const T&) {
  return StructFieldNames<T>();
}

// One record's value cells, each followed by a tab.
template <class T>
std::string StructValues(const T& record) {
  std::string out;
  internal::AppendValues(out, internal::Deref(record));
  return out;
}

// Writes a header row and one row per record get(0) .. get(count-1); nothing
// at all when count is 0 or less. get may return a record, a pointer or an
// optional; an absent one writes empty cells.
template <class Get>
Error WriteTable(std::ostream& out, int count, Get&& get) {
  if (count <= 0) return {};
  TabWriter tw;
  std::string row;  // one buffer for every row
  for (int i = 0; i < count; ++i) {
    const auto& record = get(i);
    if (i == 0) tw.Write(StructFieldNames(record) + "\n");
    row.clear();
    internal::AppendValues(row, internal::Deref(record));
    row += '\n';
    tw.Write(row);
  }
  out << tw.Flush();
  out.flush();
  return {};
}

}  // namespace jovix::tablewriter
