// The human-readable log sink: each entry becomes one line (plus indented
// continuation lines for a multi-line value) written in one piece through a
// synchronised writer to its destination.
#pragma once

#include <memory>

#include "slog/internal/syncwriter/destination.h"
#include "slog/sink.h"

namespace jovix::sloghuman {

using syncwriter::Destination;

// A sink over w; colour follows w (a terminal) or FORCE_COLOR.
std::shared_ptr<slog::Sink> Sink(std::shared_ptr<Destination> w);

// The process's standard error as a destination.
std::shared_ptr<Destination> Stderr();
// A destination over a descriptor this takes ownership of (a log file, say);
// name appears in failure reports.
std::shared_ptr<Destination> FileDestination(int fd, std::string name);

}  // namespace jovix::sloghuman
