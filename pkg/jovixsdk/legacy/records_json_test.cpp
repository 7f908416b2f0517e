// JSON forms of the API records: key order, omit and null rules, float and
// time forms, raw passthrough, lenient key matching and strict failures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pkg/jovixsdk/legacy/records_devurls.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_misc.h"
#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_satellites.h"
#include "pkg/jovixsdk/legacy/records_siteconfig.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_tokens.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"

namespace jovix::legacy {
namespace {

// Marshals a record to JSON text. A failure is noted with EXPECT, which lets the test go on, and
// the empty string returned then also fails the caller's comparison, because each expected text
// here holds at least {}.
template <class T>
std::string Write(const T& v) {
  // The result holds either the text or an error, so ok() has to be asked before the text is
  // taken.
  auto text = json::Marshal(v);
  // The error text is read inside the failure branch of the macro, so error() is not called on a
  // result that succeeded.
  EXPECT_TRUE(text.ok()) << text.error().text();
  // Dereferencing the result without this check would read a text that a failed Marshal does not
  // have.
  return text.ok() ? *text : std::string();
}

// Decodes in as T and writes it back; "error: <text>" when decoding fails.
template <class T>
std::string RoundTrip(std::string_view in) {
  // Value-initialized, so members that the input does not mention are written back with their
  // defaults. The missing-key cases depend on this: {} read as a Satellite comes back with three
  // empty texts.
  T v{};
  // A decode failure becomes part of the returned text and not a test failure. That lets one
  // helper serve both the tables that expect success and the table of inputs that must be refused.
  if (Error err = json::Unmarshal(in, v); !err.ok()) return "error: " + err.text();
  // Reached after a successful decode, so a failure reported from here comes from writing and not
  // from reading.
  return Write(v);
}

// The quotes belong to the constant. An @ in an expectation therefore stands for a whole JSON
// string and is written without quotes around it, as in "created_at":@.
constexpr const char* kZeroTime = "\"0001-01-01T00:00:00Z\"";

// Replaces each @ in the text, so {"t":@} becomes {"t":"0001-01-01T00:00:00Z"}. It cannot tell a
// placeholder from a real @, so texts with an address such as e@x must not be passed through it;
// the case that writes e@x uses a plain literal for that reason.
std::string Z(std::string s) {
  // Spells the unset time as @ in the expectations below.
  std::string out;
  for (char c : s) {
    if (c == '@') {
      out += kZeroTime;
    } else {
      out += c;
    }
  }
  return out;
}

// One row of the zero-value table. The record type is hidden behind the callback, which is what
// lets dozens of unrelated records share one vector and one loop.
struct ZeroCase {
  const char* name;
  // Runs when the loop reaches the row and not while the table is built, so a failure inside Write
  // is reported after the rows before it have been checked.
  std::function<std::string()> write;
  // Compared as a whole string, so it fixes key order, spacing and number form along with the
  // values.
  std::string want;
};

// Writes records whose members still hold their defaults. Empty lists and unset optional members
// come out as null, texts as "", numbers as 0, and nested records are written in full, as
// latest_stat is in Workspace. UpdateUserReq differs from the other update requests: its unset
// members vanish and give {}, while UpdateWorkspaceReq writes its eight keys as null. A new member
// on one of these records changes its row here.
TEST(RecordsJSONTest, ZeroRecordsKeepKeyOrderAndNullRules) {
  // Long expectations are split into adjacent raw literals, which the compiler joins with nothing
  // between them. The comma that ends a piece is thus part of the JSON, and losing it or adding a
  // space makes the comparison fail. Where Z is used it receives the joined text.
  const std::vector<ZeroCase> cases = {
      {"User", [] { return Write(User{}); },
       Z(R"({"id":"","email":"","username":"","name":"","roles":null,"temporary_password":false,)"
         R"("login_type":"","key_regenerated_at":@,"created_at":@,"updated_at":@})")},
      {"OrganizationUser embeds User inline", [] { return Write(OrganizationUser{}); },
       Z(R"({"id":"","email":"","username":"","name":"","roles":null,"temporary_password":false,)"
         R"("login_type":"","key_regenerated_at":@,"created_at":@,"updated_at":@,)"
         R"("organization_roles":null,"roles_updated_at":@})")},
      {"SSHKey", [] { return Write(SSHKey{}); }, R"({"public_key":"","private_key":""})"},
      {"CreateUserReq", [] { return Write(CreateUserReq{}); },
       R"({"name":"","username":"","email":"","password":"","temporary_password":false,"login_type":"",)"
       R"("organizations":null})"},
      {"UpdateUserReq unset", [] { return Write(UpdateUserReq{}); }, "{}"},
      {"Organization", [] { return Write(Organization{}); },
       Z(R"({"id":"","name":"","description":"","default":false,"members":null,"workspace_count":0,)"
         R"("resource_namespace":"","created_at":@,"updated_at":@,"auto_off_threshold":0,)"
         R"("cpu_provisioning_rate":0,"memory_provisioning_rate":0})")},
      {"CreateOrganizationReq", [] { return Write(CreateOrganizationReq{}); },
       R"({"name":"","description":"","default":false,"resource_namespace":"","auto_off_threshold":0,)"
       R"("cpu_provisioning_rate":0,"memory_provisioning_rate":0})"},
      {"UpdateOrganizationReq", [] { return Write(UpdateOrganizationReq{}); },
       R"({"name":null,"description":null,"default":null,"auto_off_threshold":null,)"
       R"("cpu_provisioning_rate":null,"memory_provisioning_rate":null,"workspace_auto_off":null})"},
      {"Image", [] { return Write(Image{}); },
       Z(R"({"id":"","organization_id":"","repository":"","description":"","url":"","registry":null,)"
         R"("default_tag":null,"default_cpu_cores":0,"default_memory_gb":0,"default_disk_gb":0,)"
         R"("deprecated":false,"created_at":@,"updated_at":@})")},
      {"ImageTag", [] { return Write(ImageTag{}); },
       Z(R"({"image_id":"","tag":"","latest_hash":"","hash_last_updated_at":@,"os_release":null,)"
         R"("workspaces":null,"updated_at":@,"created_at":@})")},
      {"OSRelease", [] { return Write(OSRelease{}); },
       R"({"id":"","pretty_name":"","home_url":""})"},
      {"CreateImageTagReq", [] { return Write(CreateImageTagReq{}); },
       R"({"tag":"","default":false})"},
      {"ImportImageReq", [] { return Write(ImportImageReq{}); },
       R"({"registry_id":null,"new_registry":null,"repository":"","org_id":"","tag":"",)"
       R"("default_cpu_cores":0,"default_memory_gb":0,"default_disk_gb":0,"description":"","url":""})"},
      {"NewRegistryRequest", [] { return Write(NewRegistryRequest{}); },
       R"({"friendly_name":"","registry":"","username":"","password":""})"},
      {"UpdateImageReq", [] { return Write(UpdateImageReq{}); },
       R"({"default_cpu_cores":null,"default_memory_gb":null,"default_disk_gb":null,"description":null,)"
       R"("url":null,"deprecated":null,"default_tag":null})"},
      {"Registry", [] { return Write(Registry{}); },
       Z(R"({"id":"","organization_id":"","friendly_name":"","registry":"","created_at":@,"updated_at":@})")},
      {"UpdateRegistryReq", [] { return Write(UpdateRegistryReq{}); },
       R"({"registry":null,"friendly_name":null,"username":null,"password":null})"},
      {"Workspace", [] { return Write(Workspace{}); },
       Z(R"({"id":"","name":"","image_id":"","image_tag":"","organization_id":"","user_id":"",)"
         R"("last_built_at":@,"cpu_cores":0,"memory_gb":0,"disk_gb":0,"gpus":0,"updating":false,)"
         R"("latest_stat":{"time":@,"last_online":@,"container_status":"","stat_error":"",)"
         R"("cpu_usage":0,"memory_total":0,"memory_usage":0,"disk_total":0,"disk_used":0},)"
         R"("rebuild_messages":null,"created_at":@,"updated_at":@,"last_opened_at":@,)"
         R"("last_connection_at":@,"auto_off_threshold":0,"use_container_vm":false,"resource_pool_id":""})")},
      {"RebuildMessage", [] { return Write(RebuildMessage{}); },
       R"({"text":"","required":false,"auto_off_threshold":0})"},
      {"CreateWorkspaceRequest leaves out empty user and template",
       [] { return Write(CreateWorkspaceRequest{}); },
       R"({"name":"","image_id":"","org_id":"","image_tag":"","cpu_cores":0,"memory_gb":0,"disk_gb":0,)"
       R"("gpus":0,"use_container_vm":false,"resource_pool_id":"","autostart_enabled":false,)"
       R"("workspace_auto_off_threshold":0})"},
      {"UpdateWorkspaceReq writes all eight keys as null",
       [] { return Write(UpdateWorkspaceReq{}); },
       R"({"image_id":null,"image_tag":null,"cpu_cores":null,"memory_gb":null,"disk_gb":null,)"
       R"("gpus":null,"template_id":null,"workspace_auto_off_threshold":null})"},
      {"TemplateVersion", [] { return Write(TemplateVersion{}); },
       Z(R"({"id":"","template_id":"","file_hash":"","commit":"","commit_message":"","created_at":@})")},
      {"ParseTemplateRequest sends only the repository fields",
       [] {
         // This row needs a statement body because it sets a member first, while its neighbours
         // write a fresh record.
         ParseTemplateRequest r;
         // Given a value on purpose. With org_id empty, a missing key could also mean that empty
         // members are left out; with "org" set, its absence shows that the member is not part of
         // the JSON at all.
         r.org_id = "org";
         return Write(r);
       },
       R"({"repo_url":"","ref":"","filepath":""})"},
      {"SetPolicyTemplateRequest", [] { return Write(SetPolicyTemplateRequest{}); },
       R"({"template_id":"","type":""})"},
      {"SetPolicyTemplateResponse", [] { return Write(SetPolicyTemplateResponse{}); },
       R"({"merge_conflicts":null})"},
      {"WorkspaceTemplateMergeConflict", [] { return Write(WorkspaceTemplateMergeConflict{}); },
       R"({"workspace_id":"","current_template_warnings":null,"current_template_errors":null,)"
       R"("latest_template_warnings":null,"latest_template_errors":null,"current_template_is_latest":false,)"
       R"("message":""})"},
      {"TplError", [] { return Write(TplError{}); }, R"({"messages":null})"},
      {"DevURL", [] { return Write(DevURL{}); },
       R"({"id":"","url":"","port":0,"access":"","name":"","scheme":""})"},
      {"CreateDevURLReq", [] { return Write(CreateDevURLReq{}); },
       R"({"workspace_id":"","port":0,"access":"","name":"","scheme":""})"},
      {"PutDevURLReq", [] { return Write(PutDevURLReq{}); },
       R"({"workspace_id":"","port":0,"access":"","name":"","scheme":""})"},
      {"delDevURLRequest", [] { return Write(delDevURLRequest{}); },
       R"({"workspace_id":"","url_id":""})"},
      {"APIToken", [] { return Write(APIToken{}); },
       Z(R"({"id":"","name":"","application":false,"user_id":"","last_used":@})")},
      {"CreateAPITokenReq", [] { return Write(CreateAPITokenReq{}); }, R"({"name":""})"},
      {"createAPITokenResp", [] { return Write(createAPITokenResp{}); }, R"({"key":""})"},
      {"Satellite", [] { return Write(Satellite{}); }, R"({"id":"","name":"","fingerprint":""})"},
      {"CreateSatelliteReq", [] { return Write(CreateSatelliteReq{}); },
       R"({"name":"","public_key":""})"},
      {"satellites", [] { return Write(satellites{}); }, R"({"data":null})"},
      {"createSatelliteResponse", [] { return Write(createSatelliteResponse{}); },
       R"({"data":{"id":"","name":"","fingerprint":""}})"},
      {"activityRequest", [] { return Write(activityRequest{}); },
       R"({"source":"","workspace_id":""})"},
      {"getICEServersRes", [] { return Write(getICEServersRes{}); }, R"({"data":null})"},
      {"configSetupMode", [] { return Write(configSetupMode{}); }, R"({"setup_mode":false})"},
      {"GenericProvider writes an empty config as null", [] { return Write(GenericProvider{}); },
       R"({"id":"","name":"","type":"","status":"","built_in":false,"org_whitelist":null,"error_message":"",)"
       R"("cordon_reason":"","description":"","avatar_hash":"","config":null})"},
      {"KubernetesProvider", [] { return Write(KubernetesProvider{}); },
       R"({"id":"","name":"","type":"","status":"","built_in":false,"org_whitelist":null,"error_message":"",)"
       R"("cordon_reason":"","description":"","avatar_hash":"","config":{"cluster_address":"",)"
       R"("default_namespace":"","storage_class":"","cluster_domain_suffix":"","ssh_enabled":false}})"},
      {"EC2Provider", [] { return Write(EC2Provider{}); },
       R"({"id":"","name":"","type":"","status":"","built_in":false,"org_whitelist":null,"error_message":"",)"
       R"("cordon_reason":"","description":"","avatar_hash":"","config":{"region":"","availability_zone":"",)"
       R"("access_key_id":"","ami_id":"","ami_username":"","vpc_id":"","subnet_id":"","root_volume_size":0,)"
       R"("docker_volume_size":0,"privileged":false,"ssh_enabled":false}})"},
      {"WorkspaceProviders", [] { return Write(WorkspaceProviders{}); },
       R"({"kubernetes":null,"ec2":null,"docker":null})"},
      {"CordoneWorkspaceProviderReq", [] { return Write(CordoneWorkspaceProviderReq{}); },
       R"({"reason":""})"},
      {"RenameWorkspaceProviderReq", [] { return Write(RenameWorkspaceProviderReq{}); },
       R"({"name":""})"},
      {"ConfigAuth", [] { return Write(ConfigAuth{}); },
       R"({"provider_type":null,"oidc":null,"saml":null})"},
      {"ConfigOIDC", [] { return Write(ConfigOIDC{}); },
       R"({"client_id":null,"client_secret":null,"issuer":null})"},
      {"ConfigSAML", [] { return Write(ConfigSAML{}); },
       R"({"idp_metadata_url":null,"signature_algorithm":null,"name_id_format":null,"private_key":null,)"
       R"("public_key_certificate":null})"},
      {"ConfigOAuth", [] { return Write(ConfigOAuth{}); },
       R"({"bitbucket_server":{"base_url":""},"github":{"base_url":"","client_id":"","client_secret":""},)"
       R"("gitlab":{"base_url":"","client_id":"","client_secret":""}})"},
      {"ConfigExtensionMarketplace", [] { return Write(ConfigExtensionMarketplace{}); },
       R"({"url":"","type":""})"},
      {"ConfigWorkspaces", [] { return Write(ConfigWorkspaces{}); },
       R"({"gpu_vendor":"","enable_container_vms":false,"enable_workspaces_as_code":false})"},
      {"ConfigDormancy", [] { return Write(ConfigDormancy{}); },
       R"({"user_deletion_threshold_days":0})"},
      {"ConfigDevURLAccess", [] { return Write(ConfigDevURLAccess{}); },
       R"({"private":false,"org":false,"authed":false,"public":false})"},
      {"ConfigSSHSettings", [] { return Write(ConfigSSHSettings{}); },
       R"({"keygen_algorithm":""})"},
  };
  // EXPECT and not ASSERT, so one wrong record does not hide the result of the rows after it. The
  // name is printed because the texts of similar records are hard to tell apart.
  for (const auto& c : cases) EXPECT_EQ(c.write(), c.want) << c.name;
}

// Separates two ways of leaving members out. The optional members of UpdateUserReq are dropped
// when unset but written when set to an empty value, so a caller can clear a name by sending "".
// The password settings and the two last members of CreateWorkspaceRequest are dropped when their
// value is empty.
TEST(RecordsJSONTest, OmittedMembersOfUpdates) {
  // Holds the request by value, so the table keeps its own copies of the requests prepared above
  // it.
  struct Case {
    const char* name;
    UpdateUserReq req;
    std::string want;
  };
  // One member set and the others untouched: the result is {"name":"Ann"}, with no null for the
  // rest.
  UpdateUserReq only_name;
  only_name.name = "Ann";
  // Each member here is set to a value that looks empty. The writer has to go by whether the
  // member is set and not by its value; otherwise this request would shrink to {}.
  UpdateUserReq set_empty;
  set_empty.name = "";
  set_empty.revoked = false;
  // Empty() gives a list that is set and has no elements, which is written as []. A default list
  // counts as unset and would leave the roles key out of this request.
  set_empty.roles = json::List<Role>::Empty();
  // The three values fill old_password, password and temporary_password in that order. The first
  // is empty and the last is false, so both are dropped and {"password":"secret"} remains. Compare
  // revoked above, where a false that was set is written.
  UpdateUserReq password;
  password.password_settings = UserPasswordSettings{"", "secret", false};
  // Sets each member that has a key in the expected text. The order of the assignments has no
  // effect on the result, since the keys follow the order in which the record describes them.
  UpdateUserReq all;
  // The settings are a nested record in C++ but not in JSON: their keys stand beside revoked and
  // roles at the top level, with no password_settings key around them.
  all.password_settings = UserPasswordSettings{"old", "new", true};
  all.revoked = true;
  all.roles = json::List<Role>{"site-admin"};
  all.login_type = "built-in";
  all.name = "n";
  all.username = "u";
  all.email = "e@x";
  // The member name ends in url, but its JSON key is dotfiles_git_uri. The expected text pins that
  // spelling.
  all.dotfiles_git_url = "git@x:d";
  const std::vector<Case> cases = {
      {"only a name", only_name, R"({"name":"Ann"})"},
      {"set but empty members are written", set_empty, R"({"revoked":false,"roles":[],"name":""})"},
      {"password settings leave out their empty members", password, R"({"password":"secret"})"},
      {"everything", all,
       R"({"old_password":"old","password":"new","temporary_password":true,"revoked":true,)"
       R"("roles":["site-admin"],"login_type":"built-in","name":"n","username":"u","email":"e@x",)"
       R"("dotfiles_git_uri":"git@x:d"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(Write(c.req), c.want) << c.name;

  // The zero-value table shows these two keys missing when empty; here both are set and must
  // appear, after the other keys. An empty user or template is therefore not sent as "".
  CreateWorkspaceRequest create;
  create.for_user_id = "u1";
  create.template_id = "t1";
  EXPECT_EQ(
      Write(create),
      R"({"name":"","image_id":"","org_id":"","image_tag":"","cpu_cores":0,"memory_gb":0,"disk_gb":0,)"
      R"("gpus":0,"use_container_vm":false,"resource_pool_id":"","autostart_enabled":false,)"
      R"("workspace_auto_off_threshold":0,"for_user_id":"u1","template_id":"t1"})");
}

// Decodes a text, writes the record back and compares the whole output. A time keeps its own
// offset and is not moved to UTC: 10:20:30.120+05:30 returns as 10:20:30.12+05:30, with just the
// trailing zero of the fraction gone. An offset of +00:00 names the same instant as Z and is
// written as Z.
TEST(RecordsJSONTest, RoundTripsKeepWhatTheDeploymentSent) {
  struct Case {
    const char* name;
    // Holds one instantiation of RoundTrip, so the record type is chosen in the row while the
    // table itself stays free of types.
    std::function<std::string(std::string_view)> trip;
    // Serves as the expected text too when want is empty. List rows rely on the difference between
    // null and []: {"messages":null} and {"messages":[]} must each come back unchanged. A null
    // element stays null, while a partial record beside it, such as {"name":"w"}, is filled out
    // with its defaults.
    std::string in;
    std::string want;  // empty: same as in
  };
  // The float rows follow from float32 precision. 16777217 is 2^24 + 1, which float32 cannot hold,
  // so it returns as 16777216, while 17179869184 is 2^34 and stays exact. Small and large values
  // switch to exponent form: 0.0000001 becomes 1e-7 and 1E21 becomes 1e+21, while 0.000001 and
  // 123456790000000000000 keep the plain form. disk_used carries the largest int64, which would
  // lose digits if it passed through a floating type.
  const std::vector<Case> cases = {
      {"times keep their offset and drop trailing fraction zeros", RoundTrip<APIToken>,
       R"({"id":"t","name":"n","application":true,"user_id":"u","last_used":"2021-06-01T10:20:30.120+05:30"})",
       R"({"id":"t","name":"n","application":true,"user_id":"u","last_used":"2021-06-01T10:20:30.12+05:30"})"},
      {"negative offset and nanoseconds", RoundTrip<APIToken>,
       R"({"id":"","name":"","application":false,"user_id":"","last_used":"1999-12-31T23:59:59.123456789-08:00"})",
       ""},
      {"a zero offset is written as Z", RoundTrip<APIToken>,
       R"({"id":"","name":"","application":false,"user_id":"","last_used":"2000-01-01T00:00:00.000+00:00"})",
       R"({"id":"","name":"","application":false,"user_id":"","last_used":"2000-01-01T00:00:00Z"})"},
      {"float32 shortest forms", RoundTrip<WorkspaceStat>,
       Z(R"({"time":@,"last_online":@,"container_status":"ON","stat_error":"","cpu_usage":0.1,)"
         R"("memory_total":17179869184,"memory_usage":16777217,"disk_total":-1,"disk_used":9223372036854775807})"),
       Z(R"({"time":@,"last_online":@,"container_status":"ON","stat_error":"","cpu_usage":0.1,)"
         R"("memory_total":17179869184,"memory_usage":16777216,"disk_total":-1,"disk_used":9223372036854775807})")},
      {"float32 exponent forms at the edges", RoundTrip<Organization>,
       Z(R"({"id":"","name":"","description":"","default":true,"members":[],"workspace_count":3,)"
         R"("resource_namespace":"ns","created_at":@,"updated_at":@,"auto_off_threshold":-7200000,)"
         R"("cpu_provisioning_rate":0.0000001,"memory_provisioning_rate":1E21})"),
       Z(R"({"id":"","name":"","description":"","default":true,"members":[],"workspace_count":3,)"
         R"("resource_namespace":"ns","created_at":@,"updated_at":@,"auto_off_threshold":-7200000,)"
         R"("cpu_provisioning_rate":1e-7,"memory_provisioning_rate":1e+21})")},
      {"float32 just inside the plain form", RoundTrip<UpdateImageReq>,
       R"({"default_cpu_cores":0.000001,"default_memory_gb":123456790000000000000,"default_disk_gb":0,)"
       R"("description":"","url":"","deprecated":false,"default_tag":""})",
       R"({"default_cpu_cores":0.000001,"default_memory_gb":123456790000000000000,"default_disk_gb":0,)"
       R"("description":"","url":"","deprecated":false,"default_tag":""})"},
      {"null reads as unset optional members", RoundTrip<UpdateImageReq>,
       R"({"default_cpu_cores":null,"default_memory_gb":null,"default_disk_gb":null,"description":null,)"
       R"("url":null,"deprecated":null,"default_tag":null})",
       ""},
      {"a list set empty stays [], a null list stays null", RoundTrip<TplError>,
       R"({"messages":[]})", ""},
      {"null list", RoundTrip<TplError>, R"({"messages":null})", ""},
      {"missing keys leave members empty", RoundTrip<Satellite>, "{}",
       R"({"id":"","name":"","fingerprint":""})"},
      {"unknown keys are ignored", RoundTrip<Satellite>,
       R"({"x":{"deep":[1,2,{"y":null}]},"name":"s","extra":true})",
       R"({"id":"","name":"s","fingerprint":""})"},
      {"keys match case-insensitively", RoundTrip<DevURL>,
       R"({"ID":"d","Url":"http://x","PORT":8080,"access":"ORG","NAME":"web","sCheme":"https"})",
       R"({"id":"d","url":"http://x","port":8080,"access":"ORG","name":"web","scheme":"https"})"},
      {"the last of two matching keys wins", RoundTrip<Satellite>, R"({"name":"a","Name":"b"})",
       R"({"id":"","name":"b","fingerprint":""})"},
      {"an exact key is taken for its own field", RoundTrip<CreateImageTagReq>,
       R"({"Tag":"x","tag":"y","DEFAULT":true})", R"({"tag":"y","default":true})"},
      {"embedded keys match case-insensitively", RoundTrip<OrganizationUser>,
       Z(R"({"EMAIL":"ab","Organization_Roles":["admin"],"roles":["member"]})"),
       Z(R"({"id":"","email":"ab","username":"","name":"","roles":["member"],"temporary_password":false,)"
         R"("login_type":"","key_regenerated_at":@,"created_at":@,"updated_at":@,)"
         R"("organization_roles":["admin"],"roles_updated_at":@})")},
      {"an embedded optional record appears when one of its keys is read", RoundTrip<UpdateUserReq>,
       R"({"old_password":"o","name":"n"})", R"({"old_password":"o","name":"n"})"},
      {"texts are written with their escapes", RoundTrip<Satellite>,
       R"({"id":"<a&b>","name":"\u2028\u2029","fingerprint":"\"\\\n\t\u0001é"})",
       R"({"id":"\u003ca\u0026b\u003e","name":"\u2028\u2029","fingerprint":"\"\\\n\t\u0001é"})"},
      {"list elements that are null stay null", RoundTrip<ImageTag>,
       Z(R"({"image_id":"i","tag":"latest","latest_hash":"h","hash_last_updated_at":@,)"
         R"("os_release":{"id":"ubuntu","pretty_name":"Ubuntu 22.04","home_url":"u"},)"
         R"("workspaces":[null,{"name":"w"},null],"updated_at":@,"created_at":@})"),
       Z(R"({"image_id":"i","tag":"latest","latest_hash":"h","hash_last_updated_at":@,)"
         R"("os_release":{"id":"ubuntu","pretty_name":"Ubuntu 22.04","home_url":"u"},)"
         R"("workspaces":[null,{"id":"","name":"w","image_id":"","image_tag":"","organization_id":"",)"
         R"("user_id":"","last_built_at":@,"cpu_cores":0,"memory_gb":0,"disk_gb":0,"gpus":0,"updating":false,)"
         R"("latest_stat":{"time":@,"last_online":@,"container_status":"","stat_error":"","cpu_usage":0,)"
         R"("memory_total":0,"memory_usage":0,"disk_total":0,"disk_used":0},"rebuild_messages":null,)"
         R"("created_at":@,"updated_at":@,"last_opened_at":@,"last_connection_at":@,"auto_off_threshold":0,)"
         R"("use_container_vm":false,"resource_pool_id":""},null],"updated_at":@,"created_at":@})")},
      {"null merge conflicts are kept as null", RoundTrip<SetPolicyTemplateResponse>,
       R"({"merge_conflicts":[null,{"workspace_id":"w","current_template_errors":{"messages":["bad"]}}]})",
       R"({"merge_conflicts":[null,{"workspace_id":"w","current_template_warnings":null,)"
       R"("current_template_errors":{"messages":["bad"]},"latest_template_warnings":null,)"
       R"("latest_template_errors":null,"current_template_is_latest":false,"message":""}]})"},
      {"ICE server records pass through as sent", RoundTrip<getICEServersRes>,
       R"({"data":[{"urls":["stun:s:3478"]},{"urls":["turn:t"],"username":"u","credential":{"k":1.50},"credentialType":1}]})",
       ""},
      {"nested records and durations", RoundTrip<Workspace>,
       R"({"id":"w1","name":"dev","image_id":"i1","image_tag":"latest","organization_id":"o","user_id":"u",)"
       R"("last_built_at":"2020-02-29T12:00:00+01:00","cpu_cores":2.5,"memory_gb":4,"disk_gb":30,"gpus":1,)"
       R"("updating":true,"latest_stat":{"time":"2020-02-29T12:00:01Z","last_online":"2020-02-29T12:00:02Z",)"
       R"("container_status":"ON","stat_error":"","cpu_usage":0.25,"memory_total":4294967296,)"
       R"("memory_usage":1.5,"disk_total":32212254720,"disk_used":1024},"rebuild_messages":[{"text":"cpu",)"
       R"("required":true,"auto_off_threshold":3600000}],"created_at":"2020-01-01T00:00:00Z",)"
       R"("updated_at":"2020-01-01T00:00:00.5Z","last_opened_at":"2020-01-01T00:00:00Z",)"
       R"("last_connection_at":"0001-01-01T00:00:00Z","auto_off_threshold":28800000,"use_container_vm":true,)"
       R"("resource_pool_id":"p"})",
       ""},
  };
  for (const auto& c : cases) {
    // An empty want cannot be confused with a real expectation, because a written record has at
    // least its braces.
    std::string want = c.want.empty() ? c.in : c.want;
    // A refused input returns as "error: ..." and so fails this comparison with the decoder's
    // message in view.
    EXPECT_EQ(c.trip(c.in), want) << c.name;
  }
}

// Checks the members directly, without writing them back, for an answer that mixes odd key
// spelling with a key the record does not know. The lenient matching has to hold inside nested
// records too, as with Container_Status within LATEST_STAT.
TEST(RecordsJSONTest, WorkspaceAnswerWithOddKeysDecodes) {
  Workspace w;
  // ASSERT stops the test here, since the checks below say nothing useful about a record that
  // failed to decode.
  ASSERT_TRUE(
      json::Unmarshal(
          R"({"Name":"dev","future_field":{"a":[1]},"LATEST_STAT":{"Container_Status":"ON"},"Use_Container_VM":true})",
          w)
          .ok());
  EXPECT_EQ(w.name, "dev");
  EXPECT_EQ(w.latest_stat.container_status, "ON");
  EXPECT_TRUE(w.use_container_vm);
}

// Reading and writing treat a raw value differently: reading stores the exact bytes, and writing
// removes the space between tokens and escapes some characters. Code that compares configurations
// has to know which of the two texts it holds.
TEST(RecordsJSONTest, RawConfigIsKeptByteForByteAndWrittenCompact) {
  const std::string raw =
      "{ \"ssh_enabled\" : true,\n \"n\": 1.50e0, \"s\": \"<a>\\u00e9\", \"l\": [ 1 , null ] }";
  GenericProvider p;
  ASSERT_TRUE(json::Unmarshal(R"({"name":"docker","config":)" + raw + "}", p).ok());
  // The text starts at the opening brace and ends at the closing one, with the spaces and the line
  // break inside kept.
  EXPECT_EQ(p.config.text, raw);
  // The shared fields are filled from top-level keys in the same decode that keeps config as raw
  // text.
  EXPECT_EQ(p.fields.name, "docker");
  EXPECT_EQ(
      Write(p),
      R"({"id":"","name":"docker","type":"","status":"","built_in":false,"org_whitelist":null,)"
      R"("error_message":"","cordon_reason":"","description":"","avatar_hash":"","config":)"
      R"({"ssh_enabled":true,"n":1.50e0,"s":"\u003ca\u003e\u00e9","l":[1,null]}})");

  // Any JSON kind is a valid raw configuration; null reads as the text null.
  for (const std::string v : {"null", "\"x\"", "12", "[]", "false"}) {
    // A fresh record for each value, so a config left over from the round before cannot make the
    // check pass.
    GenericProvider q;
    ASSERT_TRUE(json::Unmarshal(R"({"config":)" + v + "}", q).ok()) << v;
    // For null this means that the text holds the four letters and is not empty. An unset config
    // is written as null as well, so the two states differ in memory but not in the JSON of a
    // record.
    EXPECT_EQ(q.config.text, v);
  }
}

// JSON carries spans as integer milliseconds, while String() prints them in readable units: 2500
// is 2.5s and -1000 is -1s. Mixing up the unit would show here as a factor of a thousand or more.
TEST(RecordsJSONTest, DurationsAreWholeMilliseconds) {
  RebuildMessage m;
  ASSERT_TRUE(json::Unmarshal(R"({"auto_off_threshold":2500})", m).ok());
  // Writing returns the same 2500, so no precision is lost between the two directions.
  EXPECT_EQ(Write(m), R"({"text":"","required":false,"auto_off_threshold":2500})");
  EXPECT_EQ(m.auto_off_threshold.String(), "2.5s");

  UpdateWorkspaceReq u;
  ASSERT_TRUE(json::Unmarshal(R"({"workspace_auto_off_threshold":-1000})", u).ok());
  // Asserted before the arrow below, because using an empty optional that way is undefined
  // behaviour.
  ASSERT_TRUE(u.workspace_auto_off_threshold.has_value());
  EXPECT_EQ(u.workspace_auto_off_threshold->String(), "-1s");
  // For an optional span null is simply "unset".
  ASSERT_TRUE(json::Unmarshal(R"({"workspace_auto_off_threshold":null})", u).ok());
  // u still held -1s from the decode before, so this shows that null clears a member that was set
  // and does not merely skip it. A span that is not optional refuses null, as the "duration null"
  // row of the next test shows.
  EXPECT_FALSE(u.workspace_auto_off_threshold.has_value());
}

// One member of the wrong kind makes the whole decode fail, however deep it sits; no value is
// converted, so "1" is not read as a number nor "true" as a boolean. The unknown keys and odd
// spellings accepted above are the limits of the leniency.
TEST(RecordsJSONTest, WrongKindsFailTheWholeDecode) {
  // Has no expected text, because the rows share one rule: decoding must report an error.
  struct Case {
    const char* name;
    std::function<std::string(std::string_view)> trip;
    std::string in;
  };
  // The range rows sit just past their limits. 9223372036854775808 is one more than the largest
  // int64, and 1e39 is above the float32 maximum of about 3.4e38. A span of 9223372036855 ms is
  // 9223372036855000000 ns, which passes the int64 limit of 9223372036854775807, while one
  // millisecond less would fit. Integers go by spelling as well as value, so 1e3 is refused
  // although it equals 1000.
  const std::vector<Case> cases = {
      {"text as number", RoundTrip<Workspace>, R"({"name":1})"},
      {"float as text", RoundTrip<Workspace>, R"({"cpu_cores":"1"})"},
      {"integer with a fraction", RoundTrip<Workspace>, R"({"disk_gb":1.5})"},
      {"integer with an exponent", RoundTrip<Workspace>, R"({"disk_gb":1e3})"},
      {"integer out of range", RoundTrip<Workspace>, R"({"disk_gb":9223372036854775808})"},
      {"float32 out of range", RoundTrip<Workspace>, R"({"memory_gb":1e39})"},
      {"boolean as text", RoundTrip<Workspace>, R"({"updating":"true"})"},
      {"record as list", RoundTrip<Workspace>, R"({"latest_stat":[]})"},
      {"list as record", RoundTrip<Workspace>, R"({"rebuild_messages":{}})"},
      {"time that is not RFC 3339", RoundTrip<Workspace>, R"({"created_at":"yesterday"})"},
      {"time as number", RoundTrip<Workspace>, R"({"created_at":0})"},
      {"duration with a fraction", RoundTrip<Workspace>, R"({"auto_off_threshold":1.5})"},
      {"duration quoted", RoundTrip<Workspace>, R"({"auto_off_threshold":"1000"})"},
      {"duration null", RoundTrip<Workspace>, R"({"auto_off_threshold":null})"},
      {"duration with an exponent", RoundTrip<Workspace>, R"({"auto_off_threshold":1e3})"},
      {"duration past the nanosecond range", RoundTrip<Workspace>,
       R"({"auto_off_threshold":9223372036855})"},
      {"duration deep inside", RoundTrip<Workspace>,
       R"({"rebuild_messages":[{"auto_off_threshold":true}]})"},
      {"duration case-insensitive key", RoundTrip<Workspace>, R"({"Auto_Off_Threshold":"x"})"},
      {"the answer is a list", RoundTrip<Workspace>, "[]"},
      {"the answer is a text", RoundTrip<Workspace>, R"("workspace")"},
      {"nested member of the wrong kind", RoundTrip<Organization>,
       R"({"members":[{"roles":"admin"}]})"},
      {"list element of the wrong kind", RoundTrip<ImageTag>, R"({"workspaces":[1]})"},
      {"optional record as text", RoundTrip<ImageTag>, R"({"os_release":"Ubuntu"})"},
      {"list of texts holding a number", RoundTrip<WorkspaceTemplateMergeConflict>,
       R"({"current_template_warnings":["a",2]})"},
      {"merge conflict list as record", RoundTrip<SetPolicyTemplateResponse>,
       R"({"merge_conflicts":{}})"},
      {"typed config of the wrong kind", RoundTrip<WorkspaceProviders>,
       R"({"kubernetes":[{"config":{"ssh_enabled":"yes"}}]})"},
      {"provider list as record", RoundTrip<WorkspaceProviders>, R"({"ec2":{"name":"x"}})"},
      {"optional text as boolean", RoundTrip<UpdateWorkspaceReq>, R"({"image_id":false})"},
      {"site setting of the wrong kind", RoundTrip<ConfigAuth>, R"({"oidc":{"issuer":1}})"},
      {"syntax error", RoundTrip<Satellite>, R"({"name":"x",})"},
      {"trailing data", RoundTrip<Satellite>, R"({} {})"},
      {"empty input", RoundTrip<Satellite>, ""},
  };
  for (const auto& c : cases) {
    // Kept in a variable so that the message can show what came back when an input was wrongly
    // accepted.
    std::string got = c.trip(c.in);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test. A
    // record written after a successful decode begins with a brace and cannot pass for an error.
    EXPECT_EQ(got.rfind("error: ", 0), 0u) << c.name << ": " << got;
  }
}

// An error has to say where the bad value sits, as a path of JSON keys joined by dots, with list
// positions in brackets.
TEST(RecordsJSONTest, DecodeErrorsNameTheField) {
  Workspace w;
  // The first list element, {}, is valid and the second is not, so the path must carry index 1,
  // counted from zero. A single-element list would not show that the index moves.
  Error err =
      json::Unmarshal(R"({"name":"kept","rebuild_messages":[{},{"auto_off_threshold":"1"}]})", w);
  ASSERT_FALSE(err.ok());
  // Looks for the path as part of the message, so the wording around it is free to change.
  EXPECT_NE(err.text().find("rebuild_messages[1].auto_off_threshold"), std::string::npos)
      << err.text();

  // A nested record adds its key to the path in the same way as a list does, but without an index.
  err = json::Unmarshal(R"({"latest_stat":{"cpu_usage":"high"}})", w);
  ASSERT_FALSE(err.ok());
  EXPECT_NE(err.text().find("latest_stat.cpu_usage"), std::string::npos) << err.text();
}

}  // namespace
}  // namespace jovix::legacy
