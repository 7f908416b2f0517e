// Writer: serialises writes and syncs to one destination, so entries written
// by different threads never interleave. It never returns a failure: each one
// goes to a report function (by default a line on standard error).
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "slog/internal/syncwriter/destination.h"

namespace jovix::syncwriter {

class Writer {
 public:
  using Errorf = std::function<void(const std::string& text)>;

  // A null errorf reports on standard error.
  explicit Writer(std::shared_ptr<Destination> w, Errorf errorf = nullptr);

  // Writes bytes whole under the lock; a failure is reported as
  // "<name>: failed to write entry: <detailed failure>".
  void Write(std::string_view name, std::string_view bytes);
  // Syncs under the lock; the failures a terminal, pipe or closed standard
  // stream gives are ignored, others reported as "failed to sync <name>: ...".
  void Sync(std::string_view name);

 private:
  std::mutex mu_;
  std::shared_ptr<Destination> w_;
  Errorf errorf_;
};

std::shared_ptr<Writer> New(std::shared_ptr<Destination> w);

}  // namespace jovix::syncwriter
