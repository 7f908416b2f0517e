#include "lib/xcli/xcli.h"
#include "platform/cli/markdown.h"
#include "service/cli/cmd/root.h"

namespace jovix::cmd {

jovix::Error runGenDocs(const Context&, const GenDocsOptions& o, const Factory&, const IOStreams&) {
  return platform::cli::GenMarkdownTree(*o.root, o.dir);
}

std::unique_ptr<Command> genDocsCmd(Command& root) {
  auto c = std::make_unique<Command>();
  c->Use = "gen-docs [dir_path]";
  c->Short = "Generate a markdown documentation tree for the root command.";
  c->Example = "jovix gen-docs ./docs";
  c->Hidden = true;
  c->Args = xcli::ExactArgs(1);
  auto o = std::make_shared<GenDocsOptions>();
  o->root = &root;
  c->Run = [o](Command& cmd, const ArgList& args) -> jovix::Error {
    o->dir = args[0];
    return runGenDocs(cmd.Context(), *o, Factory{}, streamsOf(cmd));
  };
  return c;
}

}  // namespace jovix::cmd
