#include "service/cli/jovixutil/workspace_table.h"

#include <map>
#include <string_view>

#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "service/cli/jovixutil/images.h"

namespace jovix::jovixutil {

namespace errors = platform::errors;

Result<std::vector<WorkspaceTable>> WorkspacesHumanTable(
    const Context& ctx, const legacy::Client& client,
    const std::vector<legacy::Workspace>& workspaces) {
  auto images = MakeImageMap(ctx, client, workspaces);
  if (!images.ok()) return images.error();
  auto providers = client.WorkspaceProviders(ctx);
  if (!providers.ok()) return errors::Wrap(providers.error(), "list workspace providers");
  auto generic = providers->ToGeneric();
  if (!generic.ok()) return errors::Wrap(generic.error(), "convert workspace providers to generic");
  std::map<std::string, std::string, std::less<>> providerName;
  for (const auto& p : *generic) providerName.insert_or_assign(p.fields.id, p.fields.name);

  std::vector<WorkspaceTable> rows;
  rows.reserve(workspaces.size());
  for (const auto& ws : workspaces) {
    auto prov = providerName.find(ws.resource_pool_id);
    if (prov == providerName.end())
      return errors::Wrap(legacy::ErrNotFound, "fetch workspace workspace provider");
    std::string_view repository;
    if (auto img = images->find(ws.image_id); img != images->end())
      repository = img->second.repository;
    // "repository:tag" in one allocation: this runs once per workspace.
    std::string image;
    image.reserve(repository.size() + 1 + ws.image_tag.size());
    image.append(repository).append(1, ':').append(ws.image_tag);
    rows.push_back(WorkspaceTable{
        .Name = ws.name,
        .Image = std::move(image),
        .CPU = ws.cpu_cores,
        .MemoryGB = ws.memory_gb,
        .DiskGB = ws.disk_gb,
        .Status = ws.latest_stat.container_status,
        .Provider = prov->second,
        .CVM = ws.use_container_vm,
    });
  }
  return rows;
}

}  // namespace jovix::jovixutil
