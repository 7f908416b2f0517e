/*
 * Formats each entry with entryhuman::Fmt, indents its continuation lines and passes the result to
 * a Writer in a single call, so entries from different threads stay whole. The destination is held
 * twice: w2_ serves the formatter, w_ does the writing.
 */
#include "slog/sloggers/sloghuman/sloghuman.h"

#include <string>

#include "slog/internal/entryhuman/entryhuman.h"
#include "slog/internal/syncwriter/syncwriter.h"

namespace jovix::sloghuman {
namespace {

constexpr std::string_view kName = "sloghuman";

class humanSink final : public slog::Sink {
 public:
  // Members initialise in declaration order, so w_ copies w2 before w2_ moves it away; declaring
  // them the other way round would pass New a null pointer.
  explicit humanSink(std::shared_ptr<Destination> w2)
      : w_(syncwriter::New(w2)), w2_(std::move(w2)) {}

  void LogEntry(const Context&, const slog::SinkEntry& e) override {
    std::string text = entryhuman::Fmt(*w2_, e);
    std::string out;
    out.reserve(text.size() + 16);
    size_t pos = 0;
    bool first = true;
    for (;;) {
      size_t nl = text.find('\n', pos);
      std::string_view line = std::string_view(text).substr(
          pos, nl == std::string::npos ? std::string::npos : nl - pos);
      if (!first) {
        out += '\n';
        // Empty lines get no indent, so "a\n\nb" becomes "a\n\n  b".
        if (!line.empty()) out += "  ";
      }
      out += line;
      first = false;
      if (nl == std::string::npos) break;
      pos = nl + 1;
    }
    out += '\n';
    w_->Write(kName, out);
  }

  void Sync() override { w_->Sync(kName); }

 private:
  std::shared_ptr<syncwriter::Writer> w_;
  std::shared_ptr<Destination> w2_;
};

}  // namespace

std::shared_ptr<slog::Sink> Sink(std::shared_ptr<Destination> w) {
  // AppendSinks skips the null sink this returns.
  if (!w) return nullptr;
  return std::make_shared<humanSink>(std::move(w));
}

std::shared_ptr<Destination> Stderr() { return syncwriter::Stderr(); }

std::shared_ptr<Destination> FileDestination(int fd, std::string name) {
  return std::make_shared<syncwriter::File>(fd, std::move(name), true);
}

}  // namespace jovix::sloghuman
