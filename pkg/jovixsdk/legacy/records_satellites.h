// Records of satellite deployments: the satellite, its registration body, and
// the list and creation answers that wrap them in "data".
#pragma once

#include <string>

#include "platform/json/record.h"

namespace jovix::legacy {

namespace json = platform::json;

struct Satellite {
  std::string id;
  std::string name;
  std::string fingerprint;

  static constexpr auto Describe() {
    return json::Fields(json::Field("ID", "id", &Satellite::id),
                        json::Field("Name", "name", &Satellite::name),
                        json::Field("Fingerprint", "fingerprint", &Satellite::fingerprint));
  }
};

// The registration body has no id or fingerprint member; a caller reads those from the Satellite
// in the answer.
struct CreateSatelliteReq {
  std::string name;
  std::string public_key;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Name", "name", &CreateSatelliteReq::name),
                        json::Field("PublicKey", "public_key", &CreateSatelliteReq::public_key));
  }
};

struct satellites {
  json::List<Satellite> data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &satellites::data));
  }
};

// The creation answer: "data" is a single object, so the two wrappers cannot stand in for each
// other.
struct createSatelliteResponse {
  Satellite data;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Data", "data", &createSatelliteResponse::data));
  }
};

}  // namespace jovix::legacy
