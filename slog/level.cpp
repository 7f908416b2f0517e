/*
 * Uses the level's value as an index into the name table, so 3 gives "ERROR" while -1 and 6 fall
 * back to the numeric form.
 */
#include "slog/level.h"

#include <array>

namespace jovix::slog {
namespace {

const std::array<std::string, 6> kNames = {"DEBUG", "INFO", "WARN", "ERROR", "CRITICAL", "FATAL"};

}  // namespace

std::string Level::String() const {
  if (value >= 0 && value < static_cast<int>(kNames.size())) return kNames[value];
  return "slog.Level(" + std::to_string(value) + ")";
}

}  // namespace jovix::slog
