#include "service/cli/cmd/images.h"

#include <fmt/format.h>

#include <ostream>

#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/text/quote.h"
#include "service/cli/clog/log.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/lookups.h"

namespace jovix::cmd {

namespace errors = platform::errors;

Error runImagesLs(const Context& ctx, const ImagesLsOptions& o, const Factory& f,
                  const IOStreams& io) {
  auto client = f.Legacy(ctx);
  if (!client.ok()) return client.error();

  auto imgs = getImgs(ctx, **client, getImgsConf{o.user, o.org});
  if (!imgs.ok()) return imgs.error();
  if (imgs->empty()) clog::LogInfo("no images found");

  if (o.output == "json") {
    return errors::Wrap(writeJSON(io.Out, *imgs, true), "write images as JSON");
  }
  if (o.output == "human") return errors::Wrap(writeTable(io.Out, *imgs), "write table");
  return errors::New(
      fmt::format("{} is not a supported value for --output", platform::text::Quote(o.output)));
}

std::unique_ptr<platform::cli::Command> imgsCmd(const FactoryMaker& mk) {
  auto o = std::make_shared<ImagesLsOptions>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "images";
  c->Short = "Manage Jovix images";
  c->Long = "Manage existing images and/or import new ones.";
  c->PersistentFlags().String(&o->user, "user", "", "me", "Specifies the user by email");
  c->AddCommand(lsImgsCommand(o, mk));
  return c;
}

std::unique_ptr<platform::cli::Command> lsImgsCommand(std::shared_ptr<ImagesLsOptions> o,
                                                      const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Short = "list all images available to the active user";
  c->Long = "List all Jovix images available to the active user.";
  c->Run = bindRun(o, mk, runImagesLs);
  c->Flags().String(&o->org, "org", "", "", "organization name");
  c->Flags().String(&o->output, "output", "", "human", "human | json");
  return c;
}

}  // namespace jovix::cmd
