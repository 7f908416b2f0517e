#include "platform/webrtc/config.h"

#include <gtest/gtest.h>

#include "platform/webrtc/peer_connection.h"

namespace jovix::platform::webrtc {
namespace {

TEST(SignallingJson, SessionDescriptionForm) {
  SessionDescription d{"offer", "v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"};
  auto text = json::Marshal(d);
  ASSERT_TRUE(text.ok()) << text.error().text();
  EXPECT_EQ(*text, R"({"type":"offer","sdp":"v=0\r\no=- 1 2 IN IP4 127.0.0.1\r\n"})");
  SessionDescription back;
  ASSERT_TRUE(json::Unmarshal(*text, back).ok());
  EXPECT_EQ(back, d);
}

TEST(SignallingJson, IceServerRecordsTravelUnchanged) {
  // Each text is read and written back byte for byte.
  for (
      const char* text : {
          R"({"urls":["stun:stun.example.com:3478"]})",
          R"({"urls":["turn:h:3478?transport=tcp"],"username":"u","credential":"p"})",
          R"({"urls":["turn:h"],"username":"u","credential":{"macKey":"k","accessToken":"t"},"credentialType":1})",
          R"({"urls":["turn:h"],"username":"u","credential":42})",
          R"({"urls":null})",
          R"({"urls":[]})",
      }) {
    IceServer s;
    ASSERT_TRUE(json::Unmarshal(text, s).ok()) << text;
    auto out = json::Marshal(s);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, text);
  }
}

TEST(SignallingJson, CredentialTextOnlyForJsonTexts) {
  IceServer s;
  ASSERT_TRUE(json::Unmarshal(R"({"urls":["turn:h"],"credential":"p\u00e9"})", s).ok());
  EXPECT_EQ(s.CredentialText(), "p\xc3\xa9");
  ASSERT_TRUE(json::Unmarshal(R"({"urls":["turn:h"],"credential":42})", s).ok());
  EXPECT_EQ(s.CredentialText(), std::nullopt);
  IceServer none;
  EXPECT_EQ(none.CredentialText(), std::nullopt);
  auto p = IceServer::Password({"turn:h:3478"}, "u", "a\"b");
  EXPECT_EQ(p.CredentialText(), "a\"b");
  EXPECT_EQ(*json::Marshal(p), R"({"urls":["turn:h:3478"],"username":"u","credential":"a\"b"})");
}

TEST(SignallingJson, CredentialTypeNamesAccepted) {
  IceServer s;
  ASSERT_TRUE(json::Unmarshal(R"({"urls":[],"credentialType":"oauth"})", s).ok());
  EXPECT_EQ(s.credential_type, CredentialType::kOAuth);
  ASSERT_TRUE(json::Unmarshal(R"({"urls":[],"credentialType":"password"})", s).ok());
  EXPECT_EQ(s.credential_type, CredentialType::kPassword);
}

TEST(SignallingJson, MalformedRecordsAreErrors) {
  for (const char* text : {
           R"({"urls":"stun:h"})",
           R"({"urls":[1]})",
           R"({"urls":[],"credentialType":7})",
           R"({"urls":[],"credentialType":"token"})",
           R"({"urls":[],"username":5})",
           R"({"urls":[)",
           R"([])",
           "",
       }) {
    IceServer s;
    EXPECT_FALSE(json::Unmarshal(text, s).ok()) << text;
  }
  for (const char* text :
       {R"({"type":1,"sdp":""})", R"({"type":"offer","sdp":[]})", R"("offer")"}) {
    SessionDescription d;
    EXPECT_FALSE(json::Unmarshal(text, d).ok()) << text;
  }
}

}  // namespace
}  // namespace jovix::platform::webrtc
