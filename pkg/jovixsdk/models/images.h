// Typed API records of images, their tags and the registries they come from.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pkg/jovixsdk/models/workspaces.h"
#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

struct Release {
  std::string home_url;
  std::string id;
  std::string pretty_name;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("HomeURL", "home_url", &Release::home_url).OmitEmpty(),
        json::Field("ID", "id", &Release::id).OmitEmpty(),
        json::Field("PrettyName", "pretty_name", &Release::pretty_name).OmitEmpty());
  }
};

struct ImageTag {
  std::string created_at;
  // Kept apart from updated_at, so a change of the hash can be dated separately from a change of
  // the record.
  std::string hash_last_updated_at;
  std::string image_id;
  std::string latest_hash;
  // Empty when no release is given. Release is defined above because an optional stores its value
  // inside the struct and needs the complete type.
  std::optional<Release> os_release;
  std::string tag;
  std::string updated_at;
  json::List<std::optional<Workspace>> workspaces;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CreatedAt", "created_at", &ImageTag::created_at).OmitEmpty(),
        json::Field("HashLastUpdatedAt", "hash_last_updated_at", &ImageTag::hash_last_updated_at)
            .OmitEmpty(),
        json::Field("ImageID", "image_id", &ImageTag::image_id).OmitEmpty(),
        json::Field("LatestHash", "latest_hash", &ImageTag::latest_hash).OmitEmpty(),
        json::Field("OsRelease", "os_release", &ImageTag::os_release).OmitEmpty(),
        json::Field("Tag", "tag", &ImageTag::tag).OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &ImageTag::updated_at).OmitEmpty(),
        json::Field("Workspaces", "workspaces", &ImageTag::workspaces));
  }
};

// A registry as stored, with its organization. There is no user name or password here; those occur
// only in the request records below.
struct Registry {
  std::string created_at;
  std::string friendly_name;
  std::string id;
  std::string kind;
  std::string organization_id;
  // A string member that shares its word with the type: &Registry::registry in the description
  // means this text and not a nested record.
  std::string registry;
  std::string updated_at;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CreatedAt", "created_at", &Registry::created_at).OmitEmpty(),
        json::Field("FriendlyName", "friendly_name", &Registry::friendly_name).OmitEmpty(),
        json::Field("ID", "id", &Registry::id).OmitEmpty(),
        json::Field("Kind", "kind", &Registry::kind).OmitEmpty(),
        json::Field("OrganizationID", "organization_id", &Registry::organization_id).OmitEmpty(),
        json::Field("Registry", "registry", &Registry::registry).OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &Registry::updated_at).OmitEmpty());
  }
};

// An image with its defaults for new workspaces, its default tag and its registry. ImageTag and
// Registry must stay defined above it, as both are stored by value in optionals.
struct Image {
  std::string created_at;
  // Cores and memory are doubles and can hold a fraction such as 0.5, while the disk size between
  // them is a whole number. Converting all three to one type would lose fractions.
  double default_cpu_cores = 0;
  int64_t default_disk_gb = 0;
  double default_memory_gb = 0;
  // The complete tag record, not its name; UpdateImageRequest uses a string under the same key.
  std::optional<ImageTag> default_tag;
  bool deprecated = false;
  std::string description;
  std::string id;
  std::string organization_id;
  std::optional<Registry> registry;
  std::string repository;
  std::string updated_at;
  std::string url;
  json::List<std::string> user_ids;
  json::List<std::optional<Workspace>> workspaces;

  // The two lists at the end have no OmitEmpty; the other thirteen entries do.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CreatedAt", "created_at", &Image::created_at).OmitEmpty(),
        json::Field("DefaultCPUCores", "default_cpu_cores", &Image::default_cpu_cores).OmitEmpty(),
        json::Field("DefaultDiskGb", "default_disk_gb", &Image::default_disk_gb).OmitEmpty(),
        json::Field("DefaultMemoryGb", "default_memory_gb", &Image::default_memory_gb).OmitEmpty(),
        json::Field("DefaultTag", "default_tag", &Image::default_tag).OmitEmpty(),
        json::Field("Deprecated", "deprecated", &Image::deprecated).OmitEmpty(),
        json::Field("Description", "description", &Image::description).OmitEmpty(),
        json::Field("ID", "id", &Image::id).OmitEmpty(),
        json::Field("OrganizationID", "organization_id", &Image::organization_id).OmitEmpty(),
        json::Field("Registry", "registry", &Image::registry).OmitEmpty(),
        json::Field("Repository", "repository", &Image::repository).OmitEmpty(),
        json::Field("UpdatedAt", "updated_at", &Image::updated_at).OmitEmpty(),
        json::Field("URL", "url", &Image::url).OmitEmpty(),
        json::Field("UserIds", "user_ids", &Image::user_ids),
        json::Field("Workspaces", "workspaces", &Image::workspaces));
  }
};

