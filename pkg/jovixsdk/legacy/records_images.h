// Records of images, their tags and the container registries they come from,
// with the bodies of image import, update and tag creation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::legacy {

namespace json = platform::json;

// A container registry of an organization.
struct Registry {
  // Strings start out empty, so after decoding into a new record an absent key and an empty value
  // look the same.
  std::string id;
  std::string organization_id;
  std::string friendly_name;
  std::string registry;
  platform::time::Time created_at;
  platform::time::Time updated_at;

  // Ties each member to a Go-style name and its JSON key through a member pointer. A new member
  // needs its own entry here, or code that walks this table will not see it; changing a key
  // changes the wire format.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &Registry::id),
        json::Field("OrganizationID", "organization_id", &Registry::organization_id),
        json::Field("FriendlyName", "friendly_name", &Registry::friendly_name),
        json::Field("Registry", "registry", &Registry::registry),
        json::Field("CreatedAt", "created_at", &Registry::created_at),
        json::Field("UpdatedAt", "updated_at", &Registry::updated_at));
  }
};

// The operating system found in an image tag.
struct OSRelease {
  std::string id;
  std::string pretty_name;
  std::string home_url;

  // Yields just the readable name, for example "Ubuntu", and an empty string when none was given.
  std::string String() const { return pretty_name; }

  static constexpr auto Describe() {
    return json::Fields(json::Field("ID", "id", &OSRelease::id),
                        json::Field("PrettyName", "pretty_name", &OSRelease::pretty_name),
                        json::Field("HomeURL", "home_url", &OSRelease::home_url));
  }
};

// One tag of an image, with the system found in it and the workspaces listed for it. It serves
// both on its own and nested in Image as the default tag.
struct ImageTag {
  std::string image_id;
  std::string tag;
  std::string latest_hash;
  platform::time::Time hash_last_updated_at;
  // Being optional, it keeps a missing system apart from an OSRelease whose strings are all empty.
  std::optional<OSRelease> os_release;
  // A null keeps its place: [null,{"name":"w"}] gives two elements, the first without a value.
  // Test each element before dereferencing it.
  json::List<std::optional<Workspace>> workspaces;  // elements may be null
  platform::time::Time updated_at;
  platform::time::Time created_at;

  // Returns the tag text alone, without the image it belongs to.
  std::string String() const { return tag; }

  // Beyond the JSON keys, each entry carries a table label. Tag, OS and UpdatedAt have real
  // labels, while the others are given "-".
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ImageID", "image_id", &ImageTag::image_id).Table("-"),
        json::Field("Tag", "tag", &ImageTag::tag).Table("Tag"),
        json::Field("LatestHash", "latest_hash", &ImageTag::latest_hash).Table("-"),
        json::Field("HashLastUpdatedAt", "hash_last_updated_at", &ImageTag::hash_last_updated_at)
            .Table("-"),
        json::Field("OSRelease", "os_release", &ImageTag::os_release).Table("OS"),
        json::Field("Workspaces", "workspaces", &ImageTag::workspaces).Table("-"),
        json::Field("UpdatedAt", "updated_at", &ImageTag::updated_at).Table("UpdatedAt"),
        json::Field("CreatedAt", "created_at", &ImageTag::created_at).Table("-"));
  }
};

// An image imported into an organization, with its defaults for new
// workspaces.
struct Image {
  std::string id;
  std::string organization_id;
  std::string repository;
  std::string description;
  std::string url;
  // Registry and default tag are whole nested records rather than ids, and either can be missing,
  // so check before use.
  std::optional<Registry> registry;
  std::optional<ImageTag> default_tag;
  // Explicit zeros matter: without them a plainly declared Image would hold indeterminate numbers.
  // They also mean that a key missing from the answer reads as 0.
  float default_cpu_cores = 0;
  float default_memory_gb = 0;
  // A 64-bit integer holds large values exactly, where a float would round them; fractions of a GB
  // have no place here, unlike in the two members above.
  int64_t default_disk_gb = 0;
  bool deprecated = false;
  platform::time::Time created_at;
  platform::time::Time updated_at;

  // The labels follow the same scheme as in ImageTag: repository, default tag and the three
  // numeric defaults are labelled, the rest carry "-".
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ID", "id", &Image::id).Table("-"),
        json::Field("OrganizationID", "organization_id", &Image::organization_id).Table("-"),
        json::Field("Repository", "repository", &Image::repository).Table("Repository"),
        json::Field("Description", "description", &Image::description).Table("-"),
        json::Field("URL", "url", &Image::url).Table("-"),
        json::Field("Registry", "registry", &Image::registry).Table("-"),
        json::Field("DefaultTag", "default_tag", &Image::default_tag).Table("DefaultTag"),
        json::Field("DefaultCPUCores", "default_cpu_cores", &Image::default_cpu_cores)
            .Table("DefaultCPUCores"),
        json::Field("DefaultMemoryGB", "default_memory_gb", &Image::default_memory_gb)
            .Table("DefaultMemoryGB"),
        json::Field("DefaultDiskGB", "default_disk_gb", &Image::default_disk_gb)
            .Table("DefaultDiskGB"),
        json::Field("Deprecated", "deprecated", &Image::deprecated).Table("-"),
        json::Field("CreatedAt", "created_at", &Image::created_at).Table("-"),
        json::Field("UpdatedAt", "updated_at", &Image::updated_at).Table("-"));
  }
};

