// Logger: a levelled, structured logger. It is a small immutable value (sinks,
// minimum level, names, fields); deriving one (Named, Leveled, With) makes a
// copy and never changes the original, and copies share their sinks.
#pragma once

#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/context/context.h"
#include "slog/field.h"
#include "slog/level.h"
#include "slog/sink.h"

namespace jovix::slog {

// A log message with the place of the logging call, captured implicitly.
struct Message {
  template <class S>
  requires std::is_convertible_v<const S&, std::string_view> Message(
      const S& text,
      std::source_location where = std::source_location::current())  // NOLINT: implicit
      : text(std::string_view(text)), where(where) {}

  std::string text;
  std::source_location where;
};

class Logger {
 public:
  // The empty logger: no sinks, level DEBUG, writes nothing.
  Logger() = default;

  template <class... F>
  void Debug(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelDebug, std::move(msg), Map{Field(std::forward<F>(fields))...});
  }
  template <class... F>
  void Info(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelInfo, std::move(msg), Map{Field(std::forward<F>(fields))...});
  }
  template <class... F>
  void Warn(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelWarn, std::move(msg), Map{Field(std::forward<F>(fields))...});
  }
  // Error and Critical sync the sinks after logging.
  template <class... F>
  void Error(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelError, std::move(msg), Map{Field(std::forward<F>(fields))...});
    Sync();
  }
  template <class... F>
  void Critical(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelCritical, std::move(msg), Map{Field(std::forward<F>(fields))...});
    Sync();
  }
  // Logs, syncs, then ends the process with status 1.
  template <class... F>
  [[noreturn]] void Fatal(const Context& ctx, Message msg, F&&... fields) const {
    log(ctx, LevelFatal, std::move(msg), Map{Field(std::forward<F>(fields))...});
    Sync();
    Exit(1);
  }

  // Builds the entry (time, caller, context fields before fields) and logs it.
  void log(const Context& ctx, slog::Level level, Message msg, Map fields) const;
  // Drops the entry below the minimum level, else adds the logger's fields and
  // names in front of the entry's and hands a copy to every sink in order.
  void Log(const Context& ctx, SinkEntry entry) const;
  void Sync() const;

  template <class... F>
  Logger With(F&&... fields) const {
    return WithMap(Map{Field(std::forward<F>(fields))...});
  }
  Logger WithMap(const Map& fields) const;
  Logger Named(std::string name) const;
  Logger Leveled(slog::Level level) const;
  Logger AppendSinks(std::vector<std::shared_ptr<Sink>> sinks) const;

 private:
  // Flushes the standard streams and ends the process at once.
  [[noreturn]] static void Exit(int status);

  std::vector<std::shared_ptr<Sink>> sinks_;
  slog::Level level_ = LevelDebug;
  std::vector<std::string> names_;
  Map fields_;
};

// A logger over the sinks at level INFO whose Fatal ends the process.
Logger Make(std::vector<std::shared_ptr<Sink>> sinks);
template <class... S>
Logger Make(std::shared_ptr<S>... sinks) {
  return Make(std::vector<std::shared_ptr<Sink>>{std::move(sinks)...});
}

// A context that carries ctx's log fields followed by the given ones; every
// entry logged with it carries them after the logger's own fields.
Context WithMap(const Context& ctx, const Map& fields);
template <class... F>
Context With(const Context& ctx, F&&... fields) {
  return WithMap(ctx, Map{Field(std::forward<F>(fields))...});
}
// The log fields ctx carries.
Map ContextFields(const Context& ctx);

}  // namespace jovix::slog
