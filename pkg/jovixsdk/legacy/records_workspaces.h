// Records of workspaces: the workspace with its latest measured state and
// rebuild reasons, and the bodies of workspace creation and editing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pkg/jovixsdk/legacy/duration.h"
#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::legacy {

namespace json = platform::json;

// A workspace's container state; "ON" means running.
using WorkspaceStatus = std::string;

struct WorkspaceStat {
  platform::time::Time time;
  platform::time::Time last_online;
  WorkspaceStatus container_status;
  std::string stat_error;
  float cpu_usage = 0;
  int64_t memory_total = 0;
  float memory_usage = 0;
  // Both disk members are integers, so a used share needs a conversion to floating point first: 30
  // / 100 is 0 in integer division.
  int64_t disk_total = 0;
  int64_t disk_used = 0;

  // How a table cell shows the state.
  std::string String() const { return container_status; }

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Time", "time", &WorkspaceStat::time),
        json::Field("LastOnline", "last_online", &WorkspaceStat::last_online),
        json::Field("ContainerStatus", "container_status", &WorkspaceStat::container_status),
        json::Field("StatError", "stat_error", &WorkspaceStat::stat_error),
        json::Field("CPUUsage", "cpu_usage", &WorkspaceStat::cpu_usage),
        json::Field("MemoryTotal", "memory_total", &WorkspaceStat::memory_total),
        json::Field("MemoryUsage", "memory_usage", &WorkspaceStat::memory_usage),
        json::Field("DiskTotal", "disk_total", &WorkspaceStat::disk_total),
        json::Field("DiskUsed", "disk_used", &WorkspaceStat::disk_used));
  }
};

// A reason why a workspace needs a rebuild.
struct RebuildMessage {
  std::string text;
  bool required = false;
  Duration auto_off_threshold;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Text", "text", &RebuildMessage::text),
        json::Field("Required", "required", &RebuildMessage::required),
        json::Field("AutoOffThreshold", "auto_off_threshold", &RebuildMessage::auto_off_threshold));
  }
};

struct Workspace {
  std::string id;
  std::string name;
  std::string image_id;
  std::string image_tag;
  std::string organization_id;
  std::string user_id;
  platform::time::Time last_built_at;
  float cpu_cores = 0;
  float memory_gb = 0;
  int64_t disk_gb = 0;
  int64_t gpus = 0;
  bool updating = false;
  // Held by value, so a workspace without a measurement still has a state here; its String() is
  // then empty and the Status cell blank.
  WorkspaceStat latest_stat;
  json::List<RebuildMessage> rebuild_messages;
  platform::time::Time created_at;
  platform::time::Time updated_at;
  platform::time::Time last_opened_at;
  platform::time::Time last_connection_at;
  Duration auto_off_threshold;
  bool use_container_vm = false;
  std::string resource_pool_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &Workspace::id).Table("-"),
        json::Field("Name", "name", &Workspace::name).Table("Name"),
        json::Field("ImageID", "image_id", &Workspace::image_id).Table("-"),
        json::Field("ImageTag", "image_tag", &Workspace::image_tag).Table("ImageTag"),
        json::Field("OrganizationID", "organization_id", &Workspace::organization_id).Table("-"),
        json::Field("UserID", "user_id", &Workspace::user_id).Table("-"),
        json::Field("LastBuiltAt", "last_built_at", &Workspace::last_built_at).Table("-"),
        json::Field("CPUCores", "cpu_cores", &Workspace::cpu_cores).Table("CPUCores"),
        json::Field("MemoryGB", "memory_gb", &Workspace::memory_gb).Table("MemoryGB"),
        json::Field("DiskGB", "disk_gb", &Workspace::disk_gb).Table("DiskGB"),
        json::Field("GPUs", "gpus", &Workspace::gpus).Table("-"),
        json::Field("Updating", "updating", &Workspace::updating).Table("-"),
        json::Field("LatestStat", "latest_stat", &Workspace::latest_stat).Table("Status"),
        json::Field("RebuildMessages", "rebuild_messages", &Workspace::rebuild_messages).Table("-"),
        json::Field("CreatedAt", "created_at", &Workspace::created_at).Table("-"),
        json::Field("UpdatedAt", "updated_at", &Workspace::updated_at).Table("-"),
        json::Field("LastOpenedAt", "last_opened_at", &Workspace::last_opened_at).Table("-"),
        json::Field("LastConnectionAt", "last_connection_at", &Workspace::last_connection_at)
            .Table("-"),
        json::Field("AutoOffThreshold", "auto_off_threshold", &Workspace::auto_off_threshold)
            .Table("-"),
        json::Field("UseContainerVM", "use_container_vm", &Workspace::use_container_vm)
            .Table("CVM"),
        json::Field("ResourcePoolID", "resource_pool_id", &Workspace::resource_pool_id).Table("-"));
  }
};

