// Command-line flags: a typed value bound to a variable the command owns,
// with its name, one-letter shorthand, usage text and default, and a flag set
// that defines, finds and lists them. Parsing lives with the command.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cli/duration.h"
#include "platform/errors/errors.h"

namespace jovix::platform::cli {

// A flag's value: set from text, shown as text. Type() names the kind
// ("bool", "string", "int", "float32", "duration", "stringSlice").
class Value {
 public:
  virtual ~Value() = default;
  virtual Error Set(std::string_view text) = 0;
  virtual std::string String() const = 0;
  virtual std::string_view Type() const = 0;
};

// A Value that writes through to a variable of type T.
template <class T>
class BoundValue : public Value {
 public:
  explicit BoundValue(T* target) : target_(target) {}
  Error Set(std::string_view text) override;
  std::string String() const override;
  std::string_view Type() const override;
  const T& Get() const { return *target_; }

 private:
  T* target_;
  bool set_ = false;  // a string slice replaces its default on the first Set
};

struct Flag {
  std::string Name;
  std::string Shorthand;  // empty, or one character
  std::string Usage;
  std::string DefValue;     // the value's text when it was defined
  std::string NoOptDefVal;  // the value taken when none is given ("true" for bools)
  bool Changed = false;     // set by the user on the command line
  bool Hidden = false;
  bool Required = false;
  std::unique_ptr<Value> Val;
  std::shared_ptr<void> Storage;  // the variable, when the flag set owns it

  std::string ValueText() const { return Val->String(); }
  std::string_view Type() const { return Val->Type(); }
  // "-n, --name" or "--name", as errors name the flag.
  std::string DisplayName() const;
  // Sets the value from text; errors name the flag and the text.
  Error Set(std::string_view text);
};

// Defines flags. A null target makes the flag set own the variable; the
// value is then read by name (Command::GetBool and the like). Int takes an
// int or an int64_t variable (a null one needs its type spelled out).
class FlagSet {
 public:
  Flag& Bool(bool* target, std::string name, std::string shorthand, bool def, std::string usage);
  Flag& String(std::string* target, std::string name, std::string shorthand, std::string def,
               std::string usage);
  Flag& Int(int* target, std::string name, std::string shorthand, int def, std::string usage);
  Flag& Int(int64_t* target, std::string name, std::string shorthand, int64_t def,
            std::string usage);
  Flag& Float32(float* target, std::string name, std::string shorthand, float def,
                std::string usage);
  Flag& Duration(cli::Duration* target, std::string name, std::string shorthand, cli::Duration def,
                 std::string usage);
  Flag& StringSlice(std::vector<std::string>* target, std::string name, std::string shorthand,
                    std::vector<std::string> def, std::string usage);
  // Adds a flag with a value of the caller's own kind.
  Flag& Var(std::unique_ptr<Value> value, std::string name, std::string shorthand,
            std::string usage);

  Flag* Lookup(std::string_view name) const;
  Flag* LookupShorthand(std::string_view shorthand) const;
  // In the order of definition.
  std::vector<Flag*> All() const;
  bool Empty() const { return flags_.empty(); }

  Error MarkHidden(std::string_view name);
  Error MarkRequired(std::string_view name);

 private:
  std::vector<std::unique_ptr<Flag>> flags_;
};

// The help listing of flags: sorted by name, hidden ones left out, usage
// texts aligned in one column, defaults shown unless they are zero.
std::string FlagUsages(std::vector<const Flag*> flags);

}  // namespace jovix::platform::cli

namespace jovix::platform::cli {
extern template class BoundValue<bool>;
extern template class BoundValue<std::string>;
extern template class BoundValue<int>;
extern template class BoundValue<int64_t>;
extern template class BoundValue<float>;
extern template class BoundValue<Duration>;
extern template class BoundValue<std::vector<std::string>>;
}  // namespace jovix::platform::cli
