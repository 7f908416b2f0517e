// Workspaces built from a workspace template: create-from-config and
// edit-from-config, and policy-template, which sets the deployment's policy
// template and reports how the existing workspaces would be affected.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/records_users.h"
#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "service/cli/cmd/factory.h"

namespace jovix::cmd {

// create-from-config when update is false, edit-from-config when true.
std::unique_ptr<platform::cli::Command> workspaceFromConfigCmd(
    bool update, const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> setPolicyTemplate(const FactoryMaker& mk = defaultFactory);

// name is the --name flag of create, the positional word of edit; org and
// provider are create's only.
struct FromConfigOptions {
  bool update = false;
  std::string name;
  std::string org;
  std::string provider;
  std::string ref;
  std::string repoURL;
  std::string filepath;
  bool follow = false;
};
Error runWorkspaceFromConfig(const Context& ctx, const FromConfigOptions& o, const Factory& f,
                             const IOStreams& io);

struct PolicyTemplateOptions {
  bool dryRun = false;
  std::string filepath;
  std::string scope;
  bool restoreDefault = false;
};
Error runPolicyTemplate(const Context& ctx, const PolicyTemplateOptions& o, const Factory& f,
                        const IOStreams& io);

// The first organization named exactly needle; with an empty needle the
// first one marked default.
Result<legacy::Organization> selectOrg(std::string_view needle,
                                       const std::vector<legacy::Organization>& orgs);

}  // namespace jovix::cmd
