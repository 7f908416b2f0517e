// Kubernetes scheduling records (affinity, selectors, tolerations) carried in
// a Kubernetes provider's configuration; their keys are camel case.
// Each record is described once; the JSON reader and writer walk that
// description.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/json/record.h"

namespace jovix::models {

namespace json = platform::json;

// Models Kubernetes affinity and toleration settings as plain value structs whose constexpr
// Describe() ties each member to its JSON key. Larger records are built from smaller ones defined
// above them, because std::optional needs a complete type; the nesting runs from CoreV1Affinity
// down to single key, operator and values requirements, while CoreV1Toleration stands apart. Lists
// are described without OmitEmpty, so a null list is still written as null, whereas texts,
// integers, maps and optional records carry OmitEmpty and disappear when empty. A member that is
// not named in its Describe() takes no part in reading or writing.
struct CoreV1NodeSelectorRequirement {
  std::string key;
  // The trailing underscore avoids the C++ keyword; the JSON key given in Describe() is still
  // "operator".
  std::string operator_;
  // A list that was never set is written as null and one set to Empty() as [], so the two states
  // stay distinct in the JSON.
  json::List<std::string> values;

  // Member pointers bind keys to members at compile time, so a member can be renamed without
  // changing the JSON as long as the key text stays. Entries here and in the records below follow
  // the byte order of their keys; keep that order when adding one.
  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Key", "key", &CoreV1NodeSelectorRequirement::key).OmitEmpty(),
        json::Field("Operator", "operator", &CoreV1NodeSelectorRequirement::operator_).OmitEmpty(),
        json::Field("Values", "values", &CoreV1NodeSelectorRequirement::values));
  }
};

struct CoreV1NodeSelectorTerm {
  // Elements are optional so that a null inside the array stays a null when written back, instead
  // of turning into an empty requirement.
  json::List<std::optional<CoreV1NodeSelectorRequirement>> match_expressions;
  json::List<std::optional<CoreV1NodeSelectorRequirement>> match_fields;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("MatchExpressions", "matchExpressions",
                    &CoreV1NodeSelectorTerm::match_expressions),
        json::Field("MatchFields", "matchFields", &CoreV1NodeSelectorTerm::match_fields));
  }
};

struct CoreV1PreferredSchedulingTerm {
  std::optional<CoreV1NodeSelectorTerm> preference;
  // Zero counts as empty under OmitEmpty, so a weight of 0 is written without its key, while 10
  // gives "weight":10.
  int64_t weight = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Preference", "preference", &CoreV1PreferredSchedulingTerm::preference)
            .OmitEmpty(),
        json::Field("Weight", "weight", &CoreV1PreferredSchedulingTerm::weight).OmitEmpty());
  }
};

struct CoreV1NodeSelector {
  // The list is the only member, so a selector that is present but has no terms is written as
  // {"nodeSelectorTerms":null}, not as {}.
  json::List<std::optional<CoreV1NodeSelectorTerm>> node_selector_terms;

  static constexpr auto Describe() {
    return json::Fields(json::Field("NodeSelectorTerms", "nodeSelectorTerms",
                                    &CoreV1NodeSelector::node_selector_terms));
  }
};

// The two rules differ in shape: the preferred one is a list of weighted terms, the required one a
// single selector. An empty record therefore shows only the preferred key, with null.
struct CoreV1NodeAffinity {
  json::List<std::optional<CoreV1PreferredSchedulingTerm>>
      preferred_during_scheduling_ignored_during_execution;
  std::optional<CoreV1NodeSelector> required_during_scheduling_ignored_during_execution;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("PreferredDuringSchedulingIgnoredDuringExecution",
                    "preferredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1NodeAffinity::preferred_during_scheduling_ignored_during_execution),
        json::Field("RequiredDuringSchedulingIgnoredDuringExecution",
                    "requiredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1NodeAffinity::required_during_scheduling_ignored_during_execution)
            .OmitEmpty());
  }
};

// Has the same members as CoreV1NodeSelectorRequirement but is a type of its own, so a change to
// one has to be repeated in the other if both should keep the same JSON.
struct CoreV1LabelSelectorRequirement {
  std::string key;
  std::string operator_;
  json::List<std::string> values;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Key", "key", &CoreV1LabelSelectorRequirement::key).OmitEmpty(),
        json::Field("Operator", "operator", &CoreV1LabelSelectorRequirement::operator_).OmitEmpty(),
        json::Field("Values", "values", &CoreV1LabelSelectorRequirement::values));
  }
};

