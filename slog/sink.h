// SinkEntry and Sink: one finished log entry and the destination interface
// that receives it. A sink guards its own output; the logger only calls it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/context/context.h"
#include "platform/time/time.h"
#include "slog/field.h"
#include "slog/level.h"

namespace jovix::slog {

// A trace span; nothing here starts one, so it stays empty and no sink shows it.
struct SpanContext {
  std::array<uint8_t, 16> TraceID{};
  std::array<uint8_t, 8> SpanID{};
  uint8_t Options = 0;
};

struct SinkEntry {
  platform::time::Time Time;  // UTC
  slog::Level Level;
  std::string Message;
  std::vector<std::string> LoggerNames;
  std::string Func;
  std::string File;
  int Line = 0;
  slog::SpanContext SpanContext;
  Map Fields;
};

class Sink {
 public:
  virtual ~Sink() = default;
  virtual void LogEntry(const Context& ctx, const SinkEntry& entry) = 0;
  virtual void Sync() = 0;
};

}  // namespace jovix::slog
