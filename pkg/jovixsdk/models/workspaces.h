// Typed API records of workspaces, their stats and limits, workspace templates
// and the applications that run inside a workspace.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// Plain value records for workspace data travelling as JSON: what a workspace is and how it is
// doing, what may be asked for when creating or changing one, and which applications run in it.
// Each struct pairs default-initialised members with a static Describe() that ties a JSON key to a
// member through a pointer to member, so no instance is needed to obtain the description. Nested
// records are held by value inside std::optional or json::List and bring their own Describe(). The
// records do no validation and hold no shared state. A new member takes part in JSON only once it
// is also listed in Describe().
struct WorkspaceStat {
  std::string container_status;
  double cpu_total = 0;
  double cpu_usage = 0;
  int64_t disk_total = 0;
  // Disk figures are whole int64_t numbers, while the CPU figures and memory_usage are doubles.
  // Dividing disk_used by disk_total without a cast truncates: 3 / 4 gives 0, not 0.75. The total
  // defaults to 0, so check it before dividing.
  int64_t disk_used = 0;
  std::string last_online;
  // The total is an integer but memory_usage is a double, so the two can't be assumed to be the
  // same kind of quantity; nothing in this record states their units.
  int64_t memory_total = 0;
  double memory_usage = 0;
  std::string reason;
  std::string stat_error;
  // Times in these records are kept as text exactly as they are carried; no parsing or format
  // check happens here, and an empty string is the default.
  std::string time;

  // This can be constexpr although the struct holds std::string members, because it builds only
  // from string literals and member pointers and never creates a WorkspaceStat.
  static constexpr auto Describe() {
    // In each entry the second string is the JSON key and the member pointer says where the value
    // lives. Renaming a C++ member is therefore harmless to the wire format as long as the key
    // string stays put, whereas editing the key changes what peers see.
    return json::Fields(
        json::Field("ContainerStatus", "container_status", &WorkspaceStat::container_status)
            .OmitEmpty(),
        json::Field("CPUTotal", "cpu_total", &WorkspaceStat::cpu_total).OmitEmpty(),
        json::Field("CPUUsage", "cpu_usage", &WorkspaceStat::cpu_usage).OmitEmpty(),
        json::Field("DiskTotal", "disk_total", &WorkspaceStat::disk_total).OmitEmpty(),
        json::Field("DiskUsed", "disk_used", &WorkspaceStat::disk_used).OmitEmpty(),
        json::Field("LastOnline", "last_online", &WorkspaceStat::last_online).OmitEmpty(),
        json::Field("MemoryTotal", "memory_total", &WorkspaceStat::memory_total).OmitEmpty(),
        json::Field("MemoryUsage", "memory_usage", &WorkspaceStat::memory_usage).OmitEmpty(),
        json::Field("Reason", "reason", &WorkspaceStat::reason).OmitEmpty(),
        json::Field("StatError", "stat_error", &WorkspaceStat::stat_error).OmitEmpty(),
        json::Field("Time", "time", &WorkspaceStat::time).OmitEmpty());
  }
};

// One notice about rebuilding a workspace. The flag and the text are independent: nothing here
// stops required from being true with an empty text, so a reader should not infer one from the
// other.
struct RebuildMessage {
  bool required = false;
  std::string text;

  // Both keys are marked OmitEmpty, so a message with empty text is written without "text".
  static constexpr auto Describe() {
    return json::Fields(json::Field("Required", "required", &RebuildMessage::required).OmitEmpty(),
                        json::Field("Text", "text", &RebuildMessage::text).OmitEmpty());
  }
};

