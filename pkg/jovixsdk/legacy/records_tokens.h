// Records of API tokens: a user's API key as listed (never the key text
// itself), and the creation body and answer, which carries the new key once.
#pragma once

#include <string>

#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::legacy {

namespace json = platform::json;

struct APIToken {
  std::string id;
  std::string name;
  bool application = false;
  std::string user_id;
  platform::time::Time last_used;

  static constexpr auto Describe() {
    return json::Fields(json::Field("ID", "id", &APIToken::id),
                        json::Field("Name", "name", &APIToken::name),
                        json::Field("Application", "application", &APIToken::application),
                        json::Field("UserID", "user_id", &APIToken::user_id),
                        json::Field("LastUsed", "last_used", &APIToken::last_used));
  }
};

struct CreateAPITokenReq {
  std::string name;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Name", "name", &CreateAPITokenReq::name));
  }
};

struct createAPITokenResp {
  std::string key;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Key", "key", &createAPITokenResp::key).Secret());
  }
};

}  // namespace jovix::legacy
