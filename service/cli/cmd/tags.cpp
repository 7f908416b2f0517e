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
    if (!err.ok() && first.ok()) first = std::move(err);
  }
  return first;
}

}  // namespace

Error runTagsLs(const Context& ctx, const TagsLsOptions& o, const Factory& f, const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto img = findImg(ctx, *client, findImgConf{"me", o.image, o.org});
  if (!img.ok()) return img.error();
  auto tags = client->ImageTags(ctx, img->id);
  if (!tags.ok()) return tags.error();

  if (o.output == "json") return writeJSON(io.Out, *tags);
  if (o.output == "human") return writeTable(io.Out, *tags);
  return clog::Error("unknown --output value");
}

Error runTagsCreate(const Context& ctx, const TagsCreateOptions& o, const Factory& f,
                    const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto img = findImg(ctx, *client, findImgConf{"me", o.image, o.org});
  if (!img.ok()) return errors::Wrap(img.error(), "find image");
  legacy::CreateImageTagReq req;
  req.tag = o.tag;
  req.default_ = o.makeDefault;
  auto created = client->CreateImageTag(ctx, img->id, req);
  if (!created.ok()) return errors::Wrap(created.error(), "create image tag");
  clog::LogSuccess("created new tag");
  return {};
}

Error runTagsRm(const Context& ctx, const TagsRmOptions& o, const Factory& f, const IOStreams&) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto img = findImg(ctx, *client, findImgConf{"me", o.image, o.org});
  if (!img.ok()) return img.error();
  Error err = client->DeleteImageTag(ctx, img->id, o.tag);
  if (!err.ok()) return err;
  clog::LogSuccess("removed tag");
  return {};
}

std::unique_ptr<platform::cli::Command> tagsCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "tags";
  c->Short = "operate on Jovix image tags";
  c->Hidden = true;
  Error ignored;
  c->AddCommand(tagsLsCmd(&ignored, mk));
  c->AddCommand(tagsCreateCmd(&ignored, mk));
  c->AddCommand(tagsRmCmd(&ignored, mk));
  return c;
}

std::unique_ptr<platform::cli::Command> tagsLsCmd(Error* markErr, const FactoryMaker& mk) {
  auto o = std::make_shared<TagsLsOptions>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "ls";
  c->Example = "jovix tags ls --image ubuntu --org default --output json";
  c->Run = bindRun(o, mk, runTagsLs);
  c->Flags().String(&o->org, "org", "", "", "organization by name");
  c->Flags().String(&o->image, "image", "i", "", "image by name");
  c->Flags().String(&o->output, "output", "", "human", "output format (human|json)");
  Error err = markRequired(*c, {"org", "image"});
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<platform::cli::Command> tagsCreateCmd(Error* markErr, const FactoryMaker& mk) {
  auto o = std::make_shared<TagsCreateOptions>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "create [tag]";
  c->Short = "add an image tag";
  c->Long = "allow users to create workspaces with this image tag";
  c->Example = "jovix tags create latest --image ubuntu --org default";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(o, mk, runTagsCreate,
                   [](TagsCreateOptions& o, const platform::cli::ArgList& a) { o.tag = a[0]; });
  c->Flags().String(&o->image, "image", "i", "", "image name");
  c->Flags().String(&o->org, "org", "o", "", "organization name");
  c->Flags().Bool(&o->makeDefault, "default", "", false, "make this tag the default for its image");
  Error err = markRequired(*c, {"image", "org"});
  if (markErr) *markErr = std::move(err);
  return c;
}

std::unique_ptr<platform::cli::Command> tagsRmCmd(Error* markErr, const FactoryMaker& mk) {
  auto o = std::make_shared<TagsRmOptions>();
  auto c = std::make_unique<platform::cli::Command>();
  c->Use = "rm [tag]";
  c->Short = "remove an image tag";
  c->Example = "jovix tags rm latest --image ubuntu --org default";
  c->Args = xcli::ExactArgs(1);
  c->Run = bindRun(o, mk, runTagsRm,
                   [](TagsRmOptions& o, const platform::cli::ArgList& a) { o.tag = a[0]; });
  c->Flags().String(&o->org, "org", "o", "", "organization by name");
  c->Flags().String(&o->image, "image", "i", "", "image by name");
  Error err = markRequired(*c, {"org", "image"});
  if (markErr) *markErr = std::move(err);
  return c;
}

}  // namespace jovix::cmd
