// The request of a workspace edit: the resources the user gave, the rest
// from the new image's defaults or the workspace's current values; the disk
// never shrinks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

struct updateConf {
  float cpu = 0;  // 0: not given
  float memGB = 0;
  int64_t diskGB = 0;
  int64_t gpus = 0;
  legacy::Workspace workspace;
  std::string user;
  std::string image;  // empty: keep the workspace's image
  std::string imageTag;
  std::string orgName;
  std::optional<legacy::Duration> workspaceAutoOffDuration;  // only when given
};

// Prints the "disk can not be shrunk" warning when it keeps the current disk.
Result<legacy::UpdateWorkspaceReq> buildUpdateReq(const Context& ctx, const legacy::Client& client,
                                                  const updateConf& conf);

}  // namespace jovix::cmd
