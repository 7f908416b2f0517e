// Typed API records of DevURLs: named URLs for a workspace port.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <string>

#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// One DevURL as the API reports it, including its id and the finished url, which the request
// records below lack.
struct DevURL {
  std::string access;
  std::string id;
  std::string name;
  // int64_t is wider than a real port, which ends at 65535, and the record does not check the
  // range. 0 is the default and doubles as "not set".
  int64_t port = 0;
  std::string scheme;
  std::string url;

  // All six entries are marked OmitEmpty, and each key is spelled like its member.
  static constexpr auto Describe() {
    return json::Fields(json::Field("Access", "access", &DevURL::access).OmitEmpty(),
                        json::Field("ID", "id", &DevURL::id).OmitEmpty(),
                        json::Field("Name", "name", &DevURL::name).OmitEmpty(),
                        json::Field("Port", "port", &DevURL::port).OmitEmpty(),
                        json::Field("Scheme", "scheme", &DevURL::scheme).OmitEmpty(),
                        json::Field("URL", "url", &DevURL::url).OmitEmpty());
  }
};

// The caller supplies these four values; id and url are absent because they belong to the record
// that comes back.
struct CreateDevURLRequest {
  std::string access;
  std::string name;
  int64_t port = 0;
  std::string scheme;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Access", "access", &CreateDevURLRequest::access).OmitEmpty(),
                        json::Field("Name", "name", &CreateDevURLRequest::name).OmitEmpty(),
                        json::Field("Port", "port", &CreateDevURLRequest::port).OmitEmpty(),
                        json::Field("Scheme", "scheme", &CreateDevURLRequest::scheme).OmitEmpty());
  }
};

// The same four members as CreateDevURLRequest, kept as a type of its own. There is no id, so the
// body alone does not say which DevURL is meant. An empty name or a port of 0 cannot be told from
// a value left unset.
struct UpdateDevURLRequest {
  std::string access;
  std::string name;
  int64_t port = 0;
  std::string scheme;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Access", "access", &UpdateDevURLRequest::access).OmitEmpty(),
                        json::Field("Name", "name", &UpdateDevURLRequest::name).OmitEmpty(),
                        json::Field("Port", "port", &UpdateDevURLRequest::port).OmitEmpty(),
                        json::Field("Scheme", "scheme", &UpdateDevURLRequest::scheme).OmitEmpty());
  }
};

struct Status {
  std::string access;
  std::string id;
  std::string name;
  int64_t port = 0;
  std::string scheme;
  // Free text: no list of possible states is given or checked here.
  std::string status;
  std::string user_id;
  std::string workspace_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Access", "access", &Status::access).OmitEmpty(),
        json::Field("ID", "id", &Status::id).OmitEmpty(),
        json::Field("Name", "name", &Status::name).OmitEmpty(),
        json::Field("Port", "port", &Status::port).OmitEmpty(),
        json::Field("Scheme", "scheme", &Status::scheme).OmitEmpty(),
        json::Field("Status", "status", &Status::status).OmitEmpty(),
        json::Field("UserID", "user_id", &Status::user_id).OmitEmpty(),
        json::Field("WorkspaceID", "workspace_id", &Status::workspace_id).OmitEmpty());
  }
};

// Just the host, as plain text; it is not combined with any single DevURL.
struct DevURLHostResponse {
  std::string devurl_host;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("DevurlHost", "devurl_host", &DevURLHostResponse::devurl_host).OmitEmpty());
  }
};

}  // namespace jovix::models
