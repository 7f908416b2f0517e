// Recursive file watching on inotify: a Watcher follows a folder and every
// folder below it (folders created or moved in later included) and hands each
// change to a callback on its own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/errors/errors.h"

namespace jovix::platform::fswatch {

// Change kinds; a watch asks for a set of them.
enum Op : uint32_t {
  Create = 1u << 0,
  Remove = 1u << 1,
  Write = 1u << 2,
  // The path named was moved away (then gone) or moved here (then present).
  Rename = 1u << 3,
  // The kernel's queue overflowed: changes were lost (path is empty).
  Overflow = 1u << 4,
};

// "create", "remove", "write", "rename", "overflow".
std::string OpName(uint32_t op);

struct Event {
  std::string path;  // absolute when the watched root is
  uint32_t op = 0;   // exactly one Op
};

class Watcher {
 public:
  // Starts watching root for the kinds in ops (Overflow is always reported).
  // sink runs on the watcher's thread and must not block: a slow sink delays
  // every later change.
  static Result<std::unique_ptr<Watcher>> Start(const std::string& root, uint32_t ops,
                                                std::function<void(const Event&)> sink);
  // Stops the thread; no sink call runs after it returns.
  ~Watcher();
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

  struct Impl;
  explicit Watcher(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace jovix::platform::fswatch