// Names the tag to create and says whether it is the default; the flag is false unless set.
struct CreateImageTagReq {
  std::string tag;
  // The trailing underscore is needed because default is a C++ keyword; the JSON key is still
  // "default".
  bool default_ = false;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Tag", "tag", &CreateImageTagReq::tag),
                        json::Field("Default", "default", &CreateImageTagReq::default_));
  }
};

// A registry created together with an image import.
struct NewRegistryRequest {
  std::string friendly_name;
  std::string registry;
  std::string username;
  // A plain string, so an unset password is empty rather than null, in contrast to
  // UpdateRegistryReq.
  std::string password;

  // Only the password entry is marked Secret. The mark belongs to this description, not to the
  // member, so code that reads the string directly gets the full text.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("FriendlyName", "friendly_name", &NewRegistryRequest::friendly_name),
        json::Field("Registry", "registry", &NewRegistryRequest::registry),
        json::Field("Username", "username", &NewRegistryRequest::username),
        json::Field("Password", "password", &NewRegistryRequest::password).Secret());
  }
};

// The body of an image import. Its memory default is a whole number of GB,
// unlike the same key of Image and UpdateImageReq.
struct ImportImageReq {
  // This and new_registry are independent optionals: the record can hold either, both or neither,
  // so the choice between an existing and a new registry rests with the caller.
  std::optional<std::string> registry_id;
  std::optional<NewRegistryRequest> new_registry;
  std::string repository;
  std::string org_id;
  std::string tag;
  float default_cpu_cores = 0;
  // Assigning a fractional value drops the fraction: 4.5 taken from an Image becomes 4 here.
  int64_t default_memory_gb = 0;
  int64_t default_disk_gb = 0;
  std::string description;
  std::string url;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("RegistryID", "registry_id", &ImportImageReq::registry_id),
        json::Field("NewRegistry", "new_registry", &ImportImageReq::new_registry),
        json::Field("Repository", "repository", &ImportImageReq::repository),
        json::Field("OrgID", "org_id", &ImportImageReq::org_id),
        json::Field("Tag", "tag", &ImportImageReq::tag),
        json::Field("DefaultCPUCores", "default_cpu_cores", &ImportImageReq::default_cpu_cores),
        json::Field("DefaultMemoryGB", "default_memory_gb", &ImportImageReq::default_memory_gb),
        json::Field("DefaultDiskGB", "default_disk_gb", &ImportImageReq::default_disk_gb),
        json::Field("Description", "description", &ImportImageReq::description),
        json::Field("URL", "url", &ImportImageReq::url));
  }
};

// An image update: every member is sent, null when unset.
struct UpdateImageReq {
  // Optionals keep "not set" apart from real zero values: 0 cores is sent as 0, an unset member as
  // null. The same holds for an empty description or a deprecated flag of false.
  std::optional<float> default_cpu_cores;
  std::optional<float> default_memory_gb;
  std::optional<int64_t> default_disk_gb;
  std::optional<std::string> description;
  std::optional<std::string> url;
  std::optional<bool> deprecated;
  // Just a string here, whereas Image carries the default tag as a full ImageTag record, so one
  // cannot be assigned to the other.
  std::optional<std::string> default_tag;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("DefaultCPUCores", "default_cpu_cores", &UpdateImageReq::default_cpu_cores),
        json::Field("DefaultMemoryGB", "default_memory_gb", &UpdateImageReq::default_memory_gb),
        json::Field("DefaultDiskGB", "default_disk_gb", &UpdateImageReq::default_disk_gb),
        json::Field("Description", "description", &UpdateImageReq::description),
        json::Field("URL", "url", &UpdateImageReq::url),
        json::Field("Deprecated", "deprecated", &UpdateImageReq::deprecated),
        json::Field("DefaultTag", "default_tag", &UpdateImageReq::default_tag));
  }
};

// A registry update: every member is sent, null when unset.
struct UpdateRegistryReq {
  // As in UpdateImageReq, an empty string and an unset member differ: the first is sent as "", the
  // second as null.
  std::optional<std::string> registry;
  std::optional<std::string> friendly_name;
  std::optional<std::string> username;
  std::optional<std::string> password;

  // The password keeps its Secret mark although it is optional here; a further credential member
  // would need its own mark.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Registry", "registry", &UpdateRegistryReq::registry),
        json::Field("FriendlyName", "friendly_name", &UpdateRegistryReq::friendly_name),
        json::Field("Username", "username", &UpdateRegistryReq::username),
        json::Field("Password", "password", &UpdateRegistryReq::password).Secret());
  }
};

}  // namespace jovix::legacy
