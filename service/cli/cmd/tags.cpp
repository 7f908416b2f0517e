#include <ostream>

#include "lib/xcli/xcli.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "service/cli/clog/log.h"
#include "service/cli/clog/message.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/cmdutil.h"
#include "service/cli/cmd/images.h"
#include "service/cli/cmd/lookups.h"

namespace jovix::cmd {

namespace errors = platform::errors;

namespace {

// Marks each name required; the first failure is kept.
Error markRequired(platform::cli::Command& c, std::initializer_list<std::string_view> names) {
  Error first;
  for (auto name : names) {
    Error err = c.MarkFlagRequired(name);
    if (err && !first) first = std::move(err);
  }
  return first;
}

}  // namespace

std::unique_ptr<platform::cli::Command> tagsCmd() {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "tags";
  c->Short = "operate on Jovix image tags";
  c->Hidden = true;
  Error ignored;
  c->AddCommand(tagsLsCmd(&ignored));
  c->AddCommand(tagsCreateCmd(&ignored));
  c->AddCommand(tagsRmCmd(&ignored));
  return c;
}

std::unique_ptr<platform::cli::Command> tagsLsCmd(Error* markErr) {
  auto org = std::make_shared<std::string>();
  auto image = std::make_shared<std::string>();
  auto outputFmt = std::make_shared<std::string>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Example = "jovix tags ls --image ubuntu --org default --output json";
  c->Run = [org, image, outputFmt](platform::cli::Command& cmd, const platform::cli::ArgList&) -> Error {
    Context ctx = cmd.Context();
    auto facade = newClient(ctx, cmd, true);
    if (!facade) return facade.error();
    auto client = (*facade)->Legacy();

    auto img = findImg(ctx, *client, findImgConf{"me", *image, *org});
    if (!img) return img.error();
    auto tags = client->ImageTags(ctx, img->id);
    if (!tags) return tags.error();

    std::ostream& out = cmd.OutOrStdout();
    if (*outputFmt == "json") return writeJSON(out, *tags);
    if (*outputFmt == "human") return writeTable(out, *tags);
    return clog::Error("unknown --output value");
  };
  c->Flags().String(org.get(), "org", "", "", "organization by name");
  c->Flags().String(image.get(), "image", "i", "", "image by name");
  c->Flags().String(outputFmt.get(), "output", "", "human", "output format (human|json)");
  Error err = markRequired(*c, {"org", "image"});
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<platform::cli::Command> tagsCreateCmd(Error* markErr) {
  auto org = std::make_shared<std::string>();
  auto image = std::make_shared<std::string>();
  auto makeDefault = std::make_shared<bool>(false);
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "create [tag]";
  c->Short = "add an image tag";
  c->Long = "allow users to create workspaces with this image tag";
  c->Example = "jovix tags create latest --image ubuntu --org default";
  c->Args = xcli::ExactArgs(1);
  c->Run = [org, image, makeDefault](platform::cli::Command& cmd, const platform::cli::ArgList& args) -> Error {
    Context ctx = cmd.Context();
    auto facade = newClient(ctx, cmd, true);
    if (!facade) return facade.error();
    auto client = (*facade)->Legacy();

    auto img = findImg(ctx, *client, findImgConf{"me", *image, *org});
    if (!img) return errors::Wrap(img.error(), "find image");
    legacy::CreateImageTagReq req;
    req.tag = std::string(args[0]);
    req.default_ = *makeDefault;
    auto created = client->CreateImageTag(ctx, img->id, req);
    if (!created) return errors::Wrap(created.error(), "create image tag");
    clog::LogSuccess("created new tag");
    return {};
  };
  c->Flags().String(image.get(), "image", "i", "", "image name");
  c->Flags().String(org.get(), "org", "o", "", "organization name");
  c->Flags().Bool(makeDefault.get(), "default", "", false, "make this tag the default for its image");
  Error err = markRequired(*c, {"image", "org"});
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<platform::cli::Command> tagsRmCmd(Error* markErr) {
  auto org = std::make_shared<std::string>();
  auto image = std::make_shared<std::string>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "rm [tag]";
  c->Short = "remove an image tag";
  c->Example = "jovix tags rm latest --image ubuntu --org default";
  c->Args = xcli::ExactArgs(1);
  c->Run = [org, image](platform::cli::Command& cmd, const platform::cli::ArgList& args) -> Error {
    Context ctx = cmd.Context();
    auto facade = newClient(ctx, cmd, true);
    if (!facade) return facade.error();
    auto client = (*facade)->Legacy();

    auto img = findImg(ctx, *client, findImgConf{"me", *image, *org});
    if (!img) return img.error();
    Error err = client->DeleteImageTag(ctx, img->id, args[0]);
    if (err) return err;
    clog::LogSuccess("removed tag");
    return {};
  };
  c->Flags().String(org.get(), "org", "o", "", "organization by name");
  c->Flags().String(image.get(), "image", "i", "", "image by name");
  Error err = markRequired(*c, {"org", "image"});
  if (markErr) *markErr = std::move(err);
  return c;
}

}  // namespace jovix::cmd
