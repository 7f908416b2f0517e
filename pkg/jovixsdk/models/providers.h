// Typed API records of workspace providers (Kubernetes clusters and EC2
// hosts) and resource pools.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "pkg/jovixsdk/models/kubernetes.h"
#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// The unset optional texts and sizes are written as null.
struct WorkspaceProviderEC2VMConfig {
  // An optional without OmitEmpty has two empty forms: unset it is written as null, set to an
  // empty text it is written as "". Check has_value before using one.
  std::optional<std::string> access_key_id;
  std::optional<std::string> ami_id;
  // Optional here but a plain text in the create and update requests, so when unset it is written
  // as null here and left out there.
  std::optional<std::string> ami_username;
  std::optional<std::string> availability_zone;
  // Being optional, a size of 0 is not the same as no size: the first is written as 0, the second
  // as null.
  std::optional<int64_t> docker_volume_size;
  // A json::List is null until it is assigned or marked set. Unset it is written as null, set and
  // empty as [], and without OmitEmpty the key is there either way.
  json::List<std::string> instance_types;
  // False is left out of the text. Reading a text without the key into a fresh record gives false
  // again, so the value survives the round trip.
  bool privileged = false;
  std::optional<std::string> region;
  std::optional<int64_t> root_volume_size;
  // The Secret mark sits in the description and not on the member, so it must be carried along
  // when this field is described anew. The create and update requests mark their key in the same
  // way.
  std::optional<std::string> secret_access_key;
  // Neither the EC2 create request nor the update request has this member, so it can be read here
  // but not set through them.
  bool ssh_enabled = false;
  std::string subnet_id;
  std::string vpc_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AccessKeyID", "access_key_id", &WorkspaceProviderEC2VMConfig::access_key_id),
        json::Field("AmiID", "ami_id", &WorkspaceProviderEC2VMConfig::ami_id),
        json::Field("AmiUsername", "ami_username", &WorkspaceProviderEC2VMConfig::ami_username),
        json::Field("AvailabilityZone", "availability_zone",
                    &WorkspaceProviderEC2VMConfig::availability_zone),
        json::Field("DockerVolumeSize", "docker_volume_size",
                    &WorkspaceProviderEC2VMConfig::docker_volume_size),
        json::Field("InstanceTypes", "instance_types",
                    &WorkspaceProviderEC2VMConfig::instance_types),
        json::Field("Privileged", "privileged", &WorkspaceProviderEC2VMConfig::privileged)
            .OmitEmpty(),
        json::Field("Region", "region", &WorkspaceProviderEC2VMConfig::region),
        json::Field("RootVolumeSize", "root_volume_size",
                    &WorkspaceProviderEC2VMConfig::root_volume_size),
        json::Field("SecretAccessKey", "secret_access_key",
                    &WorkspaceProviderEC2VMConfig::secret_access_key)
            .Secret(),
        json::Field("SSHEnabled", "ssh_enabled", &WorkspaceProviderEC2VMConfig::ssh_enabled)
            .OmitEmpty(),
        json::Field("SubnetID", "subnet_id", &WorkspaceProviderEC2VMConfig::subnet_id).OmitEmpty(),
        json::Field("VpcID", "vpc_id", &WorkspaceProviderEC2VMConfig::vpc_id).OmitEmpty());
  }
};

