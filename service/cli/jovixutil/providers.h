// Workspace providers looked up by name or as the built-in default, and
// workspaces paired with the provider that runs them.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::jovixutil {

struct WorkspaceWithWorkspaceProvider {
  legacy::Workspace Workspace;
  legacy::GenericProvider WorkspaceProvider;
};

// The providers of the set, in generic form (Kubernetes, then EC2, then
// Docker), that pred accepts.
Result<std::vector<legacy::GenericProvider>> FilterWorkspaceProviders(
    const legacy::WorkspaceProviders& providers,
    const std::function<bool(const legacy::GenericProvider&)>& pred);

// The first provider named exactly name; legacy::ErrNotFound when none is.
Result<legacy::GenericProvider> ProviderByName(const Context& ctx, const legacy::Client& client,
                                               std::string_view name);

// The first built-in provider; legacy::ErrNotFound when none is.
Result<legacy::GenericProvider> DefaultWorkspaceProvider(const Context& ctx,
                                                         const legacy::Client& client);

// One pair per workspace, in order; fails as a whole when a workspace's
// resource pool names no provider.
Result<std::vector<WorkspaceWithWorkspaceProvider>> WorkspacesWithProvider(
    const Context& ctx, const legacy::Client& client,
    const std::vector<legacy::Workspace>& workspaces);

}  // namespace jovix::jovixutil
