#include "lib/xio/xio.h"

#include <thread>
#include <vector>

namespace jovix::xio {

Error Copy(Writer& dst, Reader& src) {
  std::vector<char> buf(kCopyBufferSize);
  for (;;) {
    auto n = src.Read(buf);
    if (!n.ok()) return n.error();
    if (*n == 0) return {};
    auto w = dst.Write(std::string_view(buf.data(), *n));
    if (!w.ok()) return w.error();
  }
}

void Bicopy(const Context& ctx, ReadWriteCloser& first, ReadWriteCloser& second) {
  auto [copy_ctx, cancel] = platform::context::WithCancel(ctx);
  {
    // Copy errors are not reported: either end simply ends the pair.
    std::jthread to_first([&, cancel = cancel] {
      (void)Copy(first, second);
      cancel();
    });
    std::jthread to_second([&, cancel = cancel] {
      (void)Copy(second, first);
      cancel();
    });
    copy_ctx.Wait();
    (void)second.Close();
    (void)first.Close();
  }
  cancel();
}

Result<size_t> CountReader::Read(std::span<char> buf) {
  auto n = r_->Read(buf);
  if (n.ok()) read_->fetch_add(static_cast<int64_t>(*n));
  return n;
}

CountProgress CountReader::Progress(Clock::time_point start, Clock::time_point now,
                                    int64_t total) const {
  using namespace std::chrono;
  CountProgress p;
  p.BytesRead = TotalRead();
  p.Elapsed = duration_cast<nanoseconds>(now - start);
  double secs = duration<double>(p.Elapsed).count();
  // No time has passed (or the clock went back): no rate rather than an
  // infinite one.
  p.BytesPerSecond = secs > 0 ? static_cast<double>(p.BytesRead) / secs : 0;
  p.BytesRemaining = total - p.BytesRead;
  if (p.BytesRemaining < 0) p.BytesRemaining = 0;
  // The rate as a whole number of bytes per second; guarded so a huge rate
  // never overflows the conversion.
  double whole = p.BytesPerSecond < 9.0e18
                     ? static_cast<double>(static_cast<int64_t>(p.BytesPerSecond))
                     : 9.0e18;
  if (whole < 1) {
    p.EstimatedRemaining = -seconds(1);
  } else {
    p.EstimatedRemaining = seconds(p.BytesRemaining / static_cast<int64_t>(whole));
  }
  p.Percent = static_cast<double>(p.BytesRead) / static_cast<double>(total) * 100;
  return p;
}

}  // namespace jovix::xio
