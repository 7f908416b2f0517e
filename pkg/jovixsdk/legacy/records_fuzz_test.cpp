// Random and mutated answers decoded into the largest records: decoding never
// crashes, and whatever decodes writes back to JSON that decodes to itself.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"

namespace jovix::legacy {
namespace {

// Decodes input as T; when that works, the written form must decode again and
// be written identically.
template <class T>
void CheckOne(const std::string& input, int& decoded) {
  T v{};
  // Input that does not fit T is an expected outcome, not a test failure: it returns uncounted.
  if (!json::Unmarshal(input, v).ok()) return;
  ++decoded;
  auto out = json::Marshal(v);
  ASSERT_TRUE(out.ok()) << "input: " << input << "\nerror: " << out.error().text();
  // A fresh record is used so that values left in v cannot hide something lost in the written
  // text.
  T again{};
  Error err = json::Unmarshal(*out, again);
  ASSERT_TRUE(err.ok()) << "input: " << input << "\nwritten: " << *out << "\nerror: " << err.text();
  auto out2 = json::Marshal(again);
  ASSERT_TRUE(out2.ok());
  // The two written forms are compared with each other, not with input, whose spacing, key order
  // or number spelling may differ from what Marshal writes.
  ASSERT_EQ(*out2, *out) << "input: " << input;
}

// The number of record types that input decoded into.
int CheckAll(const std::string& input) {
  // Passed by reference because the ASSERT macros require CheckOne to return void. The final value
  // lies between 0 and 7, one for each type tried below.
  int decoded = 0;
  CheckOne<Workspace>(input, decoded);
  CheckOne<ImageTag>(input, decoded);
  CheckOne<Image>(input, decoded);
  CheckOne<Organization>(input, decoded);
  CheckOne<WorkspaceProviders>(input, decoded);
  CheckOne<SetPolicyTemplateResponse>(input, decoded);
  CheckOne<UpdateUserReq>(input, decoded);
  return decoded;
}

const std::vector<std::string>& Seeds() {
  // Built once on first use and shared afterwards. The values sit at the edges of what the records
  // hold: a time on a leap day with a +05:30 offset, the largest int64 9223372036854775807, a
  // float near its maximum, a negative zero, null list elements and a surrogate pair.
  static const std::vector<std::string> seeds = {
      R"({"id":"w1","name":"dev","image_tag":"latest","cpu_cores":2.5,"memory_gb":4,"disk_gb":30,)"
      R"("latest_stat":{"time":"2020-02-29T12:00:01.5+05:30","container_status":"ON","memory_usage":1e-7},)"
      R"("rebuild_messages":[{"text":"t","required":true,"auto_off_threshold":3600000},null],)"
      R"("auto_off_threshold":-1,"created_at":"2021-01-01T00:00:00Z"})",
      R"({"tag":"x","os_release":{"pretty_name":"Ubuntu"},"workspaces":[null,{"name":"w","gpus":1}],)"
      R"("default_tag":{"tag":"t"},"registry":{"id":"r"},"default_disk_gb":9223372036854775807})",
      R"({"members":[{"email":"a","roles":["x"],"organization_roles":[],"roles_updated_at":null}],)"
      R"("auto_off_threshold":0,"cpu_provisioning_rate":3.4028235e38,"Default":true})",
      R"({"kubernetes":[{"name":"k","config":{"ssh_enabled":true}}],"ec2":[{"config":{"root_volume_size":1}}],)"
      R"("docker":[{"name":"d","config":{"a":[1,{"b":"\u2028<"}],"c":-0.0e+1}}]})",
      R"({"merge_conflicts":[null,{"current_template_warnings":["a"],"latest_template_errors":{"messages":[]}}]})",
      R"({"old_password":"o","password":"p","roles":null,"dotfiles_git_uri":"\ud83d\ude00"})",
  };
  return seeds;
}

// Takes s by value, so the shared seed stays intact, and rng by reference, so each call continues
// the same sequence.
std::string Mutate(std::string s, std::mt19937& rng) {
  static const std::string kTokens[] = {"{",     "}",      "[",    "]",    ",",       ":",    "\"",
                                        "\\",    "null",   "true", "1.5",  "-",       "e",    "0",
                                        "\"x\"", "[null]", "{}",   "\xff", "\\u0000", "1e400"};
  // Gives 1 to 4 edits, each working on the outcome of the one before.
  int edits = 1 + static_cast<int>(rng() % 4);
  for (int i = 0; i < edits; ++i) {
    // pos may equal the size, which allows inserting at the very end. The empty case is separate
    // because an earlier edit can have removed everything.
    size_t pos = s.empty() ? 0 : rng() % (s.size() + 1);
    switch (rng() % 5) {
      case 0:  // flip a byte
        // The modulo brings an end position back into range: with 10 bytes, pos 10 becomes index
        // 0.
        if (!s.empty()) s[pos % s.size()] = static_cast<char>(rng());
        break;
      case 1:  // drop a run
        // Asks for 1 to 8 bytes; erase stops at the end of the string if fewer remain.
        if (!s.empty()) s.erase(pos % s.size(), 1 + rng() % 8);
        break;
      case 2:  // insert a token
        s.insert(pos, kTokens[rng() % std::size(kTokens)]);
        break;
      case 3:  // cut short
        // pos never exceeds the size, so this can shorten the text or leave it alone, but not pad
        // it.
        s.resize(pos);
        break;
      default: {  // copy a run from another seed
        // The pick may be the seed that s came from. Seeds must not be empty, or the modulo below
        // would divide by zero.
        const std::string& other = Seeds()[rng() % Seeds().size()];
        size_t from = rng() % other.size();
        s.insert(pos, other.substr(from, 1 + rng() % 40));
      }
    }
  }
  return s;
}

TEST(RecordsFuzzTest, SeedsRoundTrip) {
  for (const auto& seed : Seeds()) EXPECT_GT(CheckAll(seed), 0) << seed;
}

TEST(RecordsFuzzTest, MutatedAnswersNeverCrash) {
  // The fixed seed makes each run produce the same mutants, so a failure can be repeated.
  std::mt19937 rng(20211221);
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string input = Mutate(Seeds()[i % Seeds().size()], rng);
    // Counts pairs of input and record type, so one mutant can add up to 7.
    decoded += CheckAll(input);
    // A failed ASSERT leaves only CheckOne, so the loop has to stop itself here.
    if (HasFatalFailure()) return;
  }
  // Enough mutants stay valid JSON for the write-back check to mean something.
  EXPECT_GT(decoded, 2000);
}

TEST(RecordsFuzzTest, RandomBytesNeverCrash) {
  std::mt19937 rng(7);
  // Holds JSON punctuation, digits and the letters of true, false and null, so that random picks
  // sometimes form real tokens.
  const std::string alphabet = "{}[],:\"\\ntrufalse0123456789.-+eE ";
  for (int i = 0; i < 3000; ++i) {
    std::string input;
    size_t n = rng() % 64;
    for (size_t j = 0; j < n; ++j) {
      // About one character in four is an arbitrary byte, the rest come from the alphabet.
      input += rng() % 4 == 0 ? static_cast<char>(rng()) : alphabet[rng() % alphabet.size()];
    }
    CheckAll(input);
    if (HasFatalFailure()) return;
  }
  // Deep nesting is refused, not recursed into without end.
  CheckAll(std::string(100000, '['));
  // Here the brackets balance and sit under a key of Workspace, so depth is tried inside a record
  // too, not just at the top level.
  CheckAll(R"({"rebuild_messages":)" + std::string(5000, '[') + std::string(5000, ']') + "}");
}

}  // namespace
}  // namespace jovix::legacy
