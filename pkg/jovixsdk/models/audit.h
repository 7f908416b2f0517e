// Typed API records of the audit log, usage metrics, analytics events, the
// changelog and the version.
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

struct AuditLogUser {
  std::string avatar_hash;
  std::string created_at;
  std::string email;
  std::string id;
  std::string name;
  // The one member described without OmitEmpty, so the writer is not told to leave it out when
  // there are no roles.
  json::List<std::string> roles;
  std::string updated_at;
  std::string username;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &AuditLogUser::avatar_hash).OmitEmpty(),
        json::Field("CreatedAt", "created_at", &AuditLogUser::created_at).OmitEmpty(),
        json::Field("Email", "email", &AuditLogUser::email).OmitEmpty(),
        json::Field("ID", "id", &AuditLogUser::id).OmitEmpty(),
        json::Field("Name", "name", &AuditLogUser::name).OmitEmpty(),
        json::Field("Roles", "roles", &AuditLogUser::roles),
        json::Field("UpdatedAt", "updated_at", &AuditLogUser::updated_at).OmitEmpty(),
        json::Field("Username", "username", &AuditLogUser::username).OmitEmpty());
  }
};

// The parts of a user agent as separate texts. An empty string is the only sign that a part is not
// known; there is no flag beside it.
struct UserAgent {
  std::string browser;
  std::string device;
  std::string ip_address;
  std::string os;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Browser", "browser", &UserAgent::browser).OmitEmpty(),
                        json::Field("Device", "device", &UserAgent::device).OmitEmpty(),
                        json::Field("IPAddress", "ip_address", &UserAgent::ip_address).OmitEmpty(),
                        json::Field("Os", "os", &UserAgent::os).OmitEmpty());
  }
};

// One audit entry. The two nested records are optional, so code that reads them must first test
// that they are there.
struct AuditLog {
  std::string action;
  // Held as a single string: whatever structure the diff has must be parsed by the code that uses
  // it.
  std::string diff;
  std::string resource;
  std::string resource_id;
  std::string resource_target;
  std::string resource_type;
  // 0 is the default, so an entry with no status looks the same as one with status 0.
  int64_t status_code = 0;
  std::string time;
  // Stored by value inside the optional, which is why AuditLogUser and UserAgent have to be
  // defined above this struct.
  std::optional<AuditLogUser> user;
  std::optional<UserAgent> user_agent;
  // Independent of user_agent: nothing here derives one from the other, so either may be present
  // alone.
  std::string user_agent_raw;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Action", "action", &AuditLog::action).OmitEmpty(),
        json::Field("Diff", "diff", &AuditLog::diff).OmitEmpty(),
        json::Field("Resource", "resource", &AuditLog::resource).OmitEmpty(),
        json::Field("ResourceID", "resource_id", &AuditLog::resource_id).OmitEmpty(),
        json::Field("ResourceTarget", "resource_target", &AuditLog::resource_target).OmitEmpty(),
        json::Field("ResourceType", "resource_type", &AuditLog::resource_type).OmitEmpty(),
        json::Field("StatusCode", "status_code", &AuditLog::status_code).OmitEmpty(),
        json::Field("Time", "time", &AuditLog::time).OmitEmpty(),
        json::Field("User", "user", &AuditLog::user).OmitEmpty(),
        json::Field("UserAgent", "user_agent", &AuditLog::user_agent).OmitEmpty(),
        json::Field("UserAgentRaw", "user_agent_raw", &AuditLog::user_agent_raw).OmitEmpty());
  }
};

// count starts at 0, so a zero by itself does not show whether a count was ever filled in.
struct AuditCountResponse {
  int64_t count = 0;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Count", "count", &AuditCountResponse::count).OmitEmpty());
  }
};

