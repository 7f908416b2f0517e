// Records of workspace providers: the fields every kind shares, the Kubernetes
// and EC2 kinds with their typed configurations, the generic form that holds
// any configuration as raw JSON, and the conversion of the lists by kind into
// one generic list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/errors/errors.h"
#include "platform/json/record.h"

namespace jovix::legacy {

namespace json = platform::json;

using WorkspaceProviderType = std::string;
using WorkspaceProviderStatus = std::string;

// Kept as a record of its own so that the provider kinds can embed it and share one description. A
// field added here shows up in the JSON of the generic, Kubernetes and EC2 forms alike.
struct GenericProviderFields {
  std::string id;
  std::string name;
  WorkspaceProviderType type;
  WorkspaceProviderStatus status;
  bool built_in = false;
  // Written as null while unset, which differs from a list that was set empty and is written as
  // [].
  json::List<std::string> org_whitelist;
  std::string error_message;
  std::string cordon_reason;
  std::string description;
  // The JSON key is avatar_hash, not the member's name.
  std::string avatar;

  static constexpr auto Describe() {
    using F = GenericProviderFields;
    // The order of this list is the order of the keys in the JSON. Each entry ties a member to its
    // key, and the Table text is given separately from that key.
    return json::Fields(json::Field("ID", "id", &F::id).Table("-"),
                        json::Field("Name", "name", &F::name).Table("Name"),
                        json::Field("Type", "type", &F::type).Table("Type"),
                        json::Field("Status", "status", &F::status).Table("Status"),
                        json::Field("BuiltIn", "built_in", &F::built_in).Table("-"),
                        json::Field("OrgWhitelist", "org_whitelist", &F::org_whitelist).Table("-"),
                        json::Field("ErrorMessage", "error_message", &F::error_message).Table("-"),
                        json::Field("CordonReason", "cordon_reason", &F::cordon_reason).Table("-"),
                        json::Field("Description", "description", &F::description).Table("-"),
                        json::Field("Avatar", "avatar_hash", &F::avatar).Table("-"));
  }
};

// A provider of any kind; its configuration is kept as received (the ssh
// commands read its "ssh_enabled").
struct GenericProvider {
  GenericProviderFields fields;
  // Holds JSON text, not a parsed value, so a reader has to parse it first. An empty text is
  // written as null.
  json::RawMessage config;

  static constexpr auto Describe() {
    // Embedding puts the shared keys on the same level as config, as in
    // {"id":"","name":"",...,"config":null}, with no key named after the member.
    return json::Fields(json::Embed("GenericProviderFields", &GenericProvider::fields).Table("_"),
                        json::Field("Config", "config", &GenericProvider::config).Table("-"));
  }
};

// The typed form of a Kubernetes configuration. Keys it does not describe are ignored when read,
// so they are also missing from the generic form made from it.
struct KubeProviderConfig {
  std::string cluster_address;
  std::string default_namespace;
  std::string storage_class;
  std::string cluster_domain_suffix;
  // Accepts a JSON boolean; a text such as "yes" fails the decode of the whole provider list
  // around it.
  bool ssh_enabled = false;

  static constexpr auto Describe() {
    using C = KubeProviderConfig;
    return json::Fields(
        json::Field("ClusterAddress", "cluster_address", &C::cluster_address)
            .Table("Cluster Address"),
        json::Field("DefaultNamespace", "default_namespace", &C::default_namespace)
            .Table("Namespace"),
        json::Field("StorageClass", "storage_class", &C::storage_class).Table("Storage Class"),
        json::Field("ClusterDomainSuffix", "cluster_domain_suffix", &C::cluster_domain_suffix)
            .Table("Cluster Domain Suffix"),
        json::Field("SSHEnabled", "ssh_enabled", &C::ssh_enabled).Table("External Connect"));
  }
};

// Has the same JSON shape as the generic provider, but config is checked against the typed fields
// while decoding, where the generic form takes any JSON value.
struct KubernetesProvider {
  GenericProviderFields fields;
  KubeProviderConfig config;

  // The same provider with its configuration as JSON.
  Result<GenericProvider> ToGeneric() const;

