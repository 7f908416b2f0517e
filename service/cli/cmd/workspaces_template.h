// Workspaces built from a workspace template: create-from-config and
// edit-from-config, and policy-template, which sets the deployment's policy
// template and reports how the existing workspaces would be affected.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/records_users.h"
#include "platform/cli/command.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

// create-from-config when update is false, edit-from-config when true.
std::unique_ptr<platform::cli::Command> workspaceFromConfigCmd(bool update);
std::unique_ptr<platform::cli::Command> setPolicyTemplate();

// The first organization named exactly needle; with an empty needle the
// first one marked default.
Result<legacy::Organization> selectOrg(std::string_view needle, const std::vector<legacy::Organization>& orgs);

}  // namespace jovix::cmd