// "config" is always written, null when unset.
struct WorkspaceProviderEC2VM {
  std::string avatar_hash;
  bool built_in = false;
  // The settings lie directly under "config". The generic provider holds the same record one level
  // deeper, under "ec2".
  std::optional<WorkspaceProviderEC2VMConfig> config;
  std::string cordon_reason;
  std::string description;
  std::string error_message;
  std::optional<std::string> id;
  std::optional<std::string> name;
  json::List<std::string> org_allowlist;
  std::string status;
  std::string type;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &WorkspaceProviderEC2VM::avatar_hash).OmitEmpty(),
        json::Field("BuiltIn", "built_in", &WorkspaceProviderEC2VM::built_in).OmitEmpty(),
        json::Field("Config", "config", &WorkspaceProviderEC2VM::config),
        json::Field("CordonReason", "cordon_reason", &WorkspaceProviderEC2VM::cordon_reason)
            .OmitEmpty(),
        json::Field("Description", "description", &WorkspaceProviderEC2VM::description).OmitEmpty(),
        json::Field("ErrorMessage", "error_message", &WorkspaceProviderEC2VM::error_message)
            .OmitEmpty(),
        json::Field("ID", "id", &WorkspaceProviderEC2VM::id),
        json::Field("Name", "name", &WorkspaceProviderEC2VM::name),
        json::Field("OrgAllowlist", "org_allowlist", &WorkspaceProviderEC2VM::org_allowlist),
        json::Field("Status", "status", &WorkspaceProviderEC2VM::status).OmitEmpty(),
        json::Field("Type", "type", &WorkspaceProviderEC2VM::type).OmitEmpty());
  }
};

struct WorkspaceProviderKubeConfig {
  // OmitEmpty on an optional looks only at whether it holds a value. Unset leaves the key out, but
  // a set affinity with nothing in it is still written.
  std::optional<CoreV1Affinity> affinity;
  std::string cluster_domain_suffix;
  std::string default_namespace;
  std::string environment_sa;
  // An empty map is left out. std::map holds each key once and in sorted order, so the order in
  // which pairs were inserted is not kept.
  std::map<std::string, std::string> pod_node_selector;
  // Null can occur at two levels: the list itself may be null, and so may an item in it. The text
  // [null] gives a list of size 1 whose item is an empty optional, so check each item before using
  // it.
  json::List<std::optional<CoreV1Toleration>> pod_tolerations;
  std::map<std::string, std::string> service_account_annotations;
  bool ssh_enabled = false;
  std::string storage_class;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Affinity", "affinity", &WorkspaceProviderKubeConfig::affinity).OmitEmpty(),
        json::Field("ClusterDomainSuffix", "cluster_domain_suffix",
                    &WorkspaceProviderKubeConfig::cluster_domain_suffix)
            .OmitEmpty(),
        json::Field("DefaultNamespace", "default_namespace",
                    &WorkspaceProviderKubeConfig::default_namespace)
            .OmitEmpty(),
        json::Field("EnvironmentSa", "environment_sa", &WorkspaceProviderKubeConfig::environment_sa)
            .OmitEmpty(),
        json::Field("PodNodeSelector", "pod_node_selector",
                    &WorkspaceProviderKubeConfig::pod_node_selector)
            .OmitEmpty(),
        json::Field("PodTolerations", "pod_tolerations",
                    &WorkspaceProviderKubeConfig::pod_tolerations),
        json::Field("ServiceAccountAnnotations", "service_account_annotations",
                    &WorkspaceProviderKubeConfig::service_account_annotations)
            .OmitEmpty(),
        json::Field("SSHEnabled", "ssh_enabled", &WorkspaceProviderKubeConfig::ssh_enabled)
            .OmitEmpty(),
        json::Field("StorageClass", "storage_class", &WorkspaceProviderKubeConfig::storage_class)
            .OmitEmpty());
  }
};

// "config" is always written, null when unset.
struct WorkspaceProviderKubernetes {
  std::string avatar_hash;
  bool built_in = false;
  // Holds the Kubernetes settings directly, with no "kube" level between as in the generic
  // provider.
  std::optional<WorkspaceProviderKubeConfig> config;
  std::string cordon_reason;
  std::string description;
  std::string error_message;
  std::optional<std::string> id;
  std::optional<std::string> name;
  json::List<std::string> org_allowlist;
  std::string status;
  std::string type;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &WorkspaceProviderKubernetes::avatar_hash)
            .OmitEmpty(),
        json::Field("BuiltIn", "built_in", &WorkspaceProviderKubernetes::built_in).OmitEmpty(),
        json::Field("Config", "config", &WorkspaceProviderKubernetes::config),
        json::Field("CordonReason", "cordon_reason", &WorkspaceProviderKubernetes::cordon_reason)
            .OmitEmpty(),
        json::Field("Description", "description", &WorkspaceProviderKubernetes::description)
            .OmitEmpty(),
        json::Field("ErrorMessage", "error_message", &WorkspaceProviderKubernetes::error_message)
            .OmitEmpty(),
        json::Field("ID", "id", &WorkspaceProviderKubernetes::id),
        json::Field("Name", "name", &WorkspaceProviderKubernetes::name),
        json::Field("OrgAllowlist", "org_allowlist", &WorkspaceProviderKubernetes::org_allowlist),
        json::Field("Status", "status", &WorkspaceProviderKubernetes::status).OmitEmpty(),
        json::Field("Type", "type", &WorkspaceProviderKubernetes::type).OmitEmpty());
  }
};

