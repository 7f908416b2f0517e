/*
 * Streams an archive from the deployment straight into the unpacker. Each read passes from
 * ExtractTarGz through the counter to the download body, so a reporter on a second thread can
 * watch the count grow. The reporter's context is cancelled on the way out, and its thread is
 * joined after that.
 */
#include "service/cli/bootstrap/bootstrap.h"

#include <thread>

#include "pkg/jovixsdk/legacy/tavpack_download.h"
#include "platform/fsutil/fsutil.h"
#include "platform/text/quote.h"

namespace jovix::bootstrap {

namespace errors = platform::errors;

namespace {

// The download body as a reader bound to the pull's context.
class bodyReader : public xio::Reader {
 public:
  bodyReader(const Context& ctx, platform::http::Body& body) : ctx_(ctx), body_(body) {}
  Result<size_t> Read(std::span<char> buf) override { return body_.Read(ctx_, buf); }

 private:
  Context ctx_;
  platform::http::Body& body_;
};

}  // namespace

Error PullTavpack(const Context& ctx, legacy::Client& client, const std::string& dir,
                  PullOptions opts) {
  auto dl = client.Tavpack(ctx);
  if (!dl.ok()) return errors::Wrap(dl.error(), "download assets");

  auto [pullCtx, cancel] = platform::context::WithCancel(ctx);
  bodyReader body(pullCtx, dl->body);
  xio::CountReader counter = xio::NewCountReader(body);

  std::jthread progress;
  if (opts.ReportProgress) {
    // The references stay valid because progress is declared after the locals it uses and is
    // joined before they go; start and total are copied in.
    progress = std::jthread([&, start = xio::CountReader::Clock::now(), total = dl->length] {
      opts.ReportProgress(pullCtx, counter, start, total);
    });
  }
  // Ends the reporter before it is joined, on every way out.
  platform::context::ScopedCancel stop(cancel);

  // ExtractTarGz only opens dir, so it has to exist by then.
  if (Error err = platform::fsutil::MkdirAll(dir, 0777); !err.ok()) {
    return errors::Wrap(err, "mkdir " + platform::text::Quote(dir));
  }
  if (Error err = ExtractTarGz(counter, dir); !err.ok()) return errors::Wrap(err, "extract files");
  dl->body.Close();
  return {};
}

}  // namespace jovix::bootstrap
