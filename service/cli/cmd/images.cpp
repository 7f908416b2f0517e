#include "service/cli/cmd/images.h"

#include <fmt/format.h>

#include <ostream>

#include "platform/json/record.h"
#include "platform/text/quote.h"
#include "service/cli/clog/log.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/lookups.h"
#include "service/cli/tablewriter/tablewriter.h"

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
    auto facade = newClient(ctx, cmd, true);
    if (!facade) return facade.error();
    auto client = (*facade)->Legacy();

    auto imgs = getImgs(ctx, *client, getImgsConf{*user, *org});
    if (!imgs) return imgs.error();
    if (imgs->empty()) clog::LogInfo("no images found");

    std::ostream& out = cmd.OutOrStdout();
    if (*outputFmt == "json") {
      auto text = platform::json::MarshalIndent(*imgs);
      if (!text) return errors::Wrap(text.error(), "write images as JSON");
      out << *text << '\n';
      out.flush();
      if (!out) return errors::Wrap(errors::New("write failed"), "write images as JSON");
      return {};
    }
    if (*outputFmt == "human") {
      Error err = tablewriter::WriteTable(out, static_cast<int>(imgs->size()),
                                          [&](int i) -> const legacy::Image& { return (*imgs)[i]; });
      if (!err && !out) err = errors::New("write failed");
      return errors::Wrap(err, "write table");
    }
    return errors::New(fmt::format("{} is not a supported value for --output", platform::text::Quote(*outputFmt)));
  };
  c->Flags().String(org.get(), "org", "", "", "organization name");
  c->Flags().String(outputFmt.get(), "output", "", "human", "human | json");
  return c;
}

}  // namespace jovix::cmd