// Groups providers by kind, each list with its own record type, so the kind of an item follows
// from the list it is in. Both keys are always written: a fresh value gives
// {"ec2":null,"kubernetes":null}.
struct WorkspaceProviders {
  json::List<std::optional<WorkspaceProviderEC2VM>> ec2;
  // The key is "kubernetes" here, while the generic config and the create and update requests use
  // "kube".
  json::List<std::optional<WorkspaceProviderKubernetes>> kubernetes;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Ec2", "ec2", &WorkspaceProviders::ec2),
                        json::Field("Kubernetes", "kubernetes", &WorkspaceProviders::kubernetes));
  }
};

// The config of a provider of either kind, where the member that is set tells the kind. Nothing
// here enforces that exactly one is set: both can be, and with neither the record is written as
// {}. Code that reads it has to allow for all of these.
struct WorkspaceProviderConfig {
  std::optional<WorkspaceProviderEC2VMConfig> ec2;
  std::optional<WorkspaceProviderKubeConfig> kube;

  // A set member writes the keys its own record always writes, even when nothing in it was filled:
  // a fresh kube config gives {"kube":{"pod_tolerations":null}}.
  static constexpr auto Describe() {
    return json::Fields(json::Field("Ec2", "ec2", &WorkspaceProviderConfig::ec2).OmitEmpty(),
                        json::Field("Kube", "kube", &WorkspaceProviderConfig::kube).OmitEmpty());
  }
};

// A provider of any kind; "config" is left out when unset.
struct WorkspaceProviderGeneric {
  std::string avatar_hash;
  bool built_in = false;
  // Nested by kind: the region of an EC2 provider is at config.ec2.region here but at
  // config.region in WorkspaceProviderEC2VM. A text written from one record therefore does not
  // fill the config of the other.
  std::optional<WorkspaceProviderConfig> config;
  std::string cordon_reason;
  std::string description;
  std::string error_message;
  std::optional<std::string> id;
  std::optional<std::string> name;
  json::List<std::string> org_allowlist;
  std::string status;
  std::string type;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &WorkspaceProviderGeneric::avatar_hash)
            .OmitEmpty(),
        json::Field("BuiltIn", "built_in", &WorkspaceProviderGeneric::built_in).OmitEmpty(),
        json::Field("Config", "config", &WorkspaceProviderGeneric::config).OmitEmpty(),
        json::Field("CordonReason", "cordon_reason", &WorkspaceProviderGeneric::cordon_reason)
            .OmitEmpty(),
        json::Field("Description", "description", &WorkspaceProviderGeneric::description)
            .OmitEmpty(),
        json::Field("ErrorMessage", "error_message", &WorkspaceProviderGeneric::error_message)
            .OmitEmpty(),
        json::Field("ID", "id", &WorkspaceProviderGeneric::id),
        json::Field("Name", "name", &WorkspaceProviderGeneric::name),
        json::Field("OrgAllowlist", "org_allowlist", &WorkspaceProviderGeneric::org_allowlist),
        json::Field("Status", "status", &WorkspaceProviderGeneric::status).OmitEmpty(),
        json::Field("Type", "type", &WorkspaceProviderGeneric::type).OmitEmpty());
  }
};

