#include "service/cli/jovixutil/providers.h"

#include <map>
#include <string>

#include "pkg/jovixsdk/legacy/errors.h"

namespace jovix::jovixutil {

namespace errors = platform::errors;

Result<std::vector<legacy::GenericProvider>> FilterWorkspaceProviders(
    const legacy::WorkspaceProviders& providers,
    const std::function<bool(const legacy::GenericProvider&)>& pred) {
  auto all = providers.ToGeneric();
  if (!all.ok()) return errors::Wrap(all.error(), "convert all providers to generic");
  std::vector<legacy::GenericProvider> out;
  for (auto& p : *all) {
    if (pred(p)) out.push_back(std::move(p));
  }
  return out;
}

namespace {

Result<legacy::GenericProvider> firstProvider(
    const Context& ctx, const legacy::Client& client,
    const std::function<bool(const legacy::GenericProvider&)>& pred) {
  auto providers = client.WorkspaceProviders(ctx);
  if (!providers.ok()) return providers.error();
  auto found = FilterWorkspaceProviders(*providers, pred);
  if (!found.ok()) return errors::Wrap(found.error(), "filter providers");
  if (found->empty()) return legacy::ErrNotFound;
  return std::move(found->front());
}

}  // namespace

Result<legacy::GenericProvider> ProviderByName(const Context& ctx, const legacy::Client& client,
                                               std::string_view name) {
  // The predicate holds name by reference, which is enough because it is called only until
  // firstProvider returns.
  return firstProvider(ctx, client,
                       [&](const legacy::GenericProvider& p) { return p.fields.name == name; });
}

Result<legacy::GenericProvider> DefaultWorkspaceProvider(const Context& ctx,
                                                         const legacy::Client& client) {
  return firstProvider(ctx, client,
                       [](const legacy::GenericProvider& p) { return p.fields.built_in; });
}

Result<std::vector<WorkspaceWithWorkspaceProvider>> WorkspacesWithProvider(
    const Context& ctx, const legacy::Client& client,
    const std::vector<legacy::Workspace>& workspaces) {
  auto providers = client.WorkspaceProviders(ctx);
  if (!providers.ok()) return errors::Wrap(providers.error(), "get workspace providers");
  auto generic = providers->ToGeneric();
  if (!generic.ok()) return errors::Wrap(generic.error(), "convert workspace providers to generic");
  std::map<std::string, legacy::GenericProvider, std::less<>> byID;
  for (auto& p : *generic) byID.insert_or_assign(p.fields.id, std::move(p));  // later wins

  std::vector<WorkspaceWithWorkspaceProvider> out;
  out.reserve(workspaces.size());
  for (const auto& ws : workspaces) {
    auto it = byID.find(ws.resource_pool_id);
    if (it == byID.end())
      return errors::Wrap(legacy::ErrNotFound, "fetch workspace workspace provider");
    out.push_back({ws, it->second});
  }
  return out;
}

}  // namespace jovix::jovixutil