// A workspace as the typed API sends it; an unset resource pool is written as
// null, unlike the other texts, which are left out when empty.
struct Workspace {
  // A plain integer with no unit in the type. The stored row and the create and update requests
  // name their counterpart workspace_auto_off_threshold, so code copying between them must map the
  // names by hand.
  int64_t auto_off_threshold = 0;
  bool autostart_enabled = false;
  // Cores and memory are doubles and can hold fractions such as 0.5 cores or 1.5 GB, whereas
  // disk_gb and gpus are whole numbers; assigning 1.5 to disk_gb would store 1.
  double cpu_cores = 0;
  std::string created_at;
  int64_t disk_gb = 0;
  json::List<std::string> features;
  int64_t gpus = 0;
  std::string id;
  std::string image_digest;
  std::string image_id;
  std::string image_tag;
  std::string instance_type;
  // Spelled last_built_at here but last_build_at in DBWorkspace, in the member and in the JSON key
  // alike; the two are not interchangeable when reading JSON.
  std::string last_built_at;
  std::string last_connection_at;
  std::string last_opened_at;
  // Held by value, which is why WorkspaceStat has to be defined above this struct. Test that it is
  // set before dereferencing: an unset stat is different from a stat whose numbers are all 0.
  std::optional<WorkspaceStat> latest_stat;
  double memory_gb = 0;
  std::string name;
  // The trailing underscore is there because namespace is a C++ keyword. The JSON key has no
  // underscore, so the difference stays inside the C++ code.
  std::string namespace_;
  std::string organization_id;
  // The elements are optional themselves, so a list of three entries may hold fewer than three
  // messages. Check each element before reading its text.
  json::List<std::optional<RebuildMessage>> rebuild_messages;
  // Optional, so that "no pool" and "a pool with an empty id" remain distinct. DBWorkspace and
  // CreateWorkspaceRequest use a plain string instead, where both cases collapse into the empty
  // string; converting to this type means deciding which one an empty string stands for.
  std::optional<std::string> resource_pool_id;
  std::string state;
  std::string template_version_id;
  std::string updated_at;
  bool updating = false;
  bool use_container_vm = false;
  std::string user_id;
  std::string username;
  // A separate switch next to auto_off_threshold. The record does not tie them together, so the
  // flag can be false while the threshold is non-zero, and the other way round.
  bool workspace_auto_off = false;

  // The missing OmitEmpty on three entries is deliberate to the format: "features",
  // "rebuild_messages" and "resource_pool_id" stay in the output even when there is nothing in
  // them. Adding the marker for uniformity would make those keys vanish for readers that expect
  // them.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AutoOffThreshold", "auto_off_threshold", &Workspace::auto_off_threshold)
            .OmitEmpty(),
        json::Field("AutostartEnabled", "autostart_enabled", &Workspace::autostart_enabled)
            .OmitEmpty(),
        json::Field("CPUCores", "cpu_cores", &Workspace::cpu_cores).OmitEmpty(),
        json::Field("CreatedAt", "created_at", &Workspace::created_at).OmitEmpty(),
        json::Field("DiskGb", "disk_gb", &Workspace::disk_gb).OmitEmpty(),
        json::Field("Features", "features", &Workspace::features),
        json::Field("Gpus", "gpus", &Workspace::gpus).OmitEmpty(),
        json::Field("ID", "id", &Workspace::id).OmitEmpty(),
        json::Field("ImageDigest", "image_digest", &Workspace::image_digest).OmitEmpty(),
        json::Field("ImageID", "image_id", &Workspace::image_id).OmitEmpty(),
        json::Field("ImageTag", "image_tag", &Workspace::image_tag).OmitEmpty(),
        json::Field("InstanceType", "instance_type", &Workspace::instance_type).OmitEmpty(),
        json::Field("LastBuiltAt", "last_built_at", &Workspace::last_built_at).OmitEmpty(),
        json::Field("LastConnectionAt", "last_connection_at", &Workspace::last_connection_at)
            .OmitEmpty(),
        json::Field("LastOpenedAt", "last_opened_at", &Workspace::last_opened_at).OmitEmpty(),
        json::Field("LatestStat", "latest_stat", &Workspace::latest_stat).OmitEmpty(),
        json::Field("MemoryGb", "memory_gb", &Workspace::memory_gb).OmitEmpty(),
        json::Field("Name", "name", &Workspace::name).OmitEmpty(),
        json::Field("Namespace", "namespace", &Workspace::namespace_).OmitEmpty(),
        json::Field("OrganizationID", "organization_id", &Workspace::organization_id).OmitEmpty(),
        json::Field("RebuildMessages", "rebuild_messages", &Workspace::rebuild_messages),
        json::Field("ResourcePoolID", "resource_pool_id", &Workspace::resource_pool_id),
        json::Field("State", "state", &Workspace::state).OmitEmpty(),
        json::Field("TemplateVersionID", "template_version_id", &Workspace::template_version_id)
            .OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &Workspace::updated_at).OmitEmpty(),
        json::Field("Updating", "updating", &Workspace::updating).OmitEmpty(),
        json::Field("UseContainerVM", "use_container_vm", &Workspace::use_container_vm).OmitEmpty(),
        json::Field("UserID", "user_id", &Workspace::user_id).OmitEmpty(),
        json::Field("Username", "username", &Workspace::username).OmitEmpty(),
        json::Field("WorkspaceAutoOff", "workspace_auto_off", &Workspace::workspace_auto_off)
            .OmitEmpty());
  }
};