struct CoreV1LabelSelector {
  json::List<std::optional<CoreV1LabelSelectorRequirement>> match_expressions;
  // std::map keeps its keys sorted, so the output does not depend on the order of insertion.
  // Unlike the list beside it, an empty map is left out.
  std::map<std::string, std::string> match_labels;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("MatchExpressions", "matchExpressions",
                    &CoreV1LabelSelector::match_expressions),
        json::Field("MatchLabels", "matchLabels", &CoreV1LabelSelector::match_labels).OmitEmpty());
  }
};

// Used in two ways: directly in the required lists of pod affinity and anti-affinity, and wrapped
// with a weight in their preferred lists. A member added here shows up in both places.
struct CoreV1PodAffinityTerm {
  std::optional<CoreV1LabelSelector> label_selector;
  json::List<std::string> namespaces;
  std::string topology_key;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("LabelSelector", "labelSelector", &CoreV1PodAffinityTerm::label_selector)
            .OmitEmpty(),
        json::Field("Namespaces", "namespaces", &CoreV1PodAffinityTerm::namespaces),
        json::Field("TopologyKey", "topologyKey", &CoreV1PodAffinityTerm::topology_key)
            .OmitEmpty());
  }
};

struct CoreV1WeightedPodAffinityTerm {
  std::optional<CoreV1PodAffinityTerm> pod_affinity_term;
  int64_t weight = 0;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("PodAffinityTerm", "podAffinityTerm",
                    &CoreV1WeightedPodAffinityTerm::pod_affinity_term)
            .OmitEmpty(),
        json::Field("Weight", "weight", &CoreV1WeightedPodAffinityTerm::weight).OmitEmpty());
  }
};

struct CoreV1PodAffinity {
  json::List<std::optional<CoreV1WeightedPodAffinityTerm>>
      preferred_during_scheduling_ignored_during_execution;
  // A list here, unlike the single optional selector in CoreV1NodeAffinity, so an unset required
  // rule is written as null instead of being left out.
  json::List<std::optional<CoreV1PodAffinityTerm>>
      required_during_scheduling_ignored_during_execution;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("PreferredDuringSchedulingIgnoredDuringExecution",
                    "preferredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1PodAffinity::preferred_during_scheduling_ignored_during_execution),
        json::Field("RequiredDuringSchedulingIgnoredDuringExecution",
                    "requiredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1PodAffinity::required_during_scheduling_ignored_during_execution));
  }
};

// Repeats the members and keys of CoreV1PodAffinity; only the type, and the key under which
// CoreV1Affinity holds it, tell the two apart.
struct CoreV1PodAntiAffinity {
  json::List<std::optional<CoreV1WeightedPodAffinityTerm>>
      preferred_during_scheduling_ignored_during_execution;
  json::List<std::optional<CoreV1PodAffinityTerm>>
      required_during_scheduling_ignored_during_execution;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("PreferredDuringSchedulingIgnoredDuringExecution",
                    "preferredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1PodAntiAffinity::preferred_during_scheduling_ignored_during_execution),
        json::Field("RequiredDuringSchedulingIgnoredDuringExecution",
                    "requiredDuringSchedulingIgnoredDuringExecution",
                    &CoreV1PodAntiAffinity::required_during_scheduling_ignored_during_execution));
  }
};

// With no part set this writes {}. A part that is set is written even when it is empty itself, so
// presence is decided by the optional and not by its content.
struct CoreV1Affinity {
  std::optional<CoreV1NodeAffinity> node_affinity;
  std::optional<CoreV1PodAffinity> pod_affinity;
  std::optional<CoreV1PodAntiAffinity> pod_anti_affinity;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("NodeAffinity", "nodeAffinity", &CoreV1Affinity::node_affinity).OmitEmpty(),
        json::Field("PodAffinity", "podAffinity", &CoreV1Affinity::pod_affinity).OmitEmpty(),
        json::Field("PodAntiAffinity", "podAntiAffinity", &CoreV1Affinity::pod_anti_affinity)
            .OmitEmpty());
  }
};

// Only the members that were filled in appear: key "gpu", operator "Exists" and 30 seconds give
// {"key":"gpu","operator":"Exists","tolerationSeconds":30}, without effect or value.
struct CoreV1Toleration {
  std::string effect;
  std::string key;
  std::string operator_;
  int64_t toleration_seconds = 0;
  std::string value;

  static constexpr auto Describe() {
    return json::Fields(
        json::Field("Effect", "effect", &CoreV1Toleration::effect).OmitEmpty(),
        json::Field("Key", "key", &CoreV1Toleration::key).OmitEmpty(),
        json::Field("Operator", "operator", &CoreV1Toleration::operator_).OmitEmpty(),
        json::Field("TolerationSeconds", "tolerationSeconds", &CoreV1Toleration::toleration_seconds)
            .OmitEmpty(),
        json::Field("Value", "value", &CoreV1Toleration::value).OmitEmpty());
  }
};

}  // namespace jovix::models