// One usage sample with the ids it belongs to. activity and duration are bare integers; the record
// states no unit for either.
struct UsageMetric {
  int64_t activity = 0;
  std::string bucket;
  int64_t duration = 0;
  std::string organization_id;
  std::string source;
  std::string user_id;
  std::string workspace_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Activity", "activity", &UsageMetric::activity).OmitEmpty(),
        json::Field("Bucket", "bucket", &UsageMetric::bucket).OmitEmpty(),
        json::Field("Duration", "duration", &UsageMetric::duration).OmitEmpty(),
        json::Field("OrganizationID", "organization_id", &UsageMetric::organization_id).OmitEmpty(),
        json::Field("Source", "source", &UsageMetric::source).OmitEmpty(),
        json::Field("UserID", "user_id", &UsageMetric::user_id).OmitEmpty(),
        json::Field("WorkspaceID", "workspace_id", &UsageMetric::workspace_id).OmitEmpty());
  }
};

// These lists hold integers, whereas the organization, user and workspace ids in UsageMetric are
// strings, so the two cannot be compared directly.
struct UsageMetricResources {
  json::List<int64_t> orgs;
  json::List<int64_t> users;
  json::List<int64_t> workspaces;

  // None of the three lists is marked OmitEmpty, in line with the other lists in these records.
  static constexpr auto Describe() {
    return json::Fields(json::Field("Orgs", "orgs", &UsageMetricResources::orgs),
                        json::Field("Users", "users", &UsageMetricResources::users),
                        json::Field("Workspaces", "workspaces", &UsageMetricResources::workspaces));
  }
};

struct UserActivityResponse {
  // An element may itself be empty, so a loop has to test each one before reading it; the size of
  // the list can exceed the number of real samples.
  json::List<std::optional<UsageMetric>> activity;
  // Absent resources differ from resources whose three lists are empty.
  std::optional<UsageMetricResources> resources;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Activity", "activity", &UserActivityResponse::activity),
        json::Field("Resources", "resources", &UserActivityResponse::resources).OmitEmpty());
  }
};

// The event and user properties are free-form JSON.
struct AmplitudeEventRequest {
  // A json::Value takes any shape, so a wrong property name or type is not caught by this record.
  // event_type is the only typed part.
  json::Value event_properties;
  std::string event_type;
  json::Value user_properties;

  // The two free-form values are marked OmitEmpty as well, so an event can be described by its
  // type alone.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("EventProperties", "event_properties", &AmplitudeEventRequest::event_properties)
            .OmitEmpty(),
        json::Field("EventType", "event_type", &AmplitudeEventRequest::event_type).OmitEmpty(),
        json::Field("UserProperties", "user_properties", &AmplitudeEventRequest::user_properties)
            .OmitEmpty());
  }
};

struct AmplitudeEventResponse {
  // A std::map keeps one text per key and iterates in key order, not in the order of arrival.
  std::map<std::string, std::string> reject_reasons;
  int64_t rejected_count = 0;
  int64_t uploaded_count = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("RejectReasons", "reject_reasons", &AmplitudeEventResponse::reject_reasons)
            .OmitEmpty(),
        json::Field("RejectedCount", "rejected_count", &AmplitudeEventResponse::rejected_count)
            .OmitEmpty(),
        json::Field("UploadedCount", "uploaded_count", &AmplitudeEventResponse::uploaded_count)
            .OmitEmpty());
  }
};

// The text of a changelog and the version it belongs to, both plain strings.
struct Changelog {
  std::string content;
  std::string version;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Content", "content", &Changelog::content).OmitEmpty(),
                        json::Field("Version", "version", &Changelog::version).OmitEmpty());
  }
};

struct GetChangelogResponse {
  std::optional<Changelog> changelog;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Changelog", "changelog", &GetChangelogResponse::changelog).OmitEmpty());
  }
};

struct ListChangelogVersionsResponse {
  std::string latest;
  json::List<std::string> versions;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Latest", "latest", &ListChangelogVersionsResponse::latest).OmitEmpty(),
        json::Field("Versions", "versions", &ListChangelogVersionsResponse::versions));
  }
};

// The three texts are stored as they come. version is not split into numbers, so comparing two of
// them as strings puts "1.10" before "1.9".
struct Version {
  std::string build_mode;
  std::string installation_id;
  std::string version;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("BuildMode", "build_mode", &Version::build_mode).OmitEmpty(),
        json::Field("InstallationID", "installation_id", &Version::installation_id).OmitEmpty(),
        json::Field("Version", "version", &Version::version).OmitEmpty());
  }
};

}  // namespace jovix::models
