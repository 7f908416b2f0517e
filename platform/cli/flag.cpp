/*
 * Turns flag text into typed values and back, and keeps the flags of a command. A FlagSet method
 * passes its variable to Define, which stores the default, wraps the variable in a BoundValue and
 * records the default's text. Later Flag::Set goes through BoundValue to the ParseInto overload
 * for the type, which writes the variable. FlagUsages builds the help listing from the recorded
 * texts and the type names, so the FormatValue and TypeName overloads have to agree with the
 * comparisons made there.
 */
#include "platform/cli/flag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/cli/internal/csv.h"
#include "platform/cli/internal/gotext.h"
#include "platform/text/float.h"

namespace jovix::platform::cli {
namespace {

// The wording copies Go's strconv errors, function name included, and the tests compare it
// exactly. Callers pass the text as the user typed it, with its sign and prefix.
Error Syntax(const char* fn, std::string_view text) {
  return errors::New(std::string("strconv.") + fn + ": parsing " + internal::Quote(text) +
                     ": invalid syntax");
}

Error Range(const char* fn, std::string_view text) {
  return errors::New(std::string("strconv.") + fn + ": parsing " + internal::Quote(text) +
                     ": value out of range");
}

// One overload per flag type, picked by the type of out. On failure each leaves out as it was. The
// last parameter matters to the string slice alone and is there so that BoundValue can call them
// all alike.
Error ParseInto(bool& out, std::string_view t, bool&) {
  if (t == "1" || t == "t" || t == "T" || t == "true" || t == "TRUE" || t == "True") {
    out = true;
  } else if (t == "0" || t == "f" || t == "F" || t == "false" || t == "FALSE" || t == "False") {
    out = false;
  } else {
    return Syntax("ParseBool", t);
  }
  return {};
}

Error ParseInto(std::string& out, std::string_view t, bool&) {
  out = std::string(t);
  return {};
}

// An integer with an optional sign and base prefix (0x, 0o, 0b, or a leading
// 0 for octal), as integer flags accept.
Result<int64_t> ParseInt64(std::string_view orig) {
  std::string_view s = orig;
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // A lone "0" stays decimal. Otherwise a leading 0 selects the base: "0x1f" leaves "1f" in base
  // 16, which is 31, and "017" leaves "17" in base 8, which is 15.
  if (s.size() > 1 && s[0] == '0') {
    char p = s[1];
    if (p == 'x' || p == 'X') {
      base = 16, s.remove_prefix(2);
    } else if (p == 'o' || p == 'O') {
      base = 8, s.remove_prefix(2);
    } else if (p == 'b' || p == 'B') {
      base = 2, s.remove_prefix(2);
    } else {
      base = 8, s.remove_prefix(1);
    }
  }
  // Catches a bare sign and a bare prefix such as "0x", where nothing is left to parse.
  if (s.empty()) return Syntax("ParseInt", orig);
  // Parsing into an unsigned type makes from_chars refuse a minus sign, so a second sign, as in
  // "--5" or "0x-5", is a syntax error.
  uint64_t v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // This check comes before the range check. On overflow from_chars still moves past all the
  // digits, so a long number followed by a letter is reported as bad syntax, not as out of range.
  if (r.ptr != s.data() + s.size()) return Syntax("ParseInt", orig);
  if (r.ec == std::errc::result_out_of_range) return Range("ParseInt", orig);
  if (r.ec != std::errc()) return Syntax("ParseInt", orig);
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  if (neg) {
    // A negative number may reach one further than a positive one: a magnitude of 2^63 is the
    // smallest int64_t.
    if (v > kMax + 1) return Range("ParseInt", orig);
    // Negating while still unsigned avoids signed overflow at that smallest value. For v = 1 the
    // result is 2^64 - 1, which converts to -1.
    return static_cast<int64_t>(0 - v);
  }
  if (v > kMax) return Range("ParseInt", orig);
  return static_cast<int64_t>(v);
}

Error ParseInto(int64_t& out, std::string_view t, bool&) {
  auto v = ParseInt64(t);
  if (!v.ok()) return v.error();
  out = *v;
  return {};
}

Error ParseInto(int& out, std::string_view t, bool&) {
  auto v = ParseInt64(t);
  if (!v.ok()) return v.error();
  // Parsed at full width first, so "99999999999" fits in 64 bits but is still refused here with
  // the same range message.
  if (*v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max()) {
    return Range("ParseInt", t);
  }
  out = static_cast<int>(*v);
  return {};
}

Error ParseInto(float& out, std::string_view orig, bool&) {
  std::string_view s = orig;
  bool neg = false;
  // from_chars takes a leading minus but no plus, so the sign is handled by hand for both.
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  // Without this a second minus would get through: "--1" would lose its first sign and from_chars
  // would accept the "-1" that is left.
  if (s.empty() || s[0] == '+' || s[0] == '-') return Syntax("ParseFloat", orig);
  float v = 0;
  // The general format takes both "2.5" and "1e3", and also "inf" and "nan".
  auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ptr != s.data() + s.size()) return Syntax("ParseFloat", orig);
  if (r.ec == std::errc::result_out_of_range) return Range("ParseFloat", orig);
  if (r.ec != std::errc()) return Syntax("ParseFloat", orig);
  out = neg ? -v : v;
  return {};
}

Error ParseInto(Duration& out, std::string_view t, bool&) {
  auto d = ParseDuration(t);
  if (!d.ok()) return d.error();
  out = *d;
  return {};
}

// The first successful call replaces the default and later ones append. With the default
// [stun,turn], "a" gives [a] and then "b" gives [a,b]. Empty text stands for no items, so as the
// first call it clears the default. A CSV error returns before out or set is touched.
Error ParseInto(std::vector<std::string>& out, std::string_view t, bool& set) {
  std::vector<std::string> v;
  if (!t.empty()) {
    auto r = internal::ReadCSVRecord(t);
    if (!r.ok()) return r.error();
    v = std::move(*r);
  }
  if (!set) {
    out = std::move(v);
  } else {
    out.insert(out.end(), v.begin(), v.end());
  }
  set = true;
  return {};
}

std::string FormatValue(bool v) { return v ? "true" : "false"; }
std::string FormatValue(const std::string& v) { return v; }
std::string FormatValue(int v) { return std::to_string(v); }
std::string FormatValue(int64_t v) { return std::to_string(v); }
std::string FormatValue(float v) { return text::FormatFloat(v); }
std::string FormatValue(Duration v) { return FormatDuration(v); }
// An empty list has to come out as "[]", the text DefaultIsZero looks for.
std::string FormatValue(const std::vector<std::string>& v) {
  return "[" + internal::WriteCSVRecord(v) + "]";
}

// The pointer just selects the overload and is not read, so Type can pass a null one. These names
// are compared as text in DefaultIsZero, UnquoteUsage and FlagUsages, so a renamed kind must be
// changed there too.
std::string_view TypeName(bool*) { return "bool"; }
std::string_view TypeName(std::string*) { return "string"; }
std::string_view TypeName(int*) { return "int"; }
std::string_view TypeName(int64_t*) { return "int"; }
std::string_view TypeName(float*) { return "float32"; }
std::string_view TypeName(Duration*) { return "duration"; }
std::string_view TypeName(std::vector<std::string>*) { return "stringSlice"; }

}  // namespace