// The stat as it hangs off DBWorkspace. It is close to WorkspaceStat but not the same shape: it
// adds environment_id, and has memory_limit and status where the other has memory_total and
// container_status. Neither type converts to the other, so a copy has to go member by member.
struct DBWorkspaceStat {
  double cpu_total = 0;
  double cpu_usage = 0;
  int64_t disk_total = 0;
  int64_t disk_used = 0;
  std::string environment_id;
  std::string last_online;
  // Plays the part in this record that memory_total plays in WorkspaceStat, under a different key;
  // JSON written from one type does not fill this member of the other.
  int64_t memory_limit = 0;
  double memory_usage = 0;
  std::string reason;
  std::string stat_error;
  std::string status;
  std::string time;

  // Keys follow this struct's own names, so "status" and "memory_limit" are written here, never
  // "container_status" or "memory_total".
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CPUTotal", "cpu_total", &DBWorkspaceStat::cpu_total).OmitEmpty(),
        json::Field("CPUUsage", "cpu_usage", &DBWorkspaceStat::cpu_usage).OmitEmpty(),
        json::Field("DiskTotal", "disk_total", &DBWorkspaceStat::disk_total).OmitEmpty(),
        json::Field("DiskUsed", "disk_used", &DBWorkspaceStat::disk_used).OmitEmpty(),
        json::Field("EnvironmentID", "environment_id", &DBWorkspaceStat::environment_id)
            .OmitEmpty(),
        json::Field("LastOnline", "last_online", &DBWorkspaceStat::last_online).OmitEmpty(),
        json::Field("MemoryLimit", "memory_limit", &DBWorkspaceStat::memory_limit).OmitEmpty(),
        json::Field("MemoryUsage", "memory_usage", &DBWorkspaceStat::memory_usage).OmitEmpty(),
        json::Field("Reason", "reason", &DBWorkspaceStat::reason).OmitEmpty(),
        json::Field("StatError", "stat_error", &DBWorkspaceStat::stat_error).OmitEmpty(),
        json::Field("Status", "status", &DBWorkspaceStat::status).OmitEmpty(),
        json::Field("Time", "time", &DBWorkspaceStat::time).OmitEmpty());
  }
};

// A workspace row as stored by the deployment; note the camel-case
// "imageVersionID".
struct DBWorkspace {
  // A credential, which is why its entry below carries Secret() as well as OmitEmpty(). Workspace
  // has no such member; keep it that way when copying a row into the API record.
  std::string agent_token;
  bool autostart_enabled = false;
  std::string build_cancelled_at;
  std::string created_at;
  std::string id;
  // A number, unlike image_id and the other ids in this record, which are text. Being a plain
  // integer it defaults to 0, and the record cannot tell an absent version from a version of 0.
  int64_t image_version_id = 0;
  std::string image_digest;
  std::string image_id;
  std::string image_tag;
  std::string invalid_message;
  std::string last_build_at;
  std::string last_connection_at;
  // Uses DBWorkspaceStat rather than WorkspaceStat, though both parents write it under the same
  // key "latest_stat". The nested keys differ, so the same JSON cannot be read into either parent
  // with equal results.
  std::optional<DBWorkspaceStat> latest_stat;
  std::string name;
  std::string organization_id;
  // The API record calls this namespace_ with the key "namespace"; here both member and key say
  // resource_namespace.
  std::string resource_namespace;
  // An empty string here is left out of the JSON altogether, whereas Workspace writes null for an
  // unset pool.
  std::string resource_pool_id;
  std::string state;
  std::string template_version_id;
  std::string updated_at;
  std::string user_id;
  std::string username;
  int64_t workspace_auto_off_threshold = 0;

