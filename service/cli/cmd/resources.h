// The hidden resources command group and its report "top": the CPU and memory
// given to the deployment's running workspaces, summed per user,
// organization or workspace provider, larger consumers first, optionally with
// one annotated line per workspace (root flag --verbose).
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/jovixsdk/legacy/records_providers.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/cli/command.h"
#include "platform/errors/errors.h"
#include "service/cli/cmd/factory.h"
#include "service/cli/jovixutil/images.h"

namespace jovix::cmd {

std::unique_ptr<platform::cli::Command> resourceCmd(const FactoryMaker& mk = defaultFactory);
std::unique_ptr<platform::cli::Command> resourceTop(const FactoryMaker& mk = defaultFactory);

struct resourceTopOptions {
  std::string group;
  std::string user;  // an e-mail address
  std::string org;   // an organization name
  std::string sortBy;
  std::string provider;  // a provider name
  bool showEmptyGroups = false;
};
// Fetches what the report is made from and prints it.
Error runResourcesTop(const Context& ctx, const resourceTopOptions& opts, const Factory& f,
                      const IOStreams& io);

// Everything the report is made from, as fetched.
struct entities {
  std::vector<legacy::GenericProvider> providers;
  std::vector<legacy::User> users;
  std::vector<legacy::Organization> orgs;
  std::vector<legacy::Workspace> workspaces;  // the running ones
  jovixutil::ImageMap images;
};

// One group of the report: its leading cells and its workspaces.
class groupable {
 public:
  virtual ~groupable() = default;
  virtual std::string header() const = 0;
  virtual std::vector<legacy::Workspace>& workspaces() = 0;
};

struct resources {
  float cpuAllocation = 0;  // cores
  float memAllocation = 0;  // GB

  // "[cpu: %.1f]\t[mem: %.1f GB]"
  std::string String() const;
};

resources resourcesFromWorkspace(const legacy::Workspace& ws);
resources aggregateWorkspaceResources(const std::vector<legacy::Workspace>& workspaces);

struct aggregatedResources {
  groupable* group = nullptr;
  resources res;
};

class workspaceLabeler {
 public:
  virtual ~workspaceLabeler() = default;
  virtual std::string label(const legacy::Workspace& ws) const = 0;
};

using labelerPtr = std::shared_ptr<const workspaceLabeler>;

// "[img: repository:tag]"
labelerPtr imgLabeler(jovixutil::ImageMap images);
// "[user: email]"
labelerPtr userLabeler(std::map<std::string, legacy::User, std::less<>> userIDs);
// "[org: name]"
labelerPtr orgLabeler(std::map<std::string, legacy::Organization, std::less<>> orgIDs);
// "[provider: name]", by the workspace's resource pool.
labelerPtr providerLabeler(std::map<std::string, legacy::GenericProvider, std::less<>> providerIDs);
// The labels of every labeler in order, joined by tabs.
labelerPtr labelAll(std::vector<labelerPtr> labelers);

using groups = std::vector<std::unique_ptr<groupable>>;

std::pair<groups, labelerPtr> aggregateByUser(const entities& e, const resourceTopOptions& opts);
std::pair<groups, labelerPtr> aggregateByOrg(const entities& e, const resourceTopOptions& opts);
std::pair<groups, labelerPtr> aggregateByProvider(const entities& e,
                                                  const resourceTopOptions& opts);

// Picks the grouping named by opts.group and prints the report.
Error presentEntites(std::ostream& out, const entities& e, const resourceTopOptions& opts);

// Writes the report of the groups (sorted in place) as one elastic table;
// reads the root flag verbose.
Error printResourceTop(std::ostream& out, groups& gs, const workspaceLabeler& labeler,
                       bool showEmptyGroups, std::string_view sortBy);

// Largest first by "cpu" or "memory": the groups by their sums, and each
// group's workspaces by their own values.
Error sortAggregatedResources(std::vector<aggregatedResources>& list, std::string_view sortBy);

// "name\t[cpu: ..]\t[mem: .. GB]\tlabels"
std::string fmtWorkspaceResources(const workspaceLabeler& labeler, const legacy::Workspace& ws);

// A name of more than 20 bytes shortened to at most 20, ending in "...".
std::string truncate(std::string_view name);

}  // namespace jovix::cmd
