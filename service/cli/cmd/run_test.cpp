// Commands run in-process against the fake legacy client: through their run
// functions with options set by hand, and through the whole tree, where the
// flags given must reach the options.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "service/cli/cmd/providers.h"
#include "service/cli/cmd/root.h"
#include "service/cli/cmd/satellites.h"
#include "service/cli/cmd/sync.h"
#include "service/cli/cmd/testing/fake_factory.h"
#include "service/cli/cmd/tokens.h"
#include "service/cli/cmd/tunnel.h"
#include "service/cli/cmd/urls.h"
#include "service/cli/cmd/users.h"
#include "service/cli/cmd/workspaces.h"

namespace jovix::cmd {
namespace {

using legacy::sv;

struct Streams {
  std::istringstream in;
  std::ostringstream out, err;
  IOStreams io() { return IOStreams{in, out, err}; }
};

legacy::User ada() {
  legacy::User u;
  u.id = "u1";
  u.email = "ada@example.com";
  u.username = "ada";
  return u;
}

// A deployment where ada belongs to one organization that holds the
// workspaces given.
void oneOrgWith(testing::FakeFactory& fake, std::vector<legacy::Workspace> workspaces) {
  auto& on = fake.legacy->on;
  on.UserByEmail = [](const Context&, sv email) -> Result<legacy::User> {
    if (email != "me" && email != "ada@example.com") return legacy::ErrNotFound;
    return ada();
  };
  on.Organizations = [](const Context&) -> Result<std::vector<legacy::Organization>> {
    legacy::Organization org;
    org.id = "o1";
    org.name = "default";
    org.default_ = true;
    legacy::OrganizationUser member;
    member.user = ada();
    org.members.push_back(member);
    return std::vector<legacy::Organization>{org};
  };
  on.UserWorkspacesByOrganization = [workspaces](const Context&, sv user,
                                                 sv org) -> Result<std::vector<legacy::Workspace>> {
    if (user != "u1" || org != "o1") return platform::errors::New("unexpected lookup");
    return workspaces;
  };
}

legacy::Workspace workspace(std::string id, std::string name, std::string status) {
  legacy::Workspace ws;
  ws.id = std::move(id);
  ws.name = std::move(name);
  ws.organization_id = "o1";
  ws.latest_stat.container_status = std::move(status);
  return ws;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(CommandRun, ListsWriteJSONOrATableAsAsked) {
  testing::FakeFactory fake;
  fake.legacy->on.Users = [](const Context&) -> Result<std::vector<legacy::User>> {
    return std::vector<legacy::User>{ada()};
  };
  fake.legacy->on.APITokens = [](const Context&, sv user) -> Result<std::vector<legacy::APIToken>> {
    if (user != "me") return platform::errors::New("tokens of another user");
    legacy::APIToken t;
    t.id = "t1";
    t.name = "ci-token";
    return std::vector<legacy::APIToken>{t};
  };
  Factory f = fake.Make();
  using Run = std::function<Error(const IOStreams&)>;
  auto users = [&](std::string output) -> Run {
    return [&f, output](const IOStreams& io) {
      return runUsersLs(Context(), UsersLsOptions{output}, f, io);
    };
  };
  auto tokens = [&](std::string output) -> Run {
    return [&f, output](const IOStreams& io) {
      return runTokensLs(Context(), TokensLsOptions{output}, f, io);
    };
  };
  struct Case {
    const char* name;
    Run run;
    std::vector<std::string> inOut;  // each part, in this order
    std::string notInOut;
    std::string error;
  } cases[] = {
      {"users json", users("json"), {"[{", "\"email\":\"ada@example.com\""}, "Email", ""},
      {"users human", users("human"), {"Email", "Username", "ada@example.com"}, "{", ""},
      {"users other", users("yaml"), {}, "ada", "unknown value for --output"},
      {"tokens json", tokens("json"), {"[{", "\"name\":\"ci-token\""}, "", ""},
      {"tokens human", tokens("human"), {"ci-token"}, "{", ""},
      {"tokens other", tokens("yaml"), {}, "ci-token", "unknown --output value \"yaml\""},
  };
  for (auto& c : cases) {
    Streams s;
    Error err = c.run(s.io());
    EXPECT_EQ(err.text(), c.error) << c.name;
    size_t at = 0;
    for (const auto& part : c.inOut) {
      size_t found = s.out.str().find(part, at);
      EXPECT_NE(found, std::string::npos) << c.name << ": " << part << " in " << s.out.str();
      if (found != std::string::npos) at = found;
    }
    if (!c.notInOut.empty()) {
      EXPECT_FALSE(contains(s.out.str(), c.notInOut)) << c.name;
    }
    EXPECT_EQ(s.err.str(), "") << c.name;
  }
  // Listing asks for a version-checked client each time.
  EXPECT_EQ(*fake.checks, std::vector<bool>(std::size(cases), true));
}

TEST(CommandRun, FailuresComeBackWithTheirContext) {
  testing::FakeFactory fake;
  auto& on = fake.legacy->on;
  on.Users = [](const Context&) -> Result<std::vector<legacy::User>> {
    return platform::errors::New("connection refused");
  };
  on.CreateAPIToken = [](const Context&, sv,
                         const legacy::CreateAPITokenReq&) -> Result<std::string> {
    return std::string();
  };
  on.Satellites = [](const Context&) -> Result<std::vector<legacy::Satellite>> {
    return std::vector<legacy::Satellite>{};
  };
  on.WorkspaceProviders = [](const Context&) -> Result<legacy::WorkspaceProviders> {
    return legacy::WorkspaceProviders{};
  };
  Factory f = fake.Make();
  struct Case {
    const char* name;
    std::function<Error(const IOStreams&)> run;
    std::string error;
  } cases[] = {
      {"wrapped", [&](const IOStreams& io) { return runUsersLs(Context(), {"json"}, f, io); },
       "get users: connection refused"},
      {"not faked", [&](const IOStreams& io) { return runTokensLs(Context(), {"json"}, f, io); },
       "not faked: APITokens"},
      {"empty key",
       [&](const IOStreams& io) { return runTokensCreate(Context(), {"laptop"}, f, io); },
       "the deployment returned no key"},
      {"no satellites", [&](const IOStreams& io) { return runSatellitesLs(Context(), {}, f, io); },
       "no satellites found"},
      {"unknown type",
       [&](const IOStreams& io) {
         return runProvidersLs(Context(), {"human", "gcp"}, f, io);
       },
       "unknown --type value \"gcp\""},
      {"port zero",
       [&](const IOStreams& io) {
         return runURLsCreate(Context(), {"dev", "0", "private", "", "http"}, f, io);
       },
       "Port must be > 0"},
      {"access level",
       [&](const IOStreams& io) {
         return runURLsCreate(Context(), {"dev", "8080", "nobody", "", "http"}, f, io);
       },
       "invalid access level \"NOBODY\""},
      {"remote without workspace",
       [&](const IOStreams& io) {
         return runSync(Context(), {"/tmp", "nocolon", false}, f, io);
       },
       "remote malformatted"},
      {"tunnel port",
       [&](const IOStreams& io) {
         return runTunnel(Context(), {"dev", "99999", "3000", false, false}, f, io);
       },
       "parse remote port: strconv.ParseUint: parsing \"99999\": value out of range"},
  };
  for (auto& c : cases) {
    Streams s;
    EXPECT_EQ(c.run(s.io()).text(), c.error) << c.name;
    EXPECT_EQ(s.out.str(), "") << c.name;
  }
}

// Runs a command line against a whole tree whose commands all use fake.
struct Tree {
  testing::FakeFactory fake;
  std::ostringstream out, err;

  Error Run(const std::vector<std::string>& args) {
    auto root = Make(fake.Maker());
    root->SetOut(out);
    root->SetErr(err);
    return root->Execute(args);
  }
};

// Building a tree reads the stored URL: a session folder of its own.
struct CommandTree : ::testing::Test {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("cmd-run-" + std::to_string(::getpid()) + "-" +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    std::filesystem::create_directories(dir);
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    unsetenv("JOVIX_URL");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(CommandTree, PositionalWordsAndFlagsReachTheOptions) {
  Tree t;
  oneOrgWith(t.fake, {workspace("w1", "dev", "OFF"), workspace("w2", "api", "ON")});
  auto& on = t.fake.legacy->on;
  std::vector<std::string> calls;
  on.RegenerateAPIToken = [&](const Context&, sv user, sv token) -> Result<std::string> {
    calls.push_back("regen " + std::string(user) + " " + std::string(token));
    return std::string("new-key");
  };
  on.DeleteAPIToken = [&](const Context&, sv user, sv token) -> Error {
    calls.push_back("rm " + std::string(user) + " " + std::string(token));
    return {};
  };
  on.StopWorkspace = [&](const Context&, sv id) -> Error {
    calls.push_back("stop " + std::string(id));
    return {};
  };
  on.DevURLs = [](const Context&, sv) -> Result<std::vector<legacy::DevURL>> {
    return std::vector<legacy::DevURL>{};
  };
  on.CreateDevURL = [&](const Context&, sv id, const legacy::CreateDevURLReq& req) -> Error {
    calls.push_back(
        fmt::format("devurl {} {} {} {} {}", id, req.port, req.access, req.name, req.scheme));
    return {};
  };

  ASSERT_TRUE(t.Run({"tokens", "regen", "t9"}).ok());
  EXPECT_EQ(t.out.str(), "new-key\n");
  ASSERT_TRUE(t.Run({"tokens", "rm", "t3"}).ok());
  ASSERT_TRUE(t.Run({"workspaces", "stop", "api", "--user", "ada@example.com"}).ok());
  ASSERT_TRUE(t.Run({"urls", "create", "dev", "8080", "--access", "org", "--name", "web",
                     "--scheme", "https"})
                  .ok());
  EXPECT_EQ(calls, (std::vector<std::string>{"regen me t9", "rm me t3", "stop w2",
                                             "devurl w1 8080 ORG web https"}));

  // A user the deployment does not know never reaches a stop.
  calls.clear();
  Error err = t.Run({"workspaces", "stop", "api", "--user", "bob@example.com"});
  EXPECT_FALSE(err.ok());
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(t.err.str(), "");
}

TEST_F(CommandTree, EditSendsAnAutoOffOnlyWhenGiven) {
  Tree t;
  oneOrgWith(t.fake, {workspace("w1", "dev", "OFF")});
  std::vector<legacy::UpdateWorkspaceReq> edits;
  t.fake.legacy->on.EditWorkspace = [&](const Context&, sv id,
                                        const legacy::UpdateWorkspaceReq& req) -> Error {
    if (id != "w1") return platform::errors::New("another workspace");
    edits.push_back(req);
    return {};
  };
  ASSERT_TRUE(t.Run({"workspaces", "edit", "dev", "--cpu", "2", "--auto-off", "90m"}).ok());
  // Zero given is a value of its own: the organization's setting.
  ASSERT_TRUE(t.Run({"workspaces", "edit", "dev", "--auto-off", "0s"}).ok());
  ASSERT_TRUE(t.Run({"workspaces", "edit", "dev", "--memory", "4"}).ok());
  ASSERT_EQ(edits.size(), 3u);
  ASSERT_TRUE(edits[0].workspace_auto_off_threshold);
  EXPECT_EQ(edits[0].workspace_auto_off_threshold->nanoseconds,
            std::chrono::nanoseconds(std::chrono::minutes(90)).count());
  EXPECT_EQ(edits[0].cpu_cores, std::optional<float>(2));
  ASSERT_TRUE(edits[1].workspace_auto_off_threshold);
  EXPECT_EQ(edits[1].workspace_auto_off_threshold->nanoseconds, 0);
  EXPECT_FALSE(edits[2].workspace_auto_off_threshold);
}

TEST_F(CommandTree, CreateFlagsOfEveryKindReachTheRequest) {
  Tree t;
  oneOrgWith(t.fake, {});
  auto& on = t.fake.legacy->on;
  on.OrganizationImages = [](const Context&, sv org) -> Result<std::vector<legacy::Image>> {
    legacy::Image img;
    img.id = "img1";
    img.organization_id = std::string(org);
    img.repository = "ubuntu";
    img.default_cpu_cores = 4;
    img.default_memory_gb = 8;
    img.default_disk_gb = 30;
    return std::vector<legacy::Image>{img};
  };
  on.WorkspaceProviders = [](const Context&) -> Result<legacy::WorkspaceProviders> {
    legacy::GenericProvider local;
    local.fields.id = "p1";
    local.fields.name = "local";
    local.fields.built_in = true;
    legacy::WorkspaceProviders all;
    all.docker.push_back(local);
    return all;
  };
  std::vector<legacy::CreateWorkspaceRequest> made;
  on.CreateWorkspace = [&](const Context&,
                           const legacy::CreateWorkspaceRequest& req) -> Result<legacy::Workspace> {
    made.push_back(req);
    return workspace("w9", req.name, "CREATING");
  };

  ASSERT_TRUE(t.Run({"workspaces", "create", "box", "--image", "ubuntu", "--tag", "v2", "--cpu",
                     "1.5", "-m", "3", "--disk", "40", "--gpus", "1", "--container-based-vm",
                     "--enable-autostart", "--auto-off", "2h"})
                  .ok());
  // Without resources the image's defaults apply.
  ASSERT_TRUE(t.Run({"ws", "create", "small", "-i", "ubuntu"}).ok());
  ASSERT_EQ(made.size(), 2u);
  const auto& big = made[0];
  EXPECT_EQ(big.name, "box");
  EXPECT_EQ(big.image_id, "img1");
  EXPECT_EQ(big.org_id, "o1");
  EXPECT_EQ(big.image_tag, "v2");
  EXPECT_FLOAT_EQ(big.cpu_cores, 1.5f);
  EXPECT_FLOAT_EQ(big.memory_gb, 3.0f);
  EXPECT_EQ(big.disk_gb, 40);
  EXPECT_EQ(big.gpus, 1);
  EXPECT_TRUE(big.use_container_vm);
  EXPECT_TRUE(big.enable_auto_start);
  EXPECT_EQ(big.resource_pool_id, "p1");
  EXPECT_EQ(big.workspace_auto_off_threshold.nanoseconds,
            std::chrono::nanoseconds(std::chrono::hours(2)).count());
  EXPECT_EQ(big.for_user_id, "");
  const auto& small = made[1];
  EXPECT_EQ(small.image_tag, "latest");
  EXPECT_FLOAT_EQ(small.cpu_cores, 4.0f);
  EXPECT_FLOAT_EQ(small.memory_gb, 8.0f);
  EXPECT_EQ(small.disk_gb, 30);
  EXPECT_EQ(small.gpus, 0);
  EXPECT_FALSE(small.use_container_vm);
  EXPECT_FALSE(small.enable_auto_start);
  EXPECT_EQ(small.workspace_auto_off_threshold.nanoseconds, 0);
}

TEST_F(CommandTree, EveryCommandAsksTheFactoryItWasMadeWith) {
  // Nothing is faked: each command that needs the deployment fails with the
  // fake's message, never with a real client's login failure.
  struct Case {
    std::vector<std::string> args;
    std::string error;
    std::vector<bool> checks;
  } cases[] = {
      {{"users", "ls"}, "get users: not faked: Users", {true}},
      {{"images", "ls"}, "not faked: UserByEmail", {true}},
      {{"providers", "ls"}, "list workspace providers: not faked: WorkspaceProviders", {true}},
      {{"satellites", "ls"}, "get satellites request: not faked: Satellites", {true}},
      {{"resources", "top"}, "get workspaces not faked: Workspaces", {true}},
      {{"workspaces", "ls", "--all"}, "not faked: Workspaces", {true}},
      {{"envs", "ls", "--all"}, "not faked: Workspaces", {true}},
      {{"tunnel", "dev", "22", "stdio"}, "get workspaces: ", {false}},
      {{"bootstrap", "--dir", "/nonexistent"}, "Failed to pull tavpack", {false}},
  };
  for (const auto& c : cases) {
    Tree t;
    Error err = t.Run(c.args);
    EXPECT_EQ(err.text().rfind(c.error, 0), 0u) << c.args[0] << ": " << err.text();
    EXPECT_EQ(*t.fake.checks, c.checks) << c.args[0];
  }
}

}  // namespace
}  // namespace jovix::cmd
