/*
 * Animates a status line from a background thread. Start paints frame 0 and launches loop, which
 * repaints at each interval with the current suffix; Stop ends the thread, erases the line and
 * writes the final message. mu_ guards the texts and the running flag, and draw must be called
 * with it held.
 */
#include "platform/term/spinner.h"

#include "platform/term/term.h"

namespace jovix::platform::term {

namespace {

// Back to the line's start and clear it.
constexpr std::string_view kEraseLine = "\r\x1b[K";
}  // namespace

const std::vector<std::string>& BrailleFrames() {
  static const std::vector<std::string> frames = {"⣾", "⣽", "⣻", "⢿", "⡿", "⣟", "⣯", "⣷"};
  return frames;
}

Spinner::Spinner(SpinnerOptions opts) : opts_(std::move(opts)) {
  if (opts_.frames.empty()) opts_.frames = BrailleFrames();
  if (opts_.interval.count() <= 0) opts_.interval = std::chrono::milliseconds(100);
}

Spinner::~Spinner() { Stop(); }

void Spinner::SetSuffix(std::string suffix) {
  std::lock_guard lk(mu_);
  suffix_ = std::move(suffix);
}

std::string Spinner::Suffix() const {
  std::lock_guard lk(mu_);
  return suffix_;
}

void Spinner::SetFinalMessage(std::string message) {
  std::lock_guard lk(mu_);
  final_ = std::move(message);
}

bool Spinner::Running() const {
  std::lock_guard lk(mu_);
  return running_;
}

void Spinner::draw(size_t frame) {
  // Wraps around: with the 8 default frames, step 8 shows frame 0 again. The constructor replaces
  // an empty list, so the divisor is never zero.
  const std::string& f = opts_.frames[frame % opts_.frames.size()];
  std::string line(kEraseLine);
  line += opts_.paintFrame ? opts_.paintFrame(f) : f;
  line += suffix_;
  line += ' ';
  WriteAll(opts_.fd, line);  // one write per step, never torn by another draw
}

void Spinner::Start() {
  std::lock_guard lk(mu_);
  if (running_) return;
  running_ = true;
  draw(0);
  thread_ = std::jthread([this](std::stop_token st) { loop(st); });
}

void Spinner::loop(std::stop_token st) {
  size_t frame = 0;
  std::unique_lock lk(mu_);
  while (!st.stop_requested()) {
    // The predicate is always false, so a timeout and a stop both return false and the next check
    // tells them apart. The wait releases mu_, which lets the setters in between frames.
    if (cv_.wait_for(lk, st, opts_.interval, [] { return false; })) break;
    if (st.stop_requested()) break;
    draw(++frame);
  }
}

void Spinner::Stop() {
  {
    std::lock_guard lk(mu_);
    if (!running_) return;
    running_ = false;
  }
  thread_.request_stop();
  // Joined without holding mu_, because loop must retake it to leave its wait. Once joined, that
  // thread can't draw over the final message.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lk(mu_);
  std::string out(kEraseLine);
  out += final_;
  WriteAll(opts_.fd, out);
}

}  // namespace jovix::platform::term
