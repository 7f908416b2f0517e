// Level: how severe a log entry is. The six named levels order the entries a
// logger keeps; any other value still prints, as "slog.Level(<n>)".
#pragma once

#include <compare>
#include <string>

namespace jovix::slog {

struct Level {
  int value = 0;

  constexpr Level() = default;
  constexpr explicit Level(int v) : value(v) {}
  auto operator<=>(const Level&) const = default;

  // "DEBUG" ... "FATAL", else "slog.Level(<n>)".
  std::string String() const;
};

inline constexpr Level LevelDebug{0};
inline constexpr Level LevelInfo{1};
inline constexpr Level LevelWarn{2};
inline constexpr Level LevelError{3};
inline constexpr Level LevelCritical{4};
inline constexpr Level LevelFatal{5};

}  // namespace jovix::slog
