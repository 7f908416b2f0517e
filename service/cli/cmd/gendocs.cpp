/*
 * Builds a hidden command that writes markdown pages for a command tree into the given folder; it
 * keeps only a pointer to the root, which must outlive it.
 */
#include "lib/xcli/xcli.h"
#include "platform/cli/markdown.h"
#include "service/cli/cmd/root.h"

namespace jovix::cmd {

std::unique_ptr<Command> genDocsCmd(Command& root) {
  auto c = std::make_unique<Command>();
  c->Use = "gen-docs [dir_path]";
  c->Short = "Generate a markdown documentation tree for the root command.";
  c->Example = "jovix gen-docs ./docs";
  c->Hidden = true;
  c->Args = xcli::ExactArgs(1);
  Command* r = &root;
  c->Run = [r](Command&, const ArgList& args) -> jovix::Error {
    return platform::cli::GenMarkdownTree(*r, args[0]);
  };
  return c;
}

}  // namespace jovix::cmd
