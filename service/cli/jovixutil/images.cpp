#include "service/cli/jovixutil/images.h"

#include <mutex>
#include <set>

#include "platform/sync/semaphore.h"
#include "service/cli/clog/errgroup.h"

namespace jovix::jovixutil {

Result<ImageMap> MakeImageMap(const Context& ctx, const legacy::Client& client,
                              const std::vector<legacy::Workspace>& workspaces) {
  std::set<std::string> ids;
  for (const auto& ws : workspaces) ids.insert(ws.image_id);

  ImageMap images;
  std::mutex mu;
  platform::sync::WeightedSemaphore slots(kMaxImageRequests);
  {
    auto group = clog::LoggedErrGroup();
    for (const auto& id : ids) {
      // A slot is taken before the task starts, so neither requests nor
      // threads exceed the bound.
      if (Error err = slots.Acquire(ctx, 1); !err.ok()) {
        group->Go([err] { return err; });
        break;
      }
      group->Go([&, id]() -> Error {
        auto img = client.ImageByID(ctx, id);
        slots.Release(1);
        if (!img.ok()) return img.error();
        std::lock_guard lk(mu);
        images.insert_or_assign(id, std::move(*img));
        return {};
      });
    }
    if (Error err = group->Wait(); !err.ok()) return err;
  }
  return images;
}

}  // namespace jovix::jovixutil