template <class T>
Error BoundValue<T>::Set(std::string_view text) {
  return ParseInto(*target_, text, set_);
}

template <class T>
std::string BoundValue<T>::String() const {
  return FormatValue(*target_);
}

template <class T>
std::string_view BoundValue<T>::Type() const {
  return TypeName(static_cast<T*>(nullptr));
}

// The member templates are defined here and not in the header, so each type in use needs its line
// here and a matching extern declaration there. A new type also needs its ParseInto, FormatValue
// and TypeName overloads.
template class BoundValue<bool>;
template class BoundValue<std::string>;
template class BoundValue<int>;
template class BoundValue<int64_t>;
template class BoundValue<float>;
template class BoundValue<Duration>;
template class BoundValue<std::vector<std::string>>;

std::string Flag::DisplayName() const {
  if (!Shorthand.empty()) return "-" + Shorthand + ", --" + Name;
  return "--" + Name;
}

Error Flag::Set(std::string_view text) {
  Error err = Val->Set(text);
  if (!err.ok()) {
    return errors::New("invalid argument " + internal::Quote(text) + " for " +
                       internal::Quote(DisplayName()) + " flag: " + err.text());
  }
  // Reached on success alone, so a refused value does not count as given. Defaults do not pass
  // through Set and leave Changed false.
  Changed = true;
  return {};
}

