// Typed API records of satellite deployments and their proxy preflight.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <optional>
#include <string>

#include "pkg/jovixsdk/models/users.h"
#include "pkg/jovixsdk/models/workspaces.h"
#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// Describes the satellite records as plain members plus a static Describe() that ties a field name
// and JSON key to each member. Fields marked OmitEmpty drop out of the text while empty. The
// preflight response nests user and workspace records, which is why the two model headers are
// included.
struct Satellite {
  std::string created_at;
  std::string fingerprint;
  std::string id;
  std::string name;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CreatedAt", "created_at", &Satellite::created_at).OmitEmpty(),
        json::Field("Fingerprint", "fingerprint", &Satellite::fingerprint).OmitEmpty(),
        json::Field("ID", "id", &Satellite::id).OmitEmpty(),
        json::Field("Name", "name", &Satellite::name).OmitEmpty());
  }
};

// An unset data leaves no key, so a zero record writes no keys at all.
struct GetSatelliteResponse {
  std::optional<Satellite> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &GetSatelliteResponse::data).OmitEmpty());
  }
};

// Both keys are always written, empty or not.
struct CreateSatelliteRequest {
  std::string name;
  std::string public_key;

  static constexpr auto Describe() {
    // Neither field has OmitEmpty. Adding it would also mean removing the record's entries from
    // kAlwaysWritten in the rules test.
    return json::Fields(
        json::Field("Name", "name", &CreateSatelliteRequest::name),
        json::Field("PublicKey", "public_key", &CreateSatelliteRequest::public_key));
  }
};

struct SatellitePreflightRequest {
  std::string action;
  std::string proxy_path;
  std::string workspace_id;

  // Fields stand in byte order of their keys: action, proxy_path, workspace_id.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Action", "action", &SatellitePreflightRequest::action).OmitEmpty(),
        json::Field("ProxyPath", "proxy_path", &SatellitePreflightRequest::proxy_path).OmitEmpty(),
        json::Field("WorkspaceID", "workspace_id", &SatellitePreflightRequest::workspace_id)
            .OmitEmpty());
  }
};

// Both parts are optional records, so either can be absent independently of the other.
struct SatellitePreflightResponse {
  std::optional<DBUser> user;
  std::optional<DBWorkspace> workspace;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("User", "user", &SatellitePreflightResponse::user).OmitEmpty(),
        json::Field("Workspace", "workspace", &SatellitePreflightResponse::workspace).OmitEmpty());
  }
};

}  // namespace jovix::models
