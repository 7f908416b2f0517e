// The rules every typed API record follows, checked on all of them: field
// names from their keys, fields in byte order of their keys, every member
// written once it is set, and which members a zero record still writes.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "pkg/jovixsdk/models/models.h"

namespace jovix::models {
namespace {

// Expands a compile-time list of record types into one run of CheckRules per record, all inside a
// single test. Each run walks the record's field descriptions to work out the expected keys, then
// writes a zero record and one filled by Fill and compares the keys found in the text with those
// expectations. The filled text is also read back and written again. A record is checked only if
// it stands in AllRecords, so a new one has to be added there.
template <class... T>
struct TypeList {};

using AllRecords = TypeList<
    PagedResponse, Pager, Cursor, GetImageWorkspacesOKBodyAllOf1, GetWorkspacesOKBodyAllOf1,
    ListUsersOKBodyAllOf1, User, OrganizationUser, DBUser, CreateUserRequest, UpdateUserRequest,
    SSHKeyPair, OIDCAccessToken, DeleteUserAvatarResponse, UpdateUserAvatarResponse, Organization,
    CreateOrganizationRequest, UpdateOrganizationSpec, AddOrganizationMemberRequest,
    UpdateOrganizationMemberRequest, APIKey, GenerateApplicationAPIKeyRequest,
    GenerateApplicationAPIKeyResponse, FeatureFlag, FeatureFlagsResponse, SetFeatureFlagRequest,
    SuccessMsg, Image, ImageTag, Release, ImportImageRequest, ImportImageTagRequest,
    UpdateImageRequest, Registry, NewRegistryRequest, UpdateRegistryRequest, Workspace,
    WorkspaceStat, RebuildMessage, DBWorkspace, DBWorkspaceStat, CreateWorkspaceRequest,
    UpdateWorkspaceRequest, WorkspaceLimits, ConfigWorkspaces, TemplateRequest, TemplateVersion,
    ListApplicationsResponse, GenericApplicationStatus, GenericApplicationHealthCheck,
    GenericApplicationExecHealthCheck, GenericApplicationHTTPHealthCheck, DevURL,
    CreateDevURLRequest, UpdateDevURLRequest, Status, DevURLHostResponse, WorkspaceProviders,
    WorkspaceProviderGeneric, WorkspaceProviderConfig, WorkspaceProviderKubernetes,
    WorkspaceProviderKubeConfig, WorkspaceProviderEC2VM, WorkspaceProviderEC2VMConfig,
    WorkspaceProviderCreateRequest, WorkspaceProviderKubernetesCreateRequest,
    WorkspaceProviderEC2VMCreateRequest, WorkspaceProviderUpdateRequest,
    WorkspaceProviderKubernetesUpdateRequest, WorkspaceProviderEC2VMUpdateRequest,
    UpdateWorkspaceProviderIconResponse, ResourcePoolKubernetes, KubernetesProviderConfiguration,
    ResourcePoolInstanceTypes, VMInstanceType, CoreV1Affinity, CoreV1NodeAffinity,
    CoreV1PodAffinity, CoreV1PodAntiAffinity, CoreV1NodeSelector, CoreV1NodeSelectorTerm,
    CoreV1NodeSelectorRequirement, CoreV1PreferredSchedulingTerm, CoreV1WeightedPodAffinityTerm,
    CoreV1PodAffinityTerm, CoreV1LabelSelector, CoreV1LabelSelectorRequirement, CoreV1Toleration,
    Satellite, GetSatelliteResponse, CreateSatelliteRequest, SatellitePreflightRequest,
    SatellitePreflightResponse, ConfigAppearance, ConfigServiceBanner, ConfigTermsOfService,
    ConfigSSHSettings, ConfigTLSSettings, ConfigCookieSettings, ConfigHSTSSettings, ConfigWebRTC,
    ICEServerConfig, ICEServer, GetCertificatesResponse, ServerCert, UploadCertificateRequest,
    TLSCertificateResponse, CreateLetsEncryptCertificateArgs, LetsEncryptSupportedDNSProviders,
    ProviderInfo, AuditLog, AuditLogUser, UserAgent, AuditCountResponse, UserActivityResponse,
    UsageMetric, UsageMetricResources, AmplitudeEventRequest, AmplitudeEventResponse, Changelog,
    GetChangelogResponse, ListChangelogVersionsResponse, Version>;

// Keys that a zero record writes although they are neither lists nor optional
// texts or integers.
const std::set<std::string> kAlwaysWritten = {
    "WorkspaceProviderKubernetes.config",
    "WorkspaceProviderEC2VM.config",
    "CreateSatelliteRequest.name",
    "CreateSatelliteRequest.public_key",
};

// Upper camel case of the key's words, with a few words in capitals; a key
// that is already camel case only gets its first letter raised.
std::string NameFromKey(std::string_view key) {
  // Whole words only: "vm" becomes "VM", but "vms" is not in the set and becomes "Vms".
  static const std::set<std::string> kCapitals = {"id",   "url", "uri", "cpu", "ssh",
                                                  "http", "ip",  "dns", "vm"};
  // Camel case here means no underscore and at least one capital, so a plain lowercase key such as
  // "id" still goes through the word loop and becomes "ID".
  bool camel = key.find('_') == std::string_view::npos &&
               key.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string_view::npos;
  // key[0] exists here, because a capital letter was found in the key.
  if (camel)
    return std::string(1, static_cast<char>(std::toupper(key[0]))) + std::string(key.substr(1));
  std::string out;
  size_t start = 0;
  // For "cpu_cores" the words are [0,3) and [4,9); start then becomes 10, past the size of 9, and
  // the loop ends. An empty key gives one empty word and an empty name.
  while (start <= key.size()) {
    size_t end = key.find('_', start);
    if (end == std::string_view::npos) end = key.size();
    std::string word(key.substr(start, end - start));
    if (kCapitals.count(word)) {
      for (char& c : word) c = static_cast<char>(std::toupper(c));
    } else if (!word.empty()) {
      // An empty word, as from a doubled or trailing underscore, has no first letter to raise and
      // adds nothing.
      word[0] = static_cast<char>(std::toupper(word[0]));
    }
    out += word;
    start = end + 1;
  }
  return out;
}

template <class T>
struct IsList : std::false_type {};
// Partial specialization picks out lists whatever their element type, so CheckRules and Fill need
// no case per element.
template <class T>
struct IsList<json::List<T>> : std::true_type {};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
// An optional text or integer: written as null while unset.
template <class T>
struct IsOptionalScalar : std::false_type {};
// An optional record gives false, so an unset one is expected to leave no key, while an unset
// optional integer or text is expected to leave one.
template <class T>
struct IsOptionalScalar<std::optional<T>> : std::bool_constant<!json::Record<T>> {};

// Gives every member a non-empty value, nested records included.
template <class M>
void Fill(M& m) {
  // The values 7, 1.5, true and "x" all differ from the zero value, so a field marked OmitEmpty
  // still has to appear in the text.
  if constexpr (std::is_same_v<M, std::string>) {
    m = "x";
  } else if constexpr (std::is_same_v<M, bool>) {
    m = true;
  } else if constexpr (std::is_same_v<M, int64_t>) {
    m = 7;
  } else if constexpr (std::is_same_v<M, double>) {
    m = 1.5;
  } else if constexpr (std::is_same_v<M, json::Value>) {
    m = json::Value("v");
  } else if constexpr (std::is_same_v<M, std::map<std::string, std::string>>) {
    m["k"] = "v";
  } else if constexpr (IsOptional<M>::value) {
    // The optional must hold a value before it can be dereferenced and filled.
    m.emplace();
    Fill(*m);
  } else if constexpr (IsList<M>::value) {
    // One element is enough to make the list non-empty. A record that held a list of itself would
    // make this recursion endless.
    m.resize(1);
    Fill(m[0]);
  } else {
    // Stops the build when a record gains a member of a type not handled above, instead of leaving
    // it unfilled.
    static_assert(json::Record<M>, "a member kind the models do not use");
    json::ForEachField<M>([&](const auto& f) { Fill(m.*(f.member)); });
  }
}

// Returns the top-level keys in the order members() yields them, so the callers' vector comparison
// checks order as well as presence.
std::vector<std::string> Keys(const std::string& text) {
  std::vector<std::string> keys;
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok() && v->is_object()) << text;
  // The expectation above doesn't end the function, so a failed parse must leave before v is
  // dereferenced.
  if (!v.ok()) return keys;
  for (const auto& m : v->members()) keys.push_back(m.key);
  return keys;
}

// An ASSERT failure returns from this function only, so the remaining records are still checked.
template <class T>
void CheckRules() {
  const std::string type(json::CodecName<T>());
  // Adds the record's name to each failure below, since the one test covers the whole list.
  SCOPED_TRACE(type);

  std::vector<std::string> keys;
  std::vector<std::string> zero_keys;
  json::ForEachField<T>([&](const auto& f) {
    using M = typename std::decay_t<decltype(f)>::Member;
    EXPECT_FALSE(f.embedded) << f.key;
    EXPECT_EQ(f.name, NameFromKey(f.key)) << f.key;
    // The comparison is strict, so a duplicate key fails too. Byte order puts capitals before the
    // underscore and the underscore before lowercase letters.
    if (!keys.empty()) {
      EXPECT_LT(keys.back(), std::string(f.key)) << "out of byte order";
    }
    keys.emplace_back(f.key);
    // Collected in the same walk as keys, so zero_keys is a subset of it in the same order.
    // Exceptions are looked up as type and key, for example "CreateSatelliteRequest.name".
    if (IsList<M>::value || IsOptionalScalar<M>::value ||
        kAlwaysWritten.count(type + "." + std::string(f.key))) {
      zero_keys.emplace_back(f.key);
    }
  });

  T zero{};
  auto zero_text = json::Marshal(zero);
  ASSERT_TRUE(zero_text.ok());
  EXPECT_EQ(Keys(*zero_text), zero_keys) << *zero_text;

  T full{};
  Fill(full);
  auto full_text = json::Marshal(full);
  ASSERT_TRUE(full_text.ok());
  EXPECT_EQ(Keys(*full_text), keys) << *full_text;
  // Comparing the two texts avoids the need for an equality operator on the records. A value lost
  // in reading would change the second text.
  T again{};
  ASSERT_TRUE(json::Unmarshal(*full_text, again).ok()) << *full_text;
  EXPECT_EQ(*json::Marshal(again), *full_text);
}

// The argument serves only to deduce T; the comma fold then calls CheckRules in list order.
template <class... T>
void CheckAll(TypeList<T...>) {
  (CheckRules<T>(), ...);
}

TEST(ModelsRulesTest, EveryRecordFollowsTheNameOrderAndOmitRules) { CheckAll(AllRecords{}); }

// Pins NameFromKey to fixed examples, since the test above uses it as the yardstick for the field
// names.
TEST(ModelsRulesTest, NamesFromKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"cpu_cores", "CPUCores"},
      {"dotfiles_git_uri", "DotfilesGitURI"},
      {"ip_address", "IPAddress"},
      {"use_container_vm", "UseContainerVM"},
      {"enable_container_vms", "EnableContainerVms"},
      {"ssh_enabled", "SSHEnabled"},
      {"ec2", "Ec2"},
      {"disk_gb", "DiskGb"},
      {"imageVersionID", "ImageVersionID"},
      {"nodeSelectorTerms", "NodeSelectorTerms"},
      {"id", "ID"},
      {"http", "HTTP"},
  };
  for (const auto& [key, name] : cases) EXPECT_EQ(NameFromKey(key), name) << key;
}

}  // namespace
}  // namespace jovix::models