namespace {

// The flags are held by pointer, so the returned reference stays valid when the vector grows. A
// target given by the caller is overwritten with the default at once and must outlive the flag.
template <class T>
Flag& Define(std::vector<std::unique_ptr<Flag>>& flags, T* target, std::string name,
             std::string shorthand, T def, std::string usage) {
  auto f = std::make_unique<Flag>();
  if (!target) {
    auto owned = std::make_shared<T>();
    target = owned.get();
    // The shared_ptr<void> remembers how to delete a T, so the variable lives as long as its flag
    // without Flag knowing the type.
    f->Storage = std::move(owned);
  }
  *target = std::move(def);
  f->Name = std::move(name);
  f->Shorthand = std::move(shorthand);
  f->Usage = std::move(usage);
  f->Val = std::make_unique<BoundValue<T>>(target);
  // Read back through the value, so the default must already be stored in the target at this
  // point.
  f->DefValue = f->Val->String();
  // Lets a bool flag be given without a value, which then counts as "true".
  if constexpr (std::is_same_v<T, bool>) f->NoOptDefVal = "true";
  flags.push_back(std::move(f));
  return *flags.back();
}

}  // namespace

Flag& FlagSet::Bool(bool* target, std::string name, std::string shorthand, bool def,
                    std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), def, std::move(usage));
}

Flag& FlagSet::String(std::string* target, std::string name, std::string shorthand, std::string def,
                      std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), std::move(def),
                std::move(usage));
}

Flag& FlagSet::Int(int* target, std::string name, std::string shorthand, int def,
                   std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), def, std::move(usage));
}

Flag& FlagSet::Int(int64_t* target, std::string name, std::string shorthand, int64_t def,
                   std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), def, std::move(usage));
}

Flag& FlagSet::Float32(float* target, std::string name, std::string shorthand, float def,
                       std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), def, std::move(usage));
}

// The type is written cli::Duration because inside FlagSet the plain name means this method.
Flag& FlagSet::Duration(cli::Duration* target, std::string name, std::string shorthand,
                        cli::Duration def, std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), def, std::move(usage));
}

Flag& FlagSet::StringSlice(std::vector<std::string>* target, std::string name,
                           std::string shorthand, std::vector<std::string> def, std::string usage) {
  return Define(flags_, target, std::move(name), std::move(shorthand), std::move(def),
                std::move(usage));
}

// No default is passed in: whatever the value holds now becomes DefValue. The value must not be
// null, as it is used right away.
Flag& FlagSet::Var(std::unique_ptr<Value> value, std::string name, std::string shorthand,
                   std::string usage) {
  auto f = std::make_unique<Flag>();
  f->Name = std::move(name);
  f->Shorthand = std::move(shorthand);
  f->Usage = std::move(usage);
  f->Val = std::move(value);
  f->DefValue = f->Val->String();
  // The concrete type is unknown here, so a bool is recognised by its type name.
  if (f->Val->Type() == "bool") f->NoOptDefVal = "true";
  flags_.push_back(std::move(f));
  return *flags_.back();
}

// Names are not checked for duplicates when flags are defined, and the first match wins. The set
// keeps ownership of the returned flag.
Flag* FlagSet::Lookup(std::string_view name) const {
  for (const auto& f : flags_) {
    if (f->Name == name) return f.get();
  }
  return nullptr;
}

Flag* FlagSet::LookupShorthand(std::string_view shorthand) const {
  // Flags without a shorthand store an empty one, so an empty search would otherwise match the
  // first of them.
  if (shorthand.empty()) return nullptr;
  for (const auto& f : flags_) {
    if (f->Shorthand == shorthand) return f.get();
  }
  return nullptr;
}

std::vector<Flag*> FlagSet::All() const {
  std::vector<Flag*> out;
  for (const auto& f : flags_) out.push_back(f.get());
  return out;
}

Error FlagSet::MarkHidden(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return errors::New("flag " + internal::Quote(name) + " does not exist");
  f->Hidden = true;
  return {};
}