  // Keep Secret() on the agent token entry if these lines are reordered or regenerated; it is the
  // only entry in these records that has it, so its loss is easy to overlook. The image version
  // key breaks the snake_case pattern and must be matched letter for letter.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AgentToken", "agent_token", &DBWorkspace::agent_token).OmitEmpty().Secret(),
        json::Field("AutostartEnabled", "autostart_enabled", &DBWorkspace::autostart_enabled)
            .OmitEmpty(),
        json::Field("BuildCancelledAt", "build_cancelled_at", &DBWorkspace::build_cancelled_at)
            .OmitEmpty(),
        json::Field("CreatedAt", "created_at", &DBWorkspace::created_at).OmitEmpty(),
        json::Field("ID", "id", &DBWorkspace::id).OmitEmpty(),
        json::Field("ImageVersionID", "imageVersionID", &DBWorkspace::image_version_id).OmitEmpty(),
        json::Field("ImageDigest", "image_digest", &DBWorkspace::image_digest).OmitEmpty(),
        json::Field("ImageID", "image_id", &DBWorkspace::image_id).OmitEmpty(),
        json::Field("ImageTag", "image_tag", &DBWorkspace::image_tag).OmitEmpty(),
        json::Field("InvalidMessage", "invalid_message", &DBWorkspace::invalid_message).OmitEmpty(),
        json::Field("LastBuildAt", "last_build_at", &DBWorkspace::last_build_at).OmitEmpty(),
        json::Field("LastConnectionAt", "last_connection_at", &DBWorkspace::last_connection_at)
            .OmitEmpty(),
        json::Field("LatestStat", "latest_stat", &DBWorkspace::latest_stat).OmitEmpty(),
        json::Field("Name", "name", &DBWorkspace::name).OmitEmpty(),
        json::Field("OrganizationID", "organization_id", &DBWorkspace::organization_id).OmitEmpty(),
        json::Field("ResourceNamespace", "resource_namespace", &DBWorkspace::resource_namespace)
            .OmitEmpty(),
        json::Field("ResourcePoolID", "resource_pool_id", &DBWorkspace::resource_pool_id)
            .OmitEmpty(),
        json::Field("State", "state", &DBWorkspace::state).OmitEmpty(),
        json::Field("TemplateVersionID", "template_version_id", &DBWorkspace::template_version_id)
            .OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &DBWorkspace::updated_at).OmitEmpty(),
        json::Field("UserID", "user_id", &DBWorkspace::user_id).OmitEmpty(),
        json::Field("Username", "username", &DBWorkspace::username).OmitEmpty(),
        json::Field("WorkspaceAutoOffThreshold", "workspace_auto_off_threshold",
                    &DBWorkspace::workspace_auto_off_threshold)
            .OmitEmpty());
  }
};

// The body of a request to create a workspace. Nothing is checked here: a default-constructed
// request has an empty name, image and organization and zero sizes, so the caller must fill in
// what it needs before sending.
struct CreateWorkspaceRequest {
  bool autostart_enabled = false;
  double cpu_cores = 0;
  int64_t disk_gb = 0;
  // Workspace reports its own type as instance_type, without the ec2_ prefix; the keys differ in
  // the same way.
  std::string ec2_instance_type;
  // Distinct from the user_id key found in the workspace records, so an owner id read from one of
  // them has to be assigned explicitly.
  std::string for_user_id;
  int64_t gpus = 0;
  std::string image_id;
  std::string image_tag;
  double memory_gb = 0;
  std::string name;
  // Shortened in this request only: the workspace records use organization_id for both member and
  // key.
  std::string org_id;
  std::string resource_pool_id;
  // Names a template, whereas the workspace records carry template_version_id. TemplateVersion
  // holds both its own id and a template_id, and so links the two.
  std::string template_id;
  bool use_container_vm = false;
  int64_t workspace_auto_off_threshold = 0;

