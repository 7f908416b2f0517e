// The parameter records of the typed operations of the audit log and usage metrics, each
// describing where its fields go on the wire (names in declarations.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/client/operations/declarations.h"
#include "pkg/jovixsdk/client/operations/family.h"
#include "pkg/jovixsdk/models/audit.h"

namespace jovix::operations {

// GET /v0/metrics/usage/active-users
struct ActiveUsersParams {
  // The records here become query strings for read requests, with no path, header or body values.
  // Describe ties each wire key to a field, and the keys are listed in alphabetical order, which
  // is also the order the tests expect in the query. Usage metrics take plain strings, while the
  // audit records use optionals so that a filter can be left unset.
  std::string End;
  std::string Interval;
  std::string Start;
  static constexpr auto Describe() {
    // These are sent as the caller wrote them apart from form encoding; an empty one is left out,
    // not reported.
    return Params(QueryParam("end", &ActiveUsersParams::End),
                  QueryParam("interval", &ActiveUsersParams::Interval),
                  QueryParam("start", &ActiveUsersParams::Start));
  }
};

// GET /v0/audit
struct GetAuditParams {
  std::optional<std::string> Action;
  std::optional<std::string> Email;
  // Numbers go by presence, so 0 is sent and differs from unset. Negative values pass too: a
  // RangeStart of -5 gives "range_start=-5".
  std::optional<int64_t> Limit;
  std::optional<int64_t> RangeEnd;
  std::optional<int64_t> RangeStart;
  std::optional<std::string> ResourceID;
  std::optional<std::string> ResourceTarget;
  std::optional<std::string> ResourceType;
  std::optional<int64_t> Skip;
  std::optional<std::string> UserID;
  static constexpr auto Describe() {
    // With UserID "u 1", Action "a&b" and Skip 10 the query is "action=a%26b&skip=10&user_id=u+1",
    // whatever order the fields were set in.
    return Params(
        QueryParam("action", &GetAuditParams::Action), QueryParam("email", &GetAuditParams::Email),
        QueryParam("limit", &GetAuditParams::Limit),
        QueryParam("range_end", &GetAuditParams::RangeEnd),
        QueryParam("range_start", &GetAuditParams::RangeStart),
        QueryParam("resource_id", &GetAuditParams::ResourceID),
        QueryParam("resource_target", &GetAuditParams::ResourceTarget),
        QueryParam("resource_type", &GetAuditParams::ResourceType),
        QueryParam("skip", &GetAuditParams::Skip), QueryParam("user_id", &GetAuditParams::UserID));
  }
};

// GET /v0/audit/count
struct GetAuditCountParams {
  // The same filters as GetAuditParams without Limit and Skip. A filter added to one record
  // probably belongs in the other, or list and count would cover different entries.
  std::optional<std::string> Action;
  std::optional<std::string> Email;
  std::optional<int64_t> RangeEnd;
  std::optional<int64_t> RangeStart;
  std::optional<std::string> ResourceID;
  std::optional<std::string> ResourceTarget;
  std::optional<std::string> ResourceType;
  std::optional<std::string> UserID;
  static constexpr auto Describe() {
    return Params(QueryParam("action", &GetAuditCountParams::Action),
                  QueryParam("email", &GetAuditCountParams::Email),
                  QueryParam("range_end", &GetAuditCountParams::RangeEnd),
                  QueryParam("range_start", &GetAuditCountParams::RangeStart),
                  QueryParam("resource_id", &GetAuditCountParams::ResourceID),
                  QueryParam("resource_target", &GetAuditCountParams::ResourceTarget),
                  QueryParam("resource_type", &GetAuditCountParams::ResourceType),
                  QueryParam("user_id", &GetAuditCountParams::UserID));
  }
};

}  // namespace jovix::operations
