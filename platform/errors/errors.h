// Errors as values: a cheap shared handle to an immutable chain of steps.
// An empty Error means success; a set one has a text, an optional cause, the
// source location where it was made and optionally a typed payload.
#pragma once

#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace jovix::platform::errors {

class Error;

// A typed error detail (an HTTP failure, a CLI message, an exit code). Its
// text() is the error's text; cause() continues the chain when it wraps one.
class Payload {
 public:
  virtual ~Payload() = default;
  virtual std::string text() const = 0;
  virtual Error cause() const;
};

// One step of an error's detailed form.
struct Frame {
  std::string message;
  std::string function;
  std::string location;  // "file:line"
};

// Never dropped silently: a call whose error does not matter says so with
// (void) and a comment giving the reason.
class [[nodiscard]] Error {
 public:
  Error() = default;

  bool ok() const { return node_ == nullptr; }

  // The one-line text: each step's description and the cause joined by ": ".
  std::string text() const;
  // The step's own message without its cause (for a payload, its text).
  const std::string& message() const;
  Error cause() const;
  const std::source_location& where() const;
  const Payload* payload() const;

  // Every step with its function and location, outermost first.
  std::vector<Frame> frames() const;
  // Same error value (the identity of a sentinel).
  bool same(const Error& other) const { return node_ == other.node_; }

 private:
  struct Node;
  explicit Error(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  std::shared_ptr<const Node> node_;

  friend Error New(std::string, std::source_location);
  friend Error Wrap(const Error&, std::string, std::source_location);
  friend Error WithCause(std::string, const Error&, std::source_location);
  friend Error FromPayload(std::shared_ptr<const Payload>, std::source_location);
};

// A leaf error with the given text.
Error New(std::string text, std::source_location where = std::source_location::current());
// "context: <cause text>"; returns an empty Error when cause is empty.
Error Wrap(const Error& cause, std::string context,
           std::source_location where = std::source_location::current());
// An error whose whole text is given (as a format with the cause in the middle
// would make it) but whose chain still leads to cause.
Error WithCause(std::string text, const Error& cause,
                std::source_location where = std::source_location::current());
// An error carrying a typed payload; its text is the payload's text.
Error FromPayload(std::shared_ptr<const Payload> payload,
                  std::source_location where = std::source_location::current());

template <class P, class... Args>
Error Make(Args&&... args) {
  return FromPayload(std::make_shared<const P>(std::forward<Args>(args)...));
}

// True when target (by identity) stands anywhere in err's chain.
bool Is(const Error& err, const Error& target);

// The first payload of type P in err's chain, or null.
template <class P>
const P* As(const Error& err) {
  for (Error e = err; !e.ok(); e = e.cause()) {
    if (auto* p = dynamic_cast<const P*>(e.payload())) return p;
  }
  return nullptr;
}

// A value or an error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT: implicit by design
  Result(Error err) : v_(std::move(err)) {}  // NOLINT: implicit by design

  bool ok() const { return v_.index() == 0; }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  Error error() const { return ok() ? Error{} : std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

}  // namespace jovix::platform::errors

namespace jovix {
using platform::errors::Error;
using platform::errors::Result;
}  // namespace jovix
