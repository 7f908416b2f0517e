// User: a user account as the API returns it; the identifier "me" names the
// caller. Role is a text kind ("site-admin", ...).
#pragma once

#include <string>

#include "platform/json/record.h"
#include "platform/time/time.h"

namespace jovix::legacy {

using Role = std::string;

struct User {
  std::string id;
  std::string email;
  std::string username;
  std::string name;
  // The element type is an alias of std::string, so an unfamiliar role is still held as text.
  platform::json::List<Role> roles;
  bool temporary_password = false;
  std::string login_type;
  // The three timestamps are Time values, whereas the records under models keep theirs as text.
  platform::time::Time key_regenerated_at;
  platform::time::Time created_at;
  platform::time::Time updated_at;

  static constexpr auto Describe() {
    namespace json = platform::json;
    return json::Fields(
        json::Field("ID", "id", &User::id).Table("-"),
        json::Field("Email", "email", &User::email).Table("Email"),
        json::Field("Username", "username", &User::username).Table("Username"),
        json::Field("Name", "name", &User::name).Table("Name"),
        json::Field("Roles", "roles", &User::roles).Table("-"),
        json::Field("TemporaryPassword", "temporary_password", &User::temporary_password)
            .Table("-"),
        json::Field("LoginType", "login_type", &User::login_type).Table("-"),
        json::Field("KeyRegeneratedAt", "key_regenerated_at", &User::key_regenerated_at).Table("-"),
        json::Field("CreatedAt", "created_at", &User::created_at).Table("CreatedAt"),
        json::Field("UpdatedAt", "updated_at", &User::updated_at).Table("-"));
  }
};

}  // namespace jovix::legacy