struct WorkspaceProviderEC2VMCreateRequest {
  std::optional<std::string> access_key_id;
  std::optional<std::string> ami_id;
  // Left out when empty, where an unset ami_id beside it is written as null.
  std::string ami_username;
  std::optional<std::string> availability_zone;
  std::optional<int64_t> docker_volume_size;
  json::List<std::string> instance_types;
  bool privileged = false;
  std::optional<std::string> region;
  // An optional, so a deliberate 0 is written as 0. The plain size of the update request would
  // drop it.
  std::optional<int64_t> root_volume_size;
  std::optional<std::string> secret_access_key;
  std::string subnet_id;
  std::string vpc_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AccessKeyID", "access_key_id",
                    &WorkspaceProviderEC2VMCreateRequest::access_key_id),
        json::Field("AmiID", "ami_id", &WorkspaceProviderEC2VMCreateRequest::ami_id),
        json::Field("AmiUsername", "ami_username",
                    &WorkspaceProviderEC2VMCreateRequest::ami_username)
            .OmitEmpty(),
        json::Field("AvailabilityZone", "availability_zone",
                    &WorkspaceProviderEC2VMCreateRequest::availability_zone),
        json::Field("DockerVolumeSize", "docker_volume_size",
                    &WorkspaceProviderEC2VMCreateRequest::docker_volume_size),
        json::Field("InstanceTypes", "instance_types",
                    &WorkspaceProviderEC2VMCreateRequest::instance_types),
        json::Field("Privileged", "privileged", &WorkspaceProviderEC2VMCreateRequest::privileged)
            .OmitEmpty(),
        json::Field("Region", "region", &WorkspaceProviderEC2VMCreateRequest::region),
        json::Field("RootVolumeSize", "root_volume_size",
                    &WorkspaceProviderEC2VMCreateRequest::root_volume_size),
        json::Field("SecretAccessKey", "secret_access_key",
                    &WorkspaceProviderEC2VMCreateRequest::secret_access_key)
            .Secret(),
        json::Field("SubnetID", "subnet_id", &WorkspaceProviderEC2VMCreateRequest::subnet_id)
            .OmitEmpty(),
        json::Field("VpcID", "vpc_id", &WorkspaceProviderEC2VMCreateRequest::vpc_id).OmitEmpty());
  }
};

struct WorkspaceProviderKubernetesCreateRequest {
  std::optional<CoreV1Affinity> affinity;
  std::optional<std::string> cluster_address;
  std::optional<std::string> cluster_ca;
  std::string cluster_domain_suffix;
  std::string default_namespace;
  std::string environment_sa;
  std::map<std::string, std::string> pod_node_selector;
  json::List<std::optional<CoreV1Toleration>> pod_tolerations;
  // Only the create and update requests carry the token. No config record has a member for it, so
  // it cannot be copied from a provider that was read.
  std::optional<std::string> sa_token;
  std::map<std::string, std::string> service_account_annotations;
  std::string storage_class;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Affinity", "affinity", &WorkspaceProviderKubernetesCreateRequest::affinity)
            .OmitEmpty(),
        json::Field("ClusterAddress", "cluster_address",
                    &WorkspaceProviderKubernetesCreateRequest::cluster_address),
        json::Field("ClusterCa", "cluster_ca",
                    &WorkspaceProviderKubernetesCreateRequest::cluster_ca),
        json::Field("ClusterDomainSuffix", "cluster_domain_suffix",
                    &WorkspaceProviderKubernetesCreateRequest::cluster_domain_suffix)
            .OmitEmpty(),
        json::Field("DefaultNamespace", "default_namespace",
                    &WorkspaceProviderKubernetesCreateRequest::default_namespace)
            .OmitEmpty(),
        json::Field("EnvironmentSa", "environment_sa",
                    &WorkspaceProviderKubernetesCreateRequest::environment_sa)
            .OmitEmpty(),
        json::Field("PodNodeSelector", "pod_node_selector",
                    &WorkspaceProviderKubernetesCreateRequest::pod_node_selector)
            .OmitEmpty(),
        json::Field("PodTolerations", "pod_tolerations",
                    &WorkspaceProviderKubernetesCreateRequest::pod_tolerations),
        json::Field("SaToken", "sa_token", &WorkspaceProviderKubernetesCreateRequest::sa_token)
            .Secret(),
        json::Field("ServiceAccountAnnotations", "service_account_annotations",
                    &WorkspaceProviderKubernetesCreateRequest::service_account_annotations)
            .OmitEmpty(),
        json::Field("StorageClass", "storage_class",
                    &WorkspaceProviderKubernetesCreateRequest::storage_class)
            .OmitEmpty());
  }
};