Error FlagSet::MarkRequired(std::string_view name) {
  Flag* f = Lookup(name);
  if (!f) return errors::New("no such flag -" + std::string(name));
  // Records the wish and nothing more: neither Flag::Set nor FlagSet refuses a missing value.
  f->Required = true;
  return {};
}

namespace {

// Works on the recorded text, since the variable may have changed since the definition. The last
// line serves kinds added through Var, whose type names are not listed.
bool DefaultIsZero(const Flag& f) {
  std::string_view t = f.Type();
  if (t == "bool") return f.DefValue == "false";
  if (t == "duration") return f.DefValue == "0" || f.DefValue == "0s";
  if (t == "int" || t == "float32") return f.DefValue == "0";
  if (t == "string") return f.DefValue.empty();
  if (t == "stringSlice") return f.DefValue == "[]";
  return f.DefValue.empty() || f.DefValue == "0" || f.DefValue == "false";
}

// The value's placeholder name and the usage text: a `word` in back quotes
// names the placeholder, else the value's kind does.
std::pair<std::string, std::string> UnquoteUsage(const Flag& f) {
  const std::string& usage = f.Usage;
  size_t i = usage.find('`');
  if (i != std::string::npos) {
    size_t j = usage.find('`', i + 1);
    if (j != std::string::npos) {
      // For "a `secret` token" the quotes are at 2 and 9, so the name is the 6 characters between
      // them and the usage becomes "a secret token". A single back quote is left as it is.
      std::string name = usage.substr(i + 1, j - i - 1);
      return {name, usage.substr(0, i) + name + usage.substr(j + 1)};
    }
  }
  std::string name(f.Type());
  // A bool gets no placeholder, since it is normally given without a value.
  if (name == "bool") name.clear();
  if (name == "stringSlice") name = "strings";
  return {name, usage};
}

}  // namespace

// The list is taken by value, so sorting does not disturb the caller's order. No pointer in it may
// be null.
std::string FlagUsages(std::vector<const Flag*> flags) {
  std::sort(flags.begin(), flags.end(),
            [](const Flag* a, const Flag* b) { return a->Name < b->Name; });
  struct Line {
    std::string head;
    std::string usage;
  };
  // Two passes are needed: the usage column depends on the widest head, which is known after all
  // of them are built.
  std::vector<Line> lines;
  size_t maxlen = 0;
  for (const Flag* f : flags) {
    if (f->Hidden) continue;
    // Six spaces take the place of "  -x, ", so the long names line up with or without a
    // shorthand.
    std::string head =
        f->Shorthand.empty() ? "      --" + f->Name : "  -" + f->Shorthand + ", --" + f->Name;
    auto [varname, usage] = UnquoteUsage(*f);
    if (!varname.empty()) head += " " + varname;
    if (!f->NoOptDefVal.empty()) {
      if (f->Type() == "string") {
        head += "[=\"" + f->NoOptDefVal + "\"]";
      } else if (f->Type() == "bool") {
        // "true" is what any bool takes without a value, so it is not worth showing.
        if (f->NoOptDefVal != "true") head += "[=" + f->NoOptDefVal + "]";
      } else {
        head += "[=" + f->NoOptDefVal + "]";
      }
    }
    maxlen = std::max(maxlen, head.size() + 1);
    if (!DefaultIsZero(*f)) {
      if (f->Type() == "string") {
        usage += " (default " + internal::Quote(f->DefValue) + ")";
      } else {
        usage += " (default " + f->DefValue + ")";
      }
    }
    lines.push_back({std::move(head), std::move(usage)});
  }
  std::string out;
  for (const Line& l : lines) {
    // Usage texts start at column maxlen + 2. With a widest head of 25, maxlen is 26 and the
    // column is 28: 25 for the head, then 1 + 1 + 1 spaces. Further lines of a usage text are
    // indented to the same column.
    std::string indent(maxlen + 2, ' ');
    std::string usage;
    for (char c : l.usage) {
      usage += c;
      if (c == '\n') usage += indent;
    }
    out += l.head + " " + std::string(maxlen - l.head.size(), ' ') + " " + usage + "\n";
  }
  return out;
}

}  // namespace jovix::platform::cli