  static constexpr auto Describe() {
    // config is an ordinary field and stays nested under its key, while the shared fields are
    // spread out beside it.
    return json::Fields(
        json::Embed("GenericProviderFields", &KubernetesProvider::fields).Table("_"),
        json::Field("Config", "config", &KubernetesProvider::config).Table("_"));
  }
};

// The typed form of an EC2 configuration. Its members are written even when empty, so an unset
// region appears as "" and an unset volume size as 0.
struct EC2ProviderConfig {
  std::string region;
  std::string availability_zone;
  std::string access_key_id;
  std::string ami_id;
  std::string ami_username;
  std::string vpc_id;
  std::string subnet_id;
  // A whole number in JSON: a fraction or an exponent is refused, even where the value would be
  // whole, as in 1e3.
  int64_t root_volume_size = 0;
  int64_t docker_volume_size = 0;
  bool privileged = false;
  bool ssh_enabled = false;

  static constexpr auto Describe() {
    using C = EC2ProviderConfig;
    return json::Fields(
        json::Field("Region", "region", &C::region).Table("Region"),
        json::Field("AvailabilityZone", "availability_zone", &C::availability_zone).Table("AZ"),
        json::Field("AccessKeyID", "access_key_id", &C::access_key_id).Table("-"),
        json::Field("AmiID", "ami_id", &C::ami_id).Table("-"),
        json::Field("AmiUsername", "ami_username", &C::ami_username).Table("-"),
        json::Field("VpcID", "vpc_id", &C::vpc_id).Table("VPC ID"),
        json::Field("SubnetID", "subnet_id", &C::subnet_id).Table("Subnet ID"),
        json::Field("RootVolumeSize", "root_volume_size", &C::root_volume_size)
            .Table("Root Volume Size"),
        json::Field("DockerVolumeSize", "docker_volume_size", &C::docker_volume_size)
            .Table("Docker Volume Size"),
        json::Field("Privileged", "privileged", &C::privileged).Table("Privileged"),
        json::Field("SSHEnabled", "ssh_enabled", &C::ssh_enabled).Table("External Connect"));
  }
};

// Repeats the layout of the Kubernetes provider, fields before config, which the shared conversion
// to the generic form relies on when it is given both members.
struct EC2Provider {
  GenericProviderFields fields;
  EC2ProviderConfig config;

  // The same provider with its configuration as JSON.
  Result<GenericProvider> ToGeneric() const;

  static constexpr auto Describe() {
    return json::Fields(json::Embed("GenericProviderFields", &EC2Provider::fields).Table("_"),
                        json::Field("Config", "config", &EC2Provider::config).Table("_"));
  }
};

// The provider lists by kind.
struct WorkspaceProviders {
  // A null or missing key leaves the list unset. It then has no elements to convert and is written
  // back as null.
  json::List<KubernetesProvider> kubernetes;
  json::List<EC2Provider> ec2;
  // Docker has no typed configuration, so its entries are generic from the start. What they hold
  // in config is replaced when the lists are joined.
  json::List<GenericProvider> docker;

  // Every provider as a generic one: Kubernetes first, then EC2, then Docker
  // (whose configuration always reads {"ssh_enabled":true}).
  Result<std::vector<GenericProvider>> ToGeneric() const;

  static constexpr auto Describe() {
    // These keys fix the kind of each entry: the list an entry arrives in decides how its config
    // is decoded, not the entry's own type text.
    return json::Fields(json::Field("Kubernetes", "kubernetes", &WorkspaceProviders::kubernetes),
                        json::Field("EC2", "ec2", &WorkspaceProviders::ec2),
                        json::Field("Docker", "docker", &WorkspaceProviders::docker));
  }
};

// The key sent is reason, while the provider record reports its text under cordon_reason.
struct CordoneWorkspaceProviderReq {
  std::string reason;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Reason", "reason", &CordoneWorkspaceProviderReq::reason));
  }
};

// An empty name is not left out; it is written as {"name":""}.
struct RenameWorkspaceProviderReq {
  std::string name;

  static constexpr auto Describe() {
    return json::Fields(json::Field("Name", "name", &RenameWorkspaceProviderReq::name));
  }
};

}  // namespace jovix::legacy