struct WorkspaceProviderCreateRequest {
  std::string description;
  std::optional<WorkspaceProviderEC2VMCreateRequest> ec2;
  // Written only when true. The provider records have no such member, so the choice cannot be read
  // back from them.
  bool external_connect_enabled = false;
  std::optional<WorkspaceProviderKubernetesCreateRequest> kube;
  // Always written, as null when unset, while the update request leaves an empty name out.
  std::optional<std::string> name;
  json::List<std::string> org_allowlist;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Description", "description", &WorkspaceProviderCreateRequest::description)
            .OmitEmpty(),
        json::Field("Ec2", "ec2", &WorkspaceProviderCreateRequest::ec2).OmitEmpty(),
        json::Field("ExternalConnectEnabled", "external_connect_enabled",
                    &WorkspaceProviderCreateRequest::external_connect_enabled)
            .OmitEmpty(),
        json::Field("Kube", "kube", &WorkspaceProviderCreateRequest::kube).OmitEmpty(),
        json::Field("Name", "name", &WorkspaceProviderCreateRequest::name),
        json::Field("OrgAllowlist", "org_allowlist",
                    &WorkspaceProviderCreateRequest::org_allowlist));
  }
};

struct WorkspaceProviderEC2VMUpdateRequest {
  std::string access_key_id;
  std::string ami_id;
  std::string ami_username;
  // Zero means not given, since OmitEmpty drops it. A size of 20 is written as 20, a size of 0 not
  // at all.
  int64_t docker_volume_size = 0;
  // The exception in this record: without OmitEmpty it is written each time, as null unless a list
  // was set. A fresh record therefore gives {"instance_types":null}.
  json::List<std::string> instance_types;
  bool privileged = false;
  int64_t root_volume_size = 0;
  // Carries both marks: an empty key is left out, and the field is Secret as in the create
  // request.
  std::string secret_access_key;
  std::string subnet_id;
  std::string vpc_id;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AccessKeyID", "access_key_id",
                    &WorkspaceProviderEC2VMUpdateRequest::access_key_id)
            .OmitEmpty(),
        json::Field("AmiID", "ami_id", &WorkspaceProviderEC2VMUpdateRequest::ami_id).OmitEmpty(),
        json::Field("AmiUsername", "ami_username",
                    &WorkspaceProviderEC2VMUpdateRequest::ami_username)
            .OmitEmpty(),
        json::Field("DockerVolumeSize", "docker_volume_size",
                    &WorkspaceProviderEC2VMUpdateRequest::docker_volume_size)
            .OmitEmpty(),
        json::Field("InstanceTypes", "instance_types",
                    &WorkspaceProviderEC2VMUpdateRequest::instance_types),
        json::Field("Privileged", "privileged", &WorkspaceProviderEC2VMUpdateRequest::privileged)
            .OmitEmpty(),
        json::Field("RootVolumeSize", "root_volume_size",
                    &WorkspaceProviderEC2VMUpdateRequest::root_volume_size)
            .OmitEmpty(),
        json::Field("SecretAccessKey", "secret_access_key",
                    &WorkspaceProviderEC2VMUpdateRequest::secret_access_key)
            .OmitEmpty()
            .Secret(),
        json::Field("SubnetID", "subnet_id", &WorkspaceProviderEC2VMUpdateRequest::subnet_id)
            .OmitEmpty(),
        json::Field("VpcID", "vpc_id", &WorkspaceProviderEC2VMUpdateRequest::vpc_id).OmitEmpty());
  }
};