  // Every entry is marked OmitEmpty, so a text the caller left empty is not sent as "" but is
  // missing from the body.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AutostartEnabled", "autostart_enabled",
                    &CreateWorkspaceRequest::autostart_enabled)
            .OmitEmpty(),
        json::Field("CPUCores", "cpu_cores", &CreateWorkspaceRequest::cpu_cores).OmitEmpty(),
        json::Field("DiskGb", "disk_gb", &CreateWorkspaceRequest::disk_gb).OmitEmpty(),
        json::Field("Ec2InstanceType", "ec2_instance_type",
                    &CreateWorkspaceRequest::ec2_instance_type)
            .OmitEmpty(),
        json::Field("ForUserID", "for_user_id", &CreateWorkspaceRequest::for_user_id).OmitEmpty(),
        json::Field("Gpus", "gpus", &CreateWorkspaceRequest::gpus).OmitEmpty(),
        json::Field("ImageID", "image_id", &CreateWorkspaceRequest::image_id).OmitEmpty(),
        json::Field("ImageTag", "image_tag", &CreateWorkspaceRequest::image_tag).OmitEmpty(),
        json::Field("MemoryGb", "memory_gb", &CreateWorkspaceRequest::memory_gb).OmitEmpty(),
        json::Field("Name", "name", &CreateWorkspaceRequest::name).OmitEmpty(),
        json::Field("OrgID", "org_id", &CreateWorkspaceRequest::org_id).OmitEmpty(),
        json::Field("ResourcePoolID", "resource_pool_id", &CreateWorkspaceRequest::resource_pool_id)
            .OmitEmpty(),
        json::Field("TemplateID", "template_id", &CreateWorkspaceRequest::template_id).OmitEmpty(),
        json::Field("UseContainerVM", "use_container_vm", &CreateWorkspaceRequest::use_container_vm)
            .OmitEmpty(),
        json::Field("WorkspaceAutoOffThreshold", "workspace_auto_off_threshold",
                    &CreateWorkspaceRequest::workspace_auto_off_threshold)
            .OmitEmpty());
  }
};

// The body of a request to change a workspace. It has a subset of the create request's members:
// name, for_user_id, org_id, resource_pool_id and use_container_vm are absent, so those can't be
// expressed through this type.
struct UpdateWorkspaceRequest {
  // Members here are plain values, not optionals, so the struct can't record whether the caller
  // set false or 0 on purpose or never touched the member.
  bool autostart_enabled = false;
  double cpu_cores = 0;
  int64_t disk_gb = 0;
  std::string ec2_instance_type;
  int64_t gpus = 0;
  std::string image_id;
  std::string image_tag;
  double memory_gb = 0;
  std::string template_id;
  int64_t workspace_auto_off_threshold = 0;

  // All keys match those of CreateWorkspaceRequest. Keep the two in step when adding a setting
  // that applies to both.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AutostartEnabled", "autostart_enabled",
                    &UpdateWorkspaceRequest::autostart_enabled)
            .OmitEmpty(),
        json::Field("CPUCores", "cpu_cores", &UpdateWorkspaceRequest::cpu_cores).OmitEmpty(),
        json::Field("DiskGb", "disk_gb", &UpdateWorkspaceRequest::disk_gb).OmitEmpty(),
        json::Field("Ec2InstanceType", "ec2_instance_type",
                    &UpdateWorkspaceRequest::ec2_instance_type)
            .OmitEmpty(),
        json::Field("Gpus", "gpus", &UpdateWorkspaceRequest::gpus).OmitEmpty(),
        json::Field("ImageID", "image_id", &UpdateWorkspaceRequest::image_id).OmitEmpty(),
        json::Field("ImageTag", "image_tag", &UpdateWorkspaceRequest::image_tag).OmitEmpty(),
        json::Field("MemoryGb", "memory_gb", &UpdateWorkspaceRequest::memory_gb).OmitEmpty(),
        json::Field("TemplateID", "template_id", &UpdateWorkspaceRequest::template_id).OmitEmpty(),
        json::Field("WorkspaceAutoOffThreshold", "workspace_auto_off_threshold",
                    &UpdateWorkspaceRequest::workspace_auto_off_threshold)
            .OmitEmpty());
  }
};

