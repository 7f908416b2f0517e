// Records of DevURLs: a workspace port published under a URL, and the bodies
// that create, update and remove one.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/record.h"

namespace jovix::legacy {

namespace json = platform::json;

// Holds plain data for DevURL calls, where each record's Describe list ties a member to its JSON
// key. The answer record also carries table titles, with "-" in place of a title for the id; the
// request bodies have none. Creation and update share one type through an alias, so a field added
// for one is added for the other.
struct DevURL {
  std::string id;
  std::string url;
  int64_t port = 0;
  std::string access;
  std::string name;
  std::string scheme;

  static constexpr auto Describe() {
    return json::Fields(json::Field("ID", "id", &DevURL::id).Table("-"),
                        json::Field("URL", "url", &DevURL::url).Table("URL"),
                        json::Field("Port", "port", &DevURL::port).Table("Port"),
                        json::Field("Access", "access", &DevURL::access).Table("Access"),
                        json::Field("Name", "name", &DevURL::name).Table("Name"),
                        json::Field("Scheme", "scheme", &DevURL::scheme).Table("Scheme"));
  }
};

// The body of DevURL creation; an update sends the same fields.
struct CreateDevURLReq {
  std::string workspace_id;
  // A plain integer has no unset state: a port that was not assigned stays 0, which cannot be told
  // from a deliberate 0.
  int64_t port = 0;
  std::string access;
  std::string name;
  std::string scheme;

  static constexpr auto Describe() {
    return json::Fields(json::Field("WorkspaceID", "workspace_id", &CreateDevURLReq::workspace_id),
                        json::Field("Port", "port", &CreateDevURLReq::port),
                        json::Field("Access", "access", &CreateDevURLReq::access),
                        json::Field("Name", "name", &CreateDevURLReq::name),
                        json::Field("Scheme", "scheme", &CreateDevURLReq::scheme));
  }
};

using PutDevURLReq = CreateDevURLReq;

struct delDevURLRequest {
  std::string workspace_id;
  std::string dev_url_id;

  static constexpr auto Describe() {
    // The key for dev_url_id is "url_id", so renaming the member must leave this string alone.
    return json::Fields(json::Field("WorkspaceID", "workspace_id", &delDevURLRequest::workspace_id),
                        json::Field("DevURLID", "url_id", &delDevURLRequest::dev_url_id));
  }
};

}  // namespace jovix::legacy