struct NewRegistryRequest {
  std::string friendly_name;
  std::string kind;
  // The key here is org_id, whereas the Registry record uses organization_id, so the two
  // descriptions cannot share an entry.
  std::string org_id;
  std::string password;
  std::string registry;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("FriendlyName", "friendly_name", &NewRegistryRequest::friendly_name)
            .OmitEmpty(),
        json::Field("Kind", "kind", &NewRegistryRequest::kind).OmitEmpty(),
        json::Field("OrgID", "org_id", &NewRegistryRequest::org_id).OmitEmpty(),
        json::Field("Password", "password", &NewRegistryRequest::password).OmitEmpty().Secret(),
        json::Field("Registry", "registry", &NewRegistryRequest::registry).OmitEmpty(),
        json::Field("Username", "username", &NewRegistryRequest::username).OmitEmpty());
  }
};

struct ImportImageRequest {
  // The same types as in Image, so a fraction such as 1.5 cores passes through unchanged. 0 also
  // stands for "not given".
  double default_cpu_cores = 0;
  int64_t default_disk_gb = 0;
  double default_memory_gb = 0;
  std::string description;
  // Empty means no registry is to be created, which differs from a record whose fields are blank.
  std::optional<NewRegistryRequest> new_registry;
  std::string org_id;
  std::string registry_id;
  std::string repository;
  std::string tag;
  std::string url;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("DefaultCPUCores", "default_cpu_cores", &ImportImageRequest::default_cpu_cores)
            .OmitEmpty(),
        json::Field("DefaultDiskGb", "default_disk_gb", &ImportImageRequest::default_disk_gb)
            .OmitEmpty(),
        json::Field("DefaultMemoryGb", "default_memory_gb", &ImportImageRequest::default_memory_gb)
            .OmitEmpty(),
        json::Field("Description", "description", &ImportImageRequest::description).OmitEmpty(),
        json::Field("NewRegistry", "new_registry", &ImportImageRequest::new_registry).OmitEmpty(),
        json::Field("OrgID", "org_id", &ImportImageRequest::org_id).OmitEmpty(),
        json::Field("RegistryID", "registry_id", &ImportImageRequest::registry_id).OmitEmpty(),
        json::Field("Repository", "repository", &ImportImageRequest::repository).OmitEmpty(),
        json::Field("Tag", "tag", &ImportImageRequest::tag).OmitEmpty(),
        json::Field("URL", "url", &ImportImageRequest::url).OmitEmpty());
  }
};

struct ImportImageTagRequest {
  // The underscore is needed because default is a C++ keyword. The JSON key in the description is
  // still "default", so the wire format is unaffected.
  bool default_ = false;
  std::string tag;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Default", "default", &ImportImageTagRequest::default_).OmitEmpty(),
        json::Field("Tag", "tag", &ImportImageTagRequest::tag).OmitEmpty());
  }
};

struct UpdateImageRequest {
  double default_cpu_cores = 0;
  int64_t default_disk_gb = 0;
  double default_memory_gb = 0;
  // The name of the tag as text, where Image holds the full ImageTag record.
  std::string default_tag;
  // Clearing the flag and leaving it alone look the same in this record, since false is the
  // default.
  bool deprecated = false;
  std::string description;
  std::string url;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("DefaultCPUCores", "default_cpu_cores", &UpdateImageRequest::default_cpu_cores)
            .OmitEmpty(),
        json::Field("DefaultDiskGb", "default_disk_gb", &UpdateImageRequest::default_disk_gb)
            .OmitEmpty(),
        json::Field("DefaultMemoryGb", "default_memory_gb", &UpdateImageRequest::default_memory_gb)
            .OmitEmpty(),
        json::Field("DefaultTag", "default_tag", &UpdateImageRequest::default_tag).OmitEmpty(),
        json::Field("Deprecated", "deprecated", &UpdateImageRequest::deprecated).OmitEmpty(),
        json::Field("Description", "description", &UpdateImageRequest::description).OmitEmpty(),
        json::Field("URL", "url", &UpdateImageRequest::url).OmitEmpty());
  }
};

struct UpdateRegistryRequest {
  std::string friendly_name;
  std::string kind;
  std::string password;
  std::string registry;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("FriendlyName", "friendly_name", &UpdateRegistryRequest::friendly_name)
            .OmitEmpty(),
        json::Field("Kind", "kind", &UpdateRegistryRequest::kind).OmitEmpty(),
        json::Field("Password", "password", &UpdateRegistryRequest::password).OmitEmpty().Secret(),
        json::Field("Registry", "registry", &UpdateRegistryRequest::registry).OmitEmpty(),
        json::Field("Username", "username", &UpdateRegistryRequest::username).OmitEmpty());
  }
};

}  // namespace jovix::models