// Bounds on what a workspace may ask for. The record only carries the numbers and compares
// nothing. The set is not symmetric: CPU cores have a minimum but no maximum, and the workspace
// count has a maximum but no minimum.
struct WorkspaceLimits {
  // Independent of max_gpus and min_gpus: the type permits false together with a non-zero maximum,
  // so look at the flag as well as the numbers.
  bool gpus_enabled = false;
  int64_t max_disk_gb = 0;
  int64_t max_gpus = 0;
  // Memory and CPU bounds are doubles, matching memory_gb and cpu_cores in the requests; disk and
  // GPU bounds are integers, matching disk_gb and gpus. Keeping the pairs alike avoids mixed-type
  // comparisons.
  double max_mem_gb = 0;
  int64_t max_workspaces = 0;
  double min_cpu_cores = 0;
  int64_t min_disk_gb = 0;
  int64_t min_gpus = 0;
  double min_mem_gb = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("GpusEnabled", "gpus_enabled", &WorkspaceLimits::gpus_enabled).OmitEmpty(),
        json::Field("MaxDiskGb", "max_disk_gb", &WorkspaceLimits::max_disk_gb).OmitEmpty(),
        json::Field("MaxGpus", "max_gpus", &WorkspaceLimits::max_gpus).OmitEmpty(),
        json::Field("MaxMemGb", "max_mem_gb", &WorkspaceLimits::max_mem_gb).OmitEmpty(),
        json::Field("MaxWorkspaces", "max_workspaces", &WorkspaceLimits::max_workspaces)
            .OmitEmpty(),
        json::Field("MinCPUCores", "min_cpu_cores", &WorkspaceLimits::min_cpu_cores).OmitEmpty(),
        json::Field("MinDiskGb", "min_disk_gb", &WorkspaceLimits::min_disk_gb).OmitEmpty(),
        json::Field("MinGpus", "min_gpus", &WorkspaceLimits::min_gpus).OmitEmpty(),
        json::Field("MinMemGb", "min_mem_gb", &WorkspaceLimits::min_mem_gb).OmitEmpty());
  }
};

// Deployment-wide switches for workspaces plus a GPU vendor text. Both switches start out false,
// so a default-constructed record has the features off.
struct ConfigWorkspaces {
  bool enable_container_vms = false;
  bool enable_workspaces_as_code = false;
  // Free text as far as this type goes; no list of accepted vendors is enforced, so code branching
  // on it needs a path for unknown and empty values.
  std::string gpu_vendor;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("EnableContainerVms", "enable_container_vms",
                    &ConfigWorkspaces::enable_container_vms)
            .OmitEmpty(),
        json::Field("EnableWorkspacesAsCode", "enable_workspaces_as_code",
                    &ConfigWorkspaces::enable_workspaces_as_code)
            .OmitEmpty(),
        json::Field("GpuVendor", "gpu_vendor", &ConfigWorkspaces::gpu_vendor).OmitEmpty());
  }
};

// Locates a template by repository, ref and file path within it. The three are separate strings
// that are not combined or checked here.
struct TemplateRequest {
  std::string filepath;
  std::string ref;
  std::string repo_url;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Filepath", "filepath", &TemplateRequest::filepath).OmitEmpty(),
                        json::Field("Ref", "ref", &TemplateRequest::ref).OmitEmpty(),
                        json::Field("RepoURL", "repo_url", &TemplateRequest::repo_url).OmitEmpty());
  }
};

// One version of a template. id identifies the version and template_id its parent, so several
// versions can share a template_id; take care not to swap them, as both are plain strings and the
// compiler won't notice.
struct TemplateVersion {
  std::string commit;
  std::string commit_message;
  std::string created_at;
  std::string file_hash;
  std::string id;
  std::string template_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Commit", "commit", &TemplateVersion::commit).OmitEmpty(),
        json::Field("CommitMessage", "commit_message", &TemplateVersion::commit_message)
            .OmitEmpty(),
        json::Field("CreatedAt", "created_at", &TemplateVersion::created_at).OmitEmpty(),
        json::Field("FileHash", "file_hash", &TemplateVersion::file_hash).OmitEmpty(),
        json::Field("ID", "id", &TemplateVersion::id).OmitEmpty(),
        json::Field("TemplateID", "template_id", &TemplateVersion::template_id).OmitEmpty());
  }
};

// A health check that runs a command. The command and its arguments are separate, so an argument
// containing spaces stays one list element and needs no quoting in this record.
struct GenericApplicationExecHealthCheck {
  json::List<std::string> args;
  std::string command;

  // "args" lacks OmitEmpty and "command" has it: a check with neither set still writes "args" but
  // no "command".
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Args", "args", &GenericApplicationExecHealthCheck::args),
        json::Field("Command", "command", &GenericApplicationExecHealthCheck::command).OmitEmpty());
  }
};