struct WorkspaceProviderKubernetesUpdateRequest {
  // Still an optional, so a set affinity with nothing in it is written and differs from no
  // affinity at all.
  std::optional<CoreV1Affinity> affinity;
  std::string cluster_address;
  std::string cluster_ca;
  std::string cluster_domain_suffix;
  std::string default_namespace;
  std::string environment_sa;
  // An empty map is left out, so a selector whose last pair was removed is written like one that
  // was never filled. The same holds for service_account_annotations.
  std::map<std::string, std::string> pod_node_selector;
  json::List<std::optional<CoreV1Toleration>> pod_tolerations;
  std::string sa_token;
  std::map<std::string, std::string> service_account_annotations;
  std::string storage_class;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Affinity", "affinity", &WorkspaceProviderKubernetesUpdateRequest::affinity)
            .OmitEmpty(),
        json::Field("ClusterAddress", "cluster_address",
                    &WorkspaceProviderKubernetesUpdateRequest::cluster_address)
            .OmitEmpty(),
        json::Field("ClusterCa", "cluster_ca",
                    &WorkspaceProviderKubernetesUpdateRequest::cluster_ca)
            .OmitEmpty(),
        json::Field("ClusterDomainSuffix", "cluster_domain_suffix",
                    &WorkspaceProviderKubernetesUpdateRequest::cluster_domain_suffix)
            .OmitEmpty(),
        json::Field("DefaultNamespace", "default_namespace",
                    &WorkspaceProviderKubernetesUpdateRequest::default_namespace)
            .OmitEmpty(),
        json::Field("EnvironmentSa", "environment_sa",
                    &WorkspaceProviderKubernetesUpdateRequest::environment_sa)
            .OmitEmpty(),
        json::Field("PodNodeSelector", "pod_node_selector",
                    &WorkspaceProviderKubernetesUpdateRequest::pod_node_selector)
            .OmitEmpty(),
        json::Field("PodTolerations", "pod_tolerations",
                    &WorkspaceProviderKubernetesUpdateRequest::pod_tolerations),
        json::Field("SaToken", "sa_token", &WorkspaceProviderKubernetesUpdateRequest::sa_token)
            .OmitEmpty()
            .Secret(),
        json::Field("ServiceAccountAnnotations", "service_account_annotations",
                    &WorkspaceProviderKubernetesUpdateRequest::service_account_annotations)
            .OmitEmpty(),
        json::Field("StorageClass", "storage_class",
                    &WorkspaceProviderKubernetesUpdateRequest::storage_class)
            .OmitEmpty());
  }
};

// Unlike the create request, the organizations go under "org_whitelist".
struct WorkspaceProviderUpdateRequest {
  std::string description;
  // Setting this writes an object even if nothing in it was filled: a fresh record gives
  // "ec2":{"instance_types":null}. Leave it unset to keep the key out of the update.
  std::optional<WorkspaceProviderEC2VMUpdateRequest> ec2;
  // Only true reaches the text. False leaves the key out, the same as not setting it.
  bool external_connect_enabled = false;
  std::optional<WorkspaceProviderKubernetesUpdateRequest> kube;
  std::string name;
  // Always written, as null when unset. A list taken from a provider's org_allowlist has to be
  // assigned here explicitly, since neither the member nor the key matches.
  json::List<std::string> org_whitelist;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Description", "description", &WorkspaceProviderUpdateRequest::description)
            .OmitEmpty(),
        json::Field("Ec2", "ec2", &WorkspaceProviderUpdateRequest::ec2).OmitEmpty(),
        json::Field("ExternalConnectEnabled", "external_connect_enabled",
                    &WorkspaceProviderUpdateRequest::external_connect_enabled)
            .OmitEmpty(),
        json::Field("Kube", "kube", &WorkspaceProviderUpdateRequest::kube).OmitEmpty(),
        json::Field("Name", "name", &WorkspaceProviderUpdateRequest::name).OmitEmpty(),
        json::Field("OrgWhitelist", "org_whitelist",
                    &WorkspaceProviderUpdateRequest::org_whitelist));
  }
};

