/*
 * Turns a logging call into a SinkEntry for the sinks, and derives loggers and contexts by
 * copying. log stamps time, caller and context fields, then Log filters by level and prepends what
 * the logger carries, so the final field order is logger, context, call. Context fields travel as
 * a shared constant Map under the address of kFieldsKey.
 */
#include "slog/logger.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace jovix::slog {
namespace {

// The address identifies this package's context key.
const char kFieldsKey = 0;

}  // namespace

void Logger::log(const Context& ctx, slog::Level level, Message msg, Map fields) const {
  SinkEntry e;
  auto now = std::chrono::system_clock::now().time_since_epoch();
  e.Time = platform::time::Time::Unix(
      0, std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  e.Level = level;
  e.Message = std::move(msg.text);
  e.Fields = ContextFields(ctx);
  e.Fields.insert(e.Fields.end(), std::make_move_iterator(fields.begin()),
                  std::make_move_iterator(fields.end()));
  e.Func = msg.where.function_name();
  e.File = msg.where.file_name();
  e.Line = static_cast<int>(msg.where.line());
  Log(ctx, std::move(e));
}

void Logger::Log(const Context& ctx, SinkEntry entry) const {
  if (entry.Level < level_) return;
  if (!fields_.empty()) entry.Fields.insert(entry.Fields.begin(), fields_.begin(), fields_.end());
  if (!names_.empty())
    entry.LoggerNames.insert(entry.LoggerNames.begin(), names_.begin(), names_.end());
  for (const auto& s : sinks_) s->LogEntry(ctx, entry);
}

void Logger::Sync() const {
  for (const auto& s : sinks_) s->Sync();
}

Logger Logger::WithMap(const Map& fields) const {
  Logger l = *this;
  l.fields_.insert(l.fields_.end(), fields.begin(), fields.end());
  return l;
}

Logger Logger::Named(std::string name) const {
  Logger l = *this;
  l.names_.push_back(std::move(name));
  return l;
}

Logger Logger::Leveled(slog::Level level) const {
  Logger l = *this;
  l.level_ = level;
  return l;
}

Logger Logger::AppendSinks(std::vector<std::shared_ptr<Sink>> sinks) const {
  Logger l = *this;
  for (auto& s : sinks) {
    // Null sinks are dropped here because Log and Sync call through each pointer unchecked.
    if (s) l.sinks_.push_back(std::move(s));
  }
  return l;
}

void Logger::Exit(int status) {
  // _exit flushes no stdio buffers and runs no atexit handlers, so buffered output would be lost
  // without these calls.
  std::fflush(stdout);
  std::fflush(stderr);
  _exit(status);
}

Logger Make(std::vector<std::shared_ptr<Sink>> sinks) {
  return Logger().AppendSinks(std::move(sinks)).Leveled(LevelInfo);
}

Context WithMap(const Context& ctx, const Map& fields) {
  // Starts from a copy of the parent's fields, so ctx and other contexts derived from it keep
  // theirs.
  auto all = std::make_shared<Map>(ContextFields(ctx));
  all->insert(all->end(), fields.begin(), fields.end());
  return platform::context::WithValue(ctx, &kFieldsKey, std::shared_ptr<const Map>(std::move(all)));
}

Map ContextFields(const Context& ctx) {
  auto v = ctx.Value(&kFieldsKey);
  if (!v) return {};
  // The cast holds only because WithMap stores exactly a shared_ptr<const Map> under this key.
  return *std::static_pointer_cast<const Map>(v);
}

}  // namespace jovix::slog
