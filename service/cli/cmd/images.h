// The images command group, and the hidden tags group that manages the
// tags of one image.
#pragma once

#include <memory>
#include <string>

#include "platform/cli/command.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

struct ImagesLsOptions {
  std::string user;  // the group's persistent --user
  std::string org;
  std::string output;
};
Error runImagesLs(const Context& ctx, const ImagesLsOptions& o, const Factory& f,
                  const IOStreams& io);

std::unique_ptr<platform::cli::Command> imgsCmd(const FactoryMaker& mk = defaultFactory);
// o's user is bound by the group.
std::unique_ptr<platform::cli::Command> lsImgsCommand(std::shared_ptr<ImagesLsOptions> o,
                                                      const FactoryMaker& mk);

struct TagsLsOptions {
  std::string org;
  std::string image;
  std::string output;
};
Error runTagsLs(const Context& ctx, const TagsLsOptions& o, const Factory& f, const IOStreams& io);

struct TagsCreateOptions {
  std::string tag;
  std::string org;
  std::string image;
  bool makeDefault = false;
};
Error runTagsCreate(const Context& ctx, const TagsCreateOptions& o, const Factory& f,
                    const IOStreams& io);

struct TagsRmOptions {
  std::string tag;
  std::string org;
  std::string image;
};
Error runTagsRm(const Context& ctx, const TagsRmOptions& o, const Factory& f, const IOStreams& io);

std::unique_ptr<platform::cli::Command> tagsCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> tagsLsCmd(Error* markErr,
                                                  const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> tagsCreateCmd(Error* markErr,
                                                      const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> tagsRmCmd(Error* markErr,
                                                  const FactoryMaker& mk = defaultFactory);

}  // namespace jovix::cmd