// A health check made by an HTTP request, with the URL kept in pieces rather than as one string.
struct GenericApplicationHTTPHealthCheck {
  std::string host;
  std::string path;
  // Text, not a number: 8080 is held as "8080", and a consumer needing an integer must parse it
  // and handle an empty or non-numeric value.
  std::string port;
  std::string scheme;
  // 0 is the default and is not a valid HTTP status, so it can only mean that no code was given.
  int64_t status_code = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Host", "host", &GenericApplicationHTTPHealthCheck::host).OmitEmpty(),
        json::Field("Path", "path", &GenericApplicationHTTPHealthCheck::path).OmitEmpty(),
        json::Field("Port", "port", &GenericApplicationHTTPHealthCheck::port).OmitEmpty(),
        json::Field("Scheme", "scheme", &GenericApplicationHTTPHealthCheck::scheme).OmitEmpty(),
        json::Field("StatusCode", "status_code", &GenericApplicationHTTPHealthCheck::status_code)
            .OmitEmpty());
  }
};

// Groups the two kinds of check. Both are independent optionals rather than a variant, so neither,
// one or both may be set; code using it has to handle all four combinations.
struct GenericApplicationHealthCheck {
  std::optional<GenericApplicationExecHealthCheck> exec;
  std::optional<GenericApplicationHTTPHealthCheck> http;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Exec", "exec", &GenericApplicationHealthCheck::exec).OmitEmpty(),
        json::Field("HTTP", "http", &GenericApplicationHealthCheck::http).OmitEmpty());
  }
};

// An application in a workspace: how it is started, where it is reached, how it is checked and how
// it fared. Definition and outcome share one flat record, so error and healthy sit beside command
// and port.
struct GenericApplicationStatus {
  json::List<std::string> args;
  std::string command;
  std::string dir;
  std::string error;
  // std::map keeps one value per name and orders names by case-sensitive comparison, so "Accept"
  // and "accept" would be two entries even though HTTP treats them as the same header. A header
  // repeated with two values cannot be represented.
  std::map<std::string, std::string> headers;
  // Look at this together with healthy: since that flag defaults to false, an application without
  // any health check may look the same as one whose check failed.
  std::optional<GenericApplicationHealthCheck> health_check;
  bool healthy = false;
  std::string host;
  std::string icon_path;
  std::string icon_raw;
  std::string id;
  std::string log_path;
  std::string name;
  std::string port;
  std::string scheme;

  // Two containers are treated differently: an empty "headers" map is left out, while "args" is
  // written even when empty.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Args", "args", &GenericApplicationStatus::args),
        json::Field("Command", "command", &GenericApplicationStatus::command).OmitEmpty(),
        json::Field("Dir", "dir", &GenericApplicationStatus::dir).OmitEmpty(),
        json::Field("Error", "error", &GenericApplicationStatus::error).OmitEmpty(),
        json::Field("Headers", "headers", &GenericApplicationStatus::headers).OmitEmpty(),
        json::Field("HealthCheck", "health_check", &GenericApplicationStatus::health_check)
            .OmitEmpty(),
        json::Field("Healthy", "healthy", &GenericApplicationStatus::healthy).OmitEmpty(),
        json::Field("Host", "host", &GenericApplicationStatus::host).OmitEmpty(),
        json::Field("IconPath", "icon_path", &GenericApplicationStatus::icon_path).OmitEmpty(),
        json::Field("IconRaw", "icon_raw", &GenericApplicationStatus::icon_raw).OmitEmpty(),
        json::Field("ID", "id", &GenericApplicationStatus::id).OmitEmpty(),
        json::Field("LogPath", "log_path", &GenericApplicationStatus::log_path).OmitEmpty(),
        json::Field("Name", "name", &GenericApplicationStatus::name).OmitEmpty(),
        json::Field("Port", "port", &GenericApplicationStatus::port).OmitEmpty(),
        json::Field("Scheme", "scheme", &GenericApplicationStatus::scheme).OmitEmpty());
  }
};

// Wraps the list in an object with one key instead of sending a bare array, so further keys can be
// added without changing the top-level shape.
struct ListApplicationsResponse {
  // As with the rebuild messages, an element may be unset, and dereferencing an empty
  // std::optional is undefined behaviour; test each one. The size counts unset elements too.
  json::List<std::optional<GenericApplicationStatus>> application_statuses;

  // The only entry has no OmitEmpty, so a response with no applications still carries the
  // "application_statuses" key.
  static constexpr auto Describe() {
    return json::Fields(json::Field("ApplicationStatuses", "application_statuses",
                                    &ListApplicationsResponse::application_statuses));
  }
};

}  // namespace jovix::models