struct UpdateWorkspaceProviderIconResponse {
  std::string new_hash;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("NewHash", "new_hash", &UpdateWorkspaceProviderIconResponse::new_hash)
            .OmitEmpty());
  }
};

struct KubernetesProviderConfiguration {
  std::string cluster_address;
  std::string cluster_domain_suffix;
  std::string default_namespace;
  bool ssh_enabled = false;
  std::string storage_class;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("ClusterAddress", "cluster_address",
                    &KubernetesProviderConfiguration::cluster_address)
            .OmitEmpty(),
        json::Field("ClusterDomainSuffix", "cluster_domain_suffix",
                    &KubernetesProviderConfiguration::cluster_domain_suffix)
            .OmitEmpty(),
        json::Field("DefaultNamespace", "default_namespace",
                    &KubernetesProviderConfiguration::default_namespace)
            .OmitEmpty(),
        json::Field("SSHEnabled", "ssh_enabled", &KubernetesProviderConfiguration::ssh_enabled)
            .OmitEmpty(),
        json::Field("StorageClass", "storage_class",
                    &KubernetesProviderConfiguration::storage_class)
            .OmitEmpty());
  }
};

// Carries its organizations under "org_whitelist".
struct ResourcePoolKubernetes {
  std::string avatar_hash;
  bool built_in = false;
  // Left out when unset, where the Kubernetes provider writes null. Set but unfilled, it gives
  // "config":{}.
  std::optional<KubernetesProviderConfiguration> config;
  std::string cordon_reason;
  std::string description;
  std::string error_message;
  // Unlike the optional id and name of the providers, these are plain texts: a missing key reads
  // as an empty text, and there is no has_value to tell the two apart.
  std::string id;
  std::string name;
  // The one field of the pool without OmitEmpty, so a fresh pool is written as
  // {"org_whitelist":null}.
  json::List<std::string> org_whitelist;
  std::string status;
  std::string type;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("AvatarHash", "avatar_hash", &ResourcePoolKubernetes::avatar_hash).OmitEmpty(),
        json::Field("BuiltIn", "built_in", &ResourcePoolKubernetes::built_in).OmitEmpty(),
        json::Field("Config", "config", &ResourcePoolKubernetes::config).OmitEmpty(),
        json::Field("CordonReason", "cordon_reason", &ResourcePoolKubernetes::cordon_reason)
            .OmitEmpty(),
        json::Field("Description", "description", &ResourcePoolKubernetes::description).OmitEmpty(),
        json::Field("ErrorMessage", "error_message", &ResourcePoolKubernetes::error_message)
            .OmitEmpty(),
        json::Field("ID", "id", &ResourcePoolKubernetes::id).OmitEmpty(),
        json::Field("Name", "name", &ResourcePoolKubernetes::name).OmitEmpty(),
        json::Field("OrgWhitelist", "org_whitelist", &ResourcePoolKubernetes::org_whitelist),
        json::Field("Status", "status", &ResourcePoolKubernetes::status).OmitEmpty(),
        json::Field("Type", "type", &ResourcePoolKubernetes::type).OmitEmpty());
  }
};

struct VMInstanceType {
  // A double, so a share of a core such as 0.5 is kept, while memory is a whole number.
  double cpu_cores = 0;
  std::string id;
  int64_t memory_mb = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("CPUCores", "cpu_cores", &VMInstanceType::cpu_cores).OmitEmpty(),
        json::Field("ID", "id", &VMInstanceType::id).OmitEmpty(),
        json::Field("MemoryMb", "memory_mb", &VMInstanceType::memory_mb).OmitEmpty());
  }
};

// Wraps the list in an object under "instance_types". A null list and an empty one stay apart:
// {"instance_types":null} against {"instance_types":[]}.
struct ResourcePoolInstanceTypes {
  // Items can be null, as in the other lists of records, so check has_value before reading the
  // cores or memory of one.
  json::List<std::optional<VMInstanceType>> instance_types;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("InstanceTypes", "instance_types", &ResourcePoolInstanceTypes::instance_types));
  }
};

}  // namespace jovix::models
