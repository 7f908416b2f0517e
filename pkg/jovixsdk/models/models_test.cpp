// JSON forms of the typed API records: key order, which empty members are left
// out and which are written as null, nested records and lists, texts kept as
// received, and the failures of input that does not fit a record.
#include "pkg/jovixsdk/models/models.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/json/format.h"

namespace jovix::models {
namespace {

// Checks the record descriptions through the public JSON calls, mostly with tables of named cases.
// Write() marshals a record built in code, and RoundTrip() decodes text and passes the result to
// Write(), so reading and writing are checked together. As<T>() wraps RoundTrip() in one function
// type, which lets a single table mix record types; the table of failing inputs uses it too and
// relies on the "error: " prefix that RoundTrip() puts before a decoding error. The last tests
// turn to the detailed text form and compare it with the JSON of the same records.
template <class T>
std::string Write(const T& v) {
  // A failed write is reported with EXPECT, since ASSERT cannot be used in a function that returns
  // a value. The empty string returned then is not valid JSON, so the caller's comparison fails as
  // well.
  auto text = json::Marshal(v);
  EXPECT_TRUE(text.ok()) << text.error().text();
  return text.ok() ? *text : std::string();
}

// Decodes in as T and writes it back; "error: <text>" when decoding fails.
template <class T>
std::string RoundTrip(std::string_view in) {
  // Value-initialization gives every run a fresh record, so a member missing from the input shows
  // its default in the output.
  T v{};
  // No JSON text begins with "error: ", so a failure cannot be mistaken for a written record.
  if (Error err = json::Unmarshal(in, v); !err.ok()) return "error: " + err.text();
  return Write(v);
}

// The record is built inside a callable, which hides its type and lets one table hold cases for
// many different records.
struct WriteCase {
  const char* name;
  std::function<std::string()> write;
  std::string want;
};

// The expected texts are compared byte for byte, so they pin spacing, key order and number format
// as well as content. A change to any description used here has to be matched in its case.
TEST(ModelsJSONTest, WrittenFormsFollowTheOmitAndNullRules) {
  const std::vector<WriteCase> cases = {
      {"zero workspace: lists and the optional pool are null, the rest left out",
       [] { return Write(Workspace{}); },
       R"({"features":null,"rebuild_messages":null,"resource_pool_id":null})"},
      {"an empty resource pool counts as set",
       [] {
         // Assigning "" makes the optional pool present, so it is written as "" where the case
         // above has null. Likewise Empty() gives [] for features, while the untouched
         // rebuild_messages stays null.
         Workspace w;
         w.resource_pool_id = "";
         w.features = json::List<std::string>::Empty();
         return Write(w);
       },
       R"({"features":[],"rebuild_messages":null,"resource_pool_id":""})"},
      {"workspace members in byte order of their keys",
       [] {
         Workspace w;
         w.workspace_auto_off = true;
         w.name = "dev";
         w.namespace_ = "jovix-dev";
         w.auto_off_threshold = 3600000;
         w.cpu_cores = 1.5;
         w.disk_gb = 10;
         w.use_container_vm = true;
         // The optional has to be given a record before its members are reached through ->; using
         // the arrow on an unset optional is undefined behaviour.
         w.latest_stat = WorkspaceStat{};
         w.latest_stat->container_status = "ON";
         // The second element is an unset optional and must come out as null in its place, not be
         // dropped from the array.
         w.rebuild_messages = {RebuildMessage{true, "new image"}, std::nullopt};
         w.resource_pool_id = "pool";
         return Write(w);
       },
       R"({"auto_off_threshold":3600000,"cpu_cores":1.5,"disk_gb":10,"features":null,)"
       R"("latest_stat":{"container_status":"ON"},"name":"dev","namespace":"jovix-dev",)"
       R"("rebuild_messages":[{"required":true,"text":"new image"},null],"resource_pool_id":"pool",)"
       R"("use_container_vm":true,"workspace_auto_off":true})"},
      {"satellite request writes empty name and key",
       [] { return Write(CreateSatelliteRequest{}); }, R"({"name":"","public_key":""})"},
      {"EC2 provider without a configuration writes config as null",
       [] { return Write(WorkspaceProviderEC2VM{}); },
       R"({"config":null,"id":null,"name":null,"org_allowlist":null})"},
      {"Kubernetes provider without a configuration writes config as null",
       [] { return Write(WorkspaceProviderKubernetes{}); },
       R"({"config":null,"id":null,"name":null,"org_allowlist":null})"},
      {"generic provider without a configuration leaves config out",
       [] { return Write(WorkspaceProviderGeneric{}); },
       R"({"id":null,"name":null,"org_allowlist":null})"},
      {"provider with an empty configuration",
       [] {
         // An empty configuration that is present is written as {}, in contrast to the case above,
         // where an unset one drops the key. The name was not set and is written as null.
         WorkspaceProviderGeneric p;
         p.config = WorkspaceProviderConfig{};
         p.id = "p1";
         p.built_in = true;
         return Write(p);
       },
       R"({"built_in":true,"config":{},"id":"p1","name":null,"org_allowlist":null})"},
      {"EC2 configuration: unset optional texts and sizes are null, a zero size is written",
       [] {
         // The zero volume size is a value that is present, so it is written as 0 beside the null
         // of the unset root_volume_size. The empty subnet_id is left out altogether, which shows
         // that this member follows the omit rule and not the null rule.
         WorkspaceProviderEC2VMConfig c;
         c.docker_volume_size = 0;
         c.region = "eu-west-1";
         c.subnet_id = "";
         return Write(c);
       },
       R"({"access_key_id":null,"ami_id":null,"ami_username":null,"availability_zone":null,)"
       R"("docker_volume_size":0,"instance_types":null,"region":"eu-west-1","root_volume_size":null,)"
       R"("secret_access_key":null})"},
      {"EC2 create request: the AMI user name is a plain text",
       [] { return Write(WorkspaceProviderEC2VMCreateRequest{}); },
       R"({"access_key_id":null,"ami_id":null,"availability_zone":null,"docker_volume_size":null,)"
       R"("instance_types":null,"region":null,"root_volume_size":null,"secret_access_key":null})"},
      {"EC2 update request has no optional members",
       [] { return Write(WorkspaceProviderEC2VMUpdateRequest{}); }, R"({"instance_types":null})"},
      {"create request lists organizations under org_allowlist",
       [] {
         // The name is left unset and expected as null. The update request below sets its name to
         // "" and expects no key at all, so the two requests differ in more than the key of the
         // organization list.
         WorkspaceProviderCreateRequest r;
         r.org_allowlist = {"o1"};
         return Write(r);
       },
       R"({"name":null,"org_allowlist":["o1"]})"},
      {"update request lists organizations under org_whitelist",
       [] {
         WorkspaceProviderUpdateRequest r;
         r.org_whitelist = {"o1"};
         r.name = "";
         return Write(r);
       },
       R"({"org_whitelist":["o1"]})"},
      {"resource pool lists organizations under org_whitelist",
       [] { return Write(ResourcePoolKubernetes{}); }, R"({"org_whitelist":null})"},
      {"Kubernetes configuration: maps in key order, empty maps left out",
       [] {
         // The pairs are given with "zone" first, yet "arch" is expected first, because map keys
         // are written in sorted order.
         WorkspaceProviderKubeConfig c;
         c.pod_node_selector = {{"zone", "b"}, {"arch", "amd64"}};
         c.ssh_enabled = true;
         // Effect and value stay empty and must be missing from the expected toleration, while the
         // 30 seconds are written as a plain number.
         CoreV1Toleration t;
         t.key = "gpu";
         t.operator_ = "Exists";
         t.toleration_seconds = 30;
         c.pod_tolerations = {t};
         return Write(c);
       },
       R"({"pod_node_selector":{"arch":"amd64","zone":"b"},)"
       R"("pod_tolerations":[{"key":"gpu","operator":"Exists","tolerationSeconds":30}],"ssh_enabled":true})"},
      {"affinity records keep their camel-case keys",
       [] {
         // Each optional level is filled from the outside in before the next one is reached. The
         // lists that stay unset on the way, the preferred terms and matchFields, must still
         // appear as null.
         CoreV1Affinity a;
         a.node_affinity = CoreV1NodeAffinity{};
         a.node_affinity->required_during_scheduling_ignored_during_execution =
             CoreV1NodeSelector{};
         CoreV1NodeSelectorTerm term;
         // The requirement is filled by position as key, operator and values, so reordering the
         // members of that struct would change what this line means.
         term.match_expressions = {CoreV1NodeSelectorRequirement{"zone", "In", {"a", "b"}}};
         a.node_affinity->required_during_scheduling_ignored_during_execution
             ->node_selector_terms = {term};
         return Write(a);
       },
       R"({"nodeAffinity":{"preferredDuringSchedulingIgnoredDuringExecution":null,)"
       R"("requiredDuringSchedulingIgnoredDuringExecution":{"nodeSelectorTerms":[{"matchExpressions":)"
       R"([{"key":"zone","operator":"In","values":["a","b"]}],"matchFields":null}]}}})"},
      {"stored workspace: imageVersionID sorts before image_digest",
       [] {
         // Both keys share the prefix "image"; the next characters are 'V' (0x56) and '_' (0x5F),
         // so byte order puts imageVersionID first. An order that ignored letter case would put it
         // last.
         DBWorkspace w;
         w.image_digest = "sha256:1";
         w.image_version_id = 7;
         w.id = "w1";
         return Write(w);
       },
       R"({"id":"w1","imageVersionID":7,"image_digest":"sha256:1"})"},
      {"certificate and key as lists of byte values",
       [] {
         // The bytes are expected as an array of numbers, with 0 and 255 covering both ends of the
         // byte range, and not as a base64 text. The empty key must give [] and not null.
         UploadCertificateRequest r;
         r.cert = {45, 0, 255};
         r.key = json::List<int64_t>::Empty();
         return Write(r);
       },
       R"({"cert":[45,0,255],"key":[]})"},
      {"server certificate with no lists", [] { return Write(ServerCert{}); },
       R"({"certificate":null,"hosts":null,"private_key":null})"},
      {"required credentials as a list of lists of texts",
       [] {
         // The null rule holds for inner lists too: a default-constructed list inside the outer
         // one is written as null, next to a filled one.
         ProviderInfo p;
         p.code = "route53";
         p.required_credentials = {json::List<std::string>{"AWS_ACCESS_KEY_ID"},
                                   json::List<std::string>{}};
         return Write(p);
       },
       R"({"code":"route53","required_credentials":[["AWS_ACCESS_KEY_ID"],null]})"},
      {"untyped members are left out when unset and written as they are otherwise",
       [] {
         AmplitudeEventRequest r;
         r.event_type = "open";
         // The value is made an object before members are set in it. event_properties is never
         // touched, so its key must be missing from the result.
         r.user_properties = json::Value::Object();
         r.user_properties.Set("plan", json::Value("team"));
         // The number is held as text, so 1.50 must keep its last zero; a double written in
         // shortest form would give 1.5.
         r.user_properties.Set("seats", json::Value::Number("1.50"));
         return Write(r);
       },
       R"({"event_type":"open","user_properties":{"plan":"team","seats":1.50}})"},
      {"organization with nested members",
       [] {
         // The rate 0.1 has no exact binary form, so the expected 0.1 also checks that floats are
         // written with no more digits than needed. The member list holds optional records, and
         // the one in it still writes its unset roles as null.
         Organization o;
         o.default_ = true;
         o.cpu_provisioning_rate = 0.1;
         OrganizationUser u;
         u.id = "u1";
         u.organization_roles = {"admin"};
         o.members = {u};
         return Write(o);
       },
       R"({"cpu_provisioning_rate":0.1,"default":true,"members":[{"id":"u1","organization_roles":["admin"],)"
       R"("roles":null}]})"},
      {"image with nested tag, release and registry",
       [] {
         Image i;
         i.default_tag = ImageTag{};
         i.default_tag->tag = "latest";
         // The first member by position is empty and must be left out, so only id and pretty_name
         // remain in os_release. Reordering the members of Release would break this line.
         i.default_tag->os_release = Release{"", "ubuntu", "Ubuntu 22.04"};
         i.registry = Registry{};
         i.registry->registry = "index.example";
         i.default_disk_gb = 30;
         return Write(i);
       },
       R"({"default_disk_gb":30,"default_tag":{"os_release":{"id":"ubuntu","pretty_name":"Ubuntu 22.04"},)"
       R"("tag":"latest","workspaces":null},"registry":{"registry":"index.example"},"user_ids":null,)"
       R"("workspaces":null})"},
      {"empty message records write an empty object",
       [] { return Write(SuccessMsg{}) + Write(ConfigTLSSettings{}) + Write(Version{}); },
       "{}{}{}"},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every failing case by its
  // name.
  for (const auto& c : cases) EXPECT_EQ(c.write(), c.want) << c.name;
}

// Each case pairs an input with the record type it is decoded into, which is chosen by the
// function stored in trip.
struct TripCase {
  const char* name;
  std::function<std::string(std::string_view)> trip;
  std::string in;
  std::string want;  // empty: the input itself
};

template <class T>
std::function<std::string(std::string_view)> As() {
  // The record type is fixed when As<T>() is instantiated, so the lambda captures nothing and each
  // case has the same function type whatever T is.
  return [](std::string_view in) { return RoundTrip<T>(in); };
}

// Where the input is already in written form it must come back unchanged; the other cases spell
// out what is normalized. For example, 64.50 becomes 64.5 and 1e-1 becomes 0.1 in typed float
// members, while 1.0e2 in an untyped member keeps its text.
TEST(ModelsJSONTest, ReadAndWrittenAgain) {
  const std::vector<TripCase> cases = {
      {"times are texts, kept as received", As<User>(),
       R"({"created_at":"2026-12-26T21:02:50.123456789+01:00","relatime":"yesterday","roles":null,)"
       R"("updated_at":"0001-01-01T00:00:00Z"})",
       ""},
      {"unknown keys are ignored, missing keys stay unset", As<Workspace>(),
       R"({"id":"w1","surprise":{"deep":[1,2]},"latest_stat":null})",
       R"({"features":null,"id":"w1","rebuild_messages":null,"resource_pool_id":null})"},
      {"null and empty lists stay apart", As<Workspace>(),
       R"({"features":[],"rebuild_messages":null})",
       R"({"features":[],"rebuild_messages":null,"resource_pool_id":null})"},
      {"null elements of a record list stay null", As<Organization>(),
       R"({"members":[null,{"id":"u"}]})",
       R"({"members":[null,{"id":"u","organization_roles":null,"roles":null}]})"},
      {"keys put back in their order", As<DevURL>(),
       R"({"url":"https://dev.example","port":8080,"name":"web","access":"PRIVATE"})",
       R"({"access":"PRIVATE","name":"web","port":8080,"url":"https://dev.example"})"},
      {"a key in other letter case still matches", As<DevURL>(), R"({"Name":"web","PORT":1})",
       R"({"name":"web","port":1})"},
      {"optional text read as null stays unset", As<WorkspaceProviderGeneric>(),
       R"({"id":null,"name":"","org_allowlist":[]})",
       R"({"id":null,"name":"","org_allowlist":[]})"},
      {"nested provider configuration", As<WorkspaceProviders>(),
       R"({"ec2":[{"config":{"access_key_id":null,"ami_id":"ami-1","ami_username":null,)"
       R"("availability_zone":null,"docker_volume_size":20,"instance_types":["t3.large"],"region":null,)"
       R"("root_volume_size":null,"secret_access_key":null,"ssh_enabled":true},"id":"e","name":"ec2",)"
       R"("org_allowlist":null,"type":"ec2"}],"kubernetes":[{"config":{"affinity":{"podAntiAffinity":)"
       R"({"preferredDuringSchedulingIgnoredDuringExecution":[{"podAffinityTerm":{"labelSelector":)"
       R"({"matchExpressions":null,"matchLabels":{"app":"ws"}},"namespaces":null,"topologyKey":"host"},)"
       R"("weight":10}],"requiredDuringSchedulingIgnoredDuringExecution":null}},"pod_tolerations":null},)"
       R"("id":"k","name":null,"org_allowlist":null}]})",
       ""},
      {"applications with health checks and headers", As<ListApplicationsResponse>(),
       R"({"application_statuses":[{"args":["--port","80"],"headers":{"X-A":"1"},"health_check":)"
       R"({"exec":{"args":null,"command":"true"},"http":{"path":"/healthz","status_code":200}},)"
       R"("healthy":true,"port":"80"}]})",
       ""},
      {"preflight with a stored user and workspace", As<SatellitePreflightResponse>(),
       R"({"user":{"id":"u","roles":["member"]},"workspace":{"imageVersionID":3,"latest_stat":)"
       R"({"cpu_usage":0.25,"memory_limit":4096,"status":"ON"}}})",
       ""},
      {"usage metrics with integer lists", As<UserActivityResponse>(),
       R"({"activity":[{"activity":3,"bucket":"2026-12-01"}],"resources":{"orgs":[1],"users":[],)"
       R"("workspaces":null}})",
       ""},
      {"audit entry with user and agent", As<AuditLog>(),
       R"({"action":"create","status_code":201,"user":{"email":"a@b.c","roles":null},"user_agent":)"
       R"({"ip_address":"127.0.0.1","os":"linux"}})",
       ""},
      {"numbers of untyped members keep their text", As<AmplitudeEventRequest>(),
       R"({"event_properties":{"n":1.0e2,"list":[true,null,"x"]},"user_properties":null})",
       R"({"event_properties":{"n":1.0e2,"list":[true,null,"x"]}})"},
      {"a satellite wrapped in data", As<GetSatelliteResponse>(),
       R"({"data":{"fingerprint":"ab:cd","id":"s"}})", ""},
      {"floats in their shortest form", As<WorkspaceLimits>(),
       R"({"max_mem_gb":64.50,"min_cpu_cores":1e-1})",
       R"({"max_mem_gb":64.5,"min_cpu_cores":0.1})"},
      {"texts with markup characters are escaped", As<ConfigServiceBanner>(),
       R"({"body":"<b>down</b> & out","enabled":true,"version":2})",
       R"({"body":"\u003cb\u003edown\u003c/b\u003e \u0026 out","enabled":true,"version":2})"},
  };
  // An empty want stands for the input, which saves writing long texts twice. No successful case
  // can need an empty want for itself, as written JSON is never empty.
  for (const auto& c : cases) EXPECT_EQ(c.trip(c.in), c.want.empty() ? c.in : c.want) << c.name;
}

// Looks at the decoded members directly to tell present from unset: "" and 0 in the input give set
// optionals, while both the null region and the missing docker_volume_size give unset ones.
TEST(ModelsJSONTest, ReadingKeepsPresenceOfOptionalValues) {
  WorkspaceProviderEC2VMConfig c;
  ASSERT_TRUE(json::Unmarshal(R"({"ami_id":"","root_volume_size":0,"region":null})", c).ok());
  // ASSERT ends the test here if the value is absent, so the dereference on the next line is
  // reached only when there is something to read.
  ASSERT_TRUE(c.ami_id.has_value());
  EXPECT_EQ(*c.ami_id, "");
  ASSERT_TRUE(c.root_volume_size.has_value());
  EXPECT_EQ(*c.root_volume_size, 0);
  EXPECT_FALSE(c.region.has_value());
  EXPECT_FALSE(c.docker_volume_size.has_value());
  EXPECT_TRUE(c.instance_types.is_null());
}

// Only a part of the error text is compared, so the wording can change as long as the type name or
// the quoted member path stays in it.
struct BadCase {
  const char* name;
  std::function<std::string(std::string_view)> trip;
  std::string in;
  std::string want;  // a part of the error text
};

// The syntax cases ask only for a failure, while most of the others also require the path of the
// offending member. List positions count from zero: in ["a",1] the text at 0 is accepted and the
// number at 1 is reported as "features[1]".
TEST(ModelsJSONTest, InputThatDoesNotFitFails) {
  const std::vector<BadCase> cases = {
      {"not JSON", As<Workspace>(), R"({"id":)", "error: "},
      {"two values", As<Workspace>(), R"({} {})", "error: "},
      {"empty input", As<Workspace>(), "", "error: "},
      {"an array for a record", As<Workspace>(), "[]", "Workspace"},
      {"a text for an integer", As<Workspace>(), R"({"disk_gb":"10"})", R"("disk_gb")"},
      {"a fraction for an integer", As<Workspace>(), R"({"gpus":1.5})", R"("gpus")"},
      {"an integer out of range", As<Workspace>(), R"({"disk_gb":99999999999999999999})",
       R"("disk_gb")"},
      {"a flag for a number", As<Workspace>(), R"({"cpu_cores":true})", R"("cpu_cores")"},
      {"a number out of range", As<Workspace>(), R"({"memory_gb":1e400})", R"("memory_gb")"},
      {"a number for a text", As<Workspace>(), R"({"name":7})", R"("name")"},
      {"a text for a flag", As<Workspace>(), R"({"updating":"true"})", R"("updating")"},
      {"an object for a list", As<Workspace>(), R"({"features":{}})", R"("features")"},
      {"a wrong list element", As<Workspace>(), R"({"features":["a",1]})", R"("features[1]")"},
      {"an array for a nested record", As<Workspace>(), R"({"latest_stat":[]})",
       R"("latest_stat")"},
      {"a wrong member deep inside", As<WorkspaceProviderKubernetes>(),
       R"({"config":{"pod_tolerations":[{"tolerationSeconds":"30"}]}})",
       R"("config.pod_tolerations[0].tolerationSeconds")"},
      {"a number in a map of texts", As<GenericApplicationStatus>(), R"({"headers":{"a":1}})",
       R"("headers.a")"},
      {"a flag for an optional integer", As<WorkspaceProviderEC2VMConfig>(),
       R"({"docker_volume_size":true})", R"("docker_volume_size")"},
      {"a text in a byte list", As<UploadCertificateRequest>(), R"({"cert":["a"]})",
       R"("cert[0]")"},
      {"a text for an inner list", As<ProviderInfo>(), R"({"required_credentials":["a"]})",
       R"("required_credentials[0]")"},
  };
  for (const auto& c : cases) {
    std::string got = c.trip(c.in);
    // Calling rfind with position 0 can match only at the start, so this is a prefix test. It
    // keeps a successful decode from passing merely because its JSON contains the wanted text.
    EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.name << ": " << got;
    EXPECT_NE(got.find(c.want), std::string::npos) << c.name << ": " << got;
  }
}

// The name in the input is complete before the text breaks off after the comma, yet "kept" must
// survive. A decoder that stored members while still looking for syntax errors would leave "other"
// behind.
TEST(ModelsJSONTest, SyntaxErrorLeavesTheRecordAsItWas) {
  Workspace w;
  w.name = "kept";
  EXPECT_FALSE(json::Unmarshal(R"({"name":"other",)", w).ok());
  EXPECT_EQ(w.name, "kept");
}

// Values appear without quotes, members are separated by single spaces, nested records get their
// own braces, and empty texts keep their name, as in "Before:". The records are filled by
// position, so the order of their members matters here.
TEST(ModelsJSONTest, DetailedTextNamesEveryField) {
  SSHKeyPair k{"ssh-ed25519 AAAA"};
  EXPECT_EQ(json::FormatDetailed(k), "{PublicKey:ssh-ed25519 AAAA}");
  Cursor c{"a", ""};
  Pager p{c, "n", "", 3};
  EXPECT_EQ(json::FormatDetailed(p), "{Cursor:{After:a Before:} Next:n Previous: Total:3}");
}

// The detailed text form reaches logs and error texts: a set secret shows
// masked there, an empty one as usual, and JSON keeps the value.
TEST(ModelsJSONTest, DetailedTextMasksSecrets) {
  // Each case holds two callables over the same record, so the masked text and the full JSON are
  // checked side by side.
  struct Case {
    const char* name;
    std::function<std::string()> text;
    std::function<Result<std::string>()> json;
    std::string want_text;  // found in the text form
    std::string secret;     // never in the text form, always in the JSON
  };
  DBWorkspace ws;
  ws.name = "dev";
  ws.agent_token = "agent-secret";
  WorkspaceProviderEC2VMConfig ec2;
  ec2.secret_access_key = "aws-secret";
  // One-byte keys: their JSON and text forms are both "[77]".
  ServerCert cert;
  cert.private_key = {77};
  const OIDCAccessToken tok{"oidc-secret"};
  const GenerateApplicationAPIKeyResponse key{"api-secret"};
  // The copy is taken after the token was set, so it holds the secret too and shows that masking
  // also works through an optional.
  const std::optional<DBWorkspace> nested = ws;
  CreateUserRequest new_user;
  new_user.username = "ann";
  new_user.password = "create-pass";
  // This flag has "password" in its name but is no secret, so the expected text shows
  // TemporaryPassword:true in the clear beside the masked Password.
  new_user.temporary_password = true;
  UpdateUserRequest upd_user;
  // Both passwords are set to different texts, and each has its own case below, so a mask missing
  // from either one is noticed.
  upd_user.old_password = "old-pass";
  upd_user.password = "new-pass";
  ImportImageRequest import;
  import.new_registry = NewRegistryRequest{};
  import.new_registry->password = "registry-pass";
  UpdateRegistryRequest upd_reg;
  upd_reg.username = "bob";
  upd_reg.password = "registry-pass2";
  WorkspaceProviderEC2VMCreateRequest ec2_new;
  ec2_new.secret_access_key = "aws-create-secret";
  WorkspaceProviderEC2VMUpdateRequest ec2_upd;
  ec2_upd.secret_access_key = "aws-update-secret";
  WorkspaceProviderCreateRequest kube_new;
  // The token sits one record deeper here, so this case checks that masking reaches nested
  // records. The optional has to be filled before the token can be set.
  kube_new.kube = WorkspaceProviderKubernetesCreateRequest{};
  kube_new.kube->sa_token = "sa-create-secret";
  WorkspaceProviderKubernetesUpdateRequest kube_upd;
  kube_upd.sa_token = "sa-update-secret";
  UploadCertificateRequest upload;
  // The certificate must differ from the key: it is printed unmasked as [11], and if it were {77}
  // too, the search for the secret "[77]" would find it there.
  upload.cert = {11};
  upload.key = {77};
  // The lambdas capture the records by reference, so the records are declared first and must stay
  // alive and unchanged until the loop below has run.
  const Case cases[] = {
      {"agent token", [&] { return json::FormatDetailed(ws); }, [&] { return json::Marshal(ws); },
       "AgentToken:********", "agent-secret"},
      {"in an optional", [&] { return json::FormatDetailed(nested); },
       [&] { return json::Marshal(nested); }, "AgentToken:********", "agent-secret"},
      {"access token", [&] { return json::FormatDetailed(tok); },
       [&] { return json::Marshal(tok); }, "{AccessToken:********}", "oidc-secret"},
      {"API key", [&] { return json::FormatDetailed(key); }, [&] { return json::Marshal(key); },
       "{Key:********}", "api-secret"},
      {"secret access key", [&] { return json::FormatDetailed(ec2); },
       [&] { return json::Marshal(ec2); }, "SecretAccessKey:********", "aws-secret"},
      {"private key", [&] { return json::FormatDetailed(cert); },
       [&] { return json::Marshal(cert); }, "PrivateKey:********", "[77]"},
      {"new user's password", [&] { return json::FormatDetailed(new_user); },
       [&] { return json::Marshal(new_user); },
       "Password:******** Shell: TemporaryPassword:true Username:ann", "create-pass"},
      {"old password", [&] { return json::FormatDetailed(upd_user); },
       [&] { return json::Marshal(upd_user); }, "OldPassword:********", "old-pass"},
      {"changed password", [&] { return json::FormatDetailed(upd_user); },
       [&] { return json::Marshal(upd_user); }, "OldPassword:******** Password:********",
       "new-pass"},
      {"new registry's password", [&] { return json::FormatDetailed(import); },
       [&] { return json::Marshal(import); }, "Password:********", "registry-pass"},
      {"registry password", [&] { return json::FormatDetailed(upd_reg); },
       [&] { return json::Marshal(upd_reg); }, "Password:******** Registry: Username:bob",
       "registry-pass2"},
      {"new EC2 secret access key", [&] { return json::FormatDetailed(ec2_new); },
       [&] { return json::Marshal(ec2_new); }, "SecretAccessKey:********", "aws-create-secret"},
      {"changed EC2 secret access key", [&] { return json::FormatDetailed(ec2_upd); },
       [&] { return json::Marshal(ec2_upd); }, "SecretAccessKey:********", "aws-update-secret"},
      {"new service account token", [&] { return json::FormatDetailed(kube_new); },
       [&] { return json::Marshal(kube_new); }, "SaToken:********", "sa-create-secret"},
      {"changed service account token", [&] { return json::FormatDetailed(kube_upd); },
       [&] { return json::Marshal(kube_upd); }, "SaToken:********", "sa-update-secret"},
      {"uploaded key", [&] { return json::FormatDetailed(upload); },
       [&] { return json::Marshal(upload); }, "{Cert:[11] Key:********}", "[77]"},
  };
  for (const auto& c : cases) {
    std::string text = c.text();
    EXPECT_NE(text.find(c.want_text), std::string::npos) << c.name << ": " << text;
    // The secret is searched for in the whole text, so a case also fails if the value appears
    // under another member. Each secret must therefore differ from all names and open values in
    // its record.
    EXPECT_EQ(text.find(c.secret), std::string::npos) << c.name << ": " << text;
    auto j = c.json();
    // The result is dereferenced on the next line, so a failed write has to stop the test here.
    ASSERT_TRUE(j.ok()) << c.name;
    EXPECT_NE(j->find(c.secret), std::string::npos) << c.name << ": " << *j;
  }
  // Masking must not hide the rest of the record: the workspace name is still readable next to the
  // masked token.
  EXPECT_NE(json::FormatDetailed(ws).find("Name:dev"), std::string::npos);

  // Nothing set, nothing masked.
  EXPECT_EQ(json::FormatDetailed(OIDCAccessToken{}), "{AccessToken:}");
  // An unset optional secret shows as <nil>, which keeps "not set" distinguishable from a masked
  // value when reading a log.
  EXPECT_NE(json::FormatDetailed(WorkspaceProviderEC2VMConfig{}).find("SecretAccessKey:<nil>"),
            std::string::npos);
  // A null list is printed as [] in the text form, although JSON writes the same list as null.
  EXPECT_NE(json::FormatDetailed(ServerCert{}).find("PrivateKey:[]"), std::string::npos);
  // Both passwords are plain texts here, so when empty they show just their names, with nothing
  // after the colon.
  EXPECT_NE(json::FormatDetailed(UpdateUserRequest{}).find("OldPassword: Password: "),
            std::string::npos);
  EXPECT_NE(json::FormatDetailed(WorkspaceProviderKubernetesCreateRequest{}).find("SaToken:<nil>"),
            std::string::npos);
  EXPECT_EQ(json::FormatDetailed(UploadCertificateRequest{}), "{Cert:[] Key:[]}");
}

}  // namespace
}  // namespace jovix::models
