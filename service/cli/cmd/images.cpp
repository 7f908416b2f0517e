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

std::unique_ptr<platform::cli::Command> imgsCmd() {
  auto user = std::make_shared<std::string>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "images";
  c->Short = "Manage Jovix images";
  c->Long = "Manage existing images and/or import new ones.";
  c->PersistentFlags().String(user.get(), "user", "", "me", "Specifies the user by email");
  c->AddCommand(lsImgsCommand(user));
  return c;
}

std::unique_ptr<platform::cli::Command> lsImgsCommand(std::shared_ptr<std::string> user) {
  auto org = std::make_shared<std::string>();
  auto outputFmt = std::make_shared<std::string>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Short = "list all images available to the active user";
  c->Long = "List all Jovix images available to the active user.";
  c->Run = [user, org, outputFmt](platform::cli::Command& cmd, const platform::cli::ArgList&) -> Error {
    Context ctx = cmd.Context();
    auto client = legacyClient(ctx, cmd);
    if (!client) return client.error();

    auto imgs = getImgs(ctx, **client, getImgsConf{*user, *org});
    if (!imgs) return imgs.error();
    if (imgs->empty()) clog::LogInfo("no images found");

    std::ostream& out = cmd.OutOrStdout();
    if (*outputFmt == "json") return errors::Wrap(writeJSON(out, *imgs, true), "write images as JSON");
    if (*outputFmt == "human") return errors::Wrap(writeTable(out, *imgs), "write table");
    return errors::New(fmt::format("{} is not a supported value for --output", platform::text::Quote(*outputFmt)));
  };
  c->Flags().String(org.get(), "org", "", "", "organization name");
  c->Flags().String(outputFmt.get(), "output", "", "human", "human | json");
  return c;
}

}  // namespace jovix::cmd
