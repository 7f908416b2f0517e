// The rows of the human workspace table: each workspace with its image's
// repository and its provider's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/json/record.h"

namespace jovix::jovixutil {

struct WorkspaceTable {
  std::string Name;
  std::string Image;
  float CPU = 0;
  float MemoryGB = 0;
  int64_t DiskGB = 0;
  std::string Status;
  std::string Provider;
  bool CVM = false;

  static constexpr auto Describe() {
    namespace json = platform::json;
    using T = WorkspaceTable;
    return json::Fields(json::Field("Name", "Name", &T::Name).Table("Name"),
                        json::Field("Image", "Image", &T::Image).Table("Image"),
                        json::Field("CPU", "CPU", &T::CPU).Table("vCPU"),
                        json::Field("MemoryGB", "MemoryGB", &T::MemoryGB).Table("MemoryGB"),
                        json::Field("DiskGB", "DiskGB", &T::DiskGB).Table("DiskGB"),
                        json::Field("Status", "Status", &T::Status).Table("Status"),
                        json::Field("Provider", "Provider", &T::Provider).Table("Provider"),
                        json::Field("CVM", "CVM", &T::CVM).Table("CVM"));
  }
};

// One row per workspace, in order. Fails when an image fetch fails or a
// workspace's provider is missing.
Result<std::vector<WorkspaceTable>> WorkspacesHumanTable(
    const Context& ctx, const legacy::Client& client,
    const std::vector<legacy::Workspace>& workspaces);

}  // namespace jovix::jovixutil