struct CreateWorkspaceRequest {
  std::string name;
  std::string image_id;
  // The key here is org_id, while Workspace uses organization_id, so the JSON of one record cannot
  // be read as the other.
  std::string org_id;
  std::string image_tag;
  float cpu_cores = 0;
  float memory_gb = 0;
  int64_t disk_gb = 0;
  int64_t gpus = 0;
  bool use_container_vm = false;
  std::string resource_pool_id;
  // Sent as autostart_enabled, a key that does not follow the member name.
  bool enable_auto_start = false;
  // Creation and editing use the key workspace_auto_off_threshold, while Workspace and
  // RebuildMessage use auto_off_threshold.
  Duration workspace_auto_off_threshold;
  // This and template_id are left out of the body when empty, so the server sees no key at all
  // instead of an empty identifier.
  std::string for_user_id;
  std::string template_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Name", "name", &CreateWorkspaceRequest::name),
        json::Field("ImageID", "image_id", &CreateWorkspaceRequest::image_id),
        json::Field("OrgID", "org_id", &CreateWorkspaceRequest::org_id),
        json::Field("ImageTag", "image_tag", &CreateWorkspaceRequest::image_tag),
        json::Field("CPUCores", "cpu_cores", &CreateWorkspaceRequest::cpu_cores),
        json::Field("MemoryGB", "memory_gb", &CreateWorkspaceRequest::memory_gb),
        json::Field("DiskGB", "disk_gb", &CreateWorkspaceRequest::disk_gb),
        json::Field("GPUs", "gpus", &CreateWorkspaceRequest::gpus),
        json::Field("UseContainerVM", "use_container_vm",
                    &CreateWorkspaceRequest::use_container_vm),
        json::Field("ResourcePoolID", "resource_pool_id",
                    &CreateWorkspaceRequest::resource_pool_id),
        json::Field("EnableAutoStart", "autostart_enabled",
                    &CreateWorkspaceRequest::enable_auto_start),
        json::Field("WorkspaceAutoOffThreshold", "workspace_auto_off_threshold",
                    &CreateWorkspaceRequest::workspace_auto_off_threshold),
        json::Field("ForUserID", "for_user_id", &CreateWorkspaceRequest::for_user_id).OmitEmpty(),
        json::Field("TemplateID", "template_id", &CreateWorkspaceRequest::template_id).OmitEmpty());
  }
};

// A workspace edit: every member is sent, null when unset; nothing set at
// all asks for a rebuild.
struct UpdateWorkspaceReq {
  std::optional<std::string> image_id;
  std::optional<std::string> image_tag;
  // Optional so that 0 and "not given" stay apart: a set 0 is sent as 0, an unset size as null.
  // Copying the plain members of a Workspace into this record would set them all and turn a
  // partial edit into a full one.
  std::optional<float> cpu_cores;
  std::optional<float> memory_gb;
  std::optional<int64_t> disk_gb;
  std::optional<int64_t> gpus;
  // In CreateWorkspaceRequest an empty template_id is dropped; here an unset one is sent as null,
  // and a set one as text even if that text is empty.
  std::optional<std::string> template_id;
  std::optional<Duration> workspace_auto_off_threshold;

  static constexpr auto Describe() {
    return json::Fields(json::Field("ImageID", "image_id", &UpdateWorkspaceReq::image_id),
                        json::Field("ImageTag", "image_tag", &UpdateWorkspaceReq::image_tag),
                        json::Field("CPUCores", "cpu_cores", &UpdateWorkspaceReq::cpu_cores),
                        json::Field("MemoryGB", "memory_gb", &UpdateWorkspaceReq::memory_gb),
                        json::Field("DiskGB", "disk_gb", &UpdateWorkspaceReq::disk_gb),
                        json::Field("GPUs", "gpus", &UpdateWorkspaceReq::gpus),
                        json::Field("TemplateID", "template_id", &UpdateWorkspaceReq::template_id),
                        json::Field("WorkspaceAutoOffThreshold", "workspace_auto_off_threshold",
                                    &UpdateWorkspaceReq::workspace_auto_off_threshold));
  }
};

}  // namespace jovix::legacy
