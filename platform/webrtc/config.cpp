#include "platform/webrtc/config.h"

namespace jovix::platform::json {

Error Codec<webrtc::CredentialType>::Read(const Value& v, webrtc::CredentialType& t,
                                          DecodeContext& ctx) {
  if (auto n = StrictInteger(v)) {
    if (*n == 0 || *n == 1) {
      t = static_cast<webrtc::CredentialType>(*n);
      return {};
    }
  } else {
    std::string name;
    if ((Codec<std::string>::Read(v, name, ctx)).ok()) {
      if (name == "password") {
        t = webrtc::CredentialType::kPassword;
        return {};
      }
      if (name == "oauth") {
        t = webrtc::CredentialType::kOAuth;
        return {};
      }
    }
  }
  return TypeError(v, Name(), ctx);
}

}  // namespace jovix::platform::json

namespace jovix::platform::webrtc {

IceServer IceServer::Password(std::vector<std::string> urls, std::string username,
                              std::string_view password) {
  IceServer s;
  s.urls = std::move(urls);
  s.username = std::move(username);
  json::Writer w;
  w.String(password);
  auto text = w.Take();
  if (text.ok()) s.credential.text = std::move(text).value();
  return s;
}

std::optional<std::string> IceServer::CredentialText() const {
  auto first = credential.text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos || credential.text[first] != '"') return std::nullopt;
  std::string text;
  if (!json::Unmarshal(credential.text, text).ok()) return std::nullopt;
  return text;
}

}  // namespace jovix::platform::webrtc
