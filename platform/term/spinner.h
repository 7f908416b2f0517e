// A terminal spinner: an animated frame and a suffix redrawn on one line from
// a thread of its own until stopped, when the line is erased and replaced by
// the final message. Stop (or destruction) always joins the thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace jovix::platform::term {

// ⣾ ⣽ ⣻ ⢿ ⡿ ⣟ ⣯ ⣷
const std::vector<std::string>& BrailleFrames();

struct SpinnerOptions {
  std::vector<std::string> frames = BrailleFrames();
  std::chrono::milliseconds interval{100};
  int fd = STDOUT_FILENO;
  // Decorates a frame before it is drawn (a colour); unchanged when unset.
  std::function<std::string(std::string_view)> paintFrame;
};

class Spinner {
 public:
  explicit Spinner(SpinnerOptions opts = {});
  Spinner(const Spinner&) = delete;
  Spinner& operator=(const Spinner&) = delete;
  ~Spinner();

  void SetSuffix(std::string suffix);
  std::string Suffix() const;
  void SetFinalMessage(std::string message);

  // Draws the first frame at once, then one step per interval.
  void Start();
  // Ends the animation, erases the line and writes the final message. Does
  // nothing when not running.
  void Stop();
  bool Running() const;

 private:
  void draw(size_t frame);  // with mu_ held
  void loop(std::stop_token st);

  SpinnerOptions opts_;
  mutable std::mutex mu_;
  std::condition_variable_any cv_;
  std::string suffix_;
  std::string final_;
  bool running_ = false;
  std::jthread thread_;
};

}  // namespace jovix::platform::term
