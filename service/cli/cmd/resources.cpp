/*
 * Turns workspaces whose container status is "ON" into a table of CPU and memory sums.
 * runResourcesTop fetches the records into one entities value, and presentEntites hands it to the
 * aggregateBy function that fits the group option. That function returns the groups together with
 * a labeler for the workspace lines. printResourceTop then sums, sorts and writes them, holding
 * plain pointers to groups that the caller's vector owns. Names, addresses and image tags pass
 * through cell before they reach the table, since a tab or line feed there is layout.
 */
#include "service/cli/cmd/resources.h"

#include <fmt/format.h>

#include <algorithm>

#include "lib/xcli/xcli.h"
#include "platform/text/control.h"
#include "platform/text/quote.h"
#include "service/cli/clog/clog.h"
#include "service/cli/cmd/client.h"
#include "service/cli/cmd/root.h"
#include "service/cli/tablewriter/tabwriter.h"

namespace jovix::cmd {

namespace errors = platform::errors;
using platform::cli::ArgList;
using platform::cli::Command;

namespace {

// std::less<> lets find take a string_view without first building a std::string.
template <class T>
using byID = std::map<std::string, T, std::less<>>;

// Copies the records, so the map does not depend on the vector's lifetime. If an id occurs twice,
// the later record replaces the earlier one.
template <class T>
byID<T> indexByID(const std::vector<T>& records) {
  byID<T> out;
  for (const auto& r : records) out.insert_or_assign(r.id, r);
  return out;
}

// Does the work of indexByID for providers, whose id sits in the nested fields member and not on
// the record itself.
byID<legacy::GenericProvider> indexProviders(
    const std::vector<legacy::GenericProvider>& providers) {
  byID<legacy::GenericProvider> out;
  for (const auto& p : providers) out.insert_or_assign(p.fields.id, p);
  return out;
}

// A received name or address in a report cell: its control characters shown
// escaped, tabs and line feeds too, which would make cells and lines of their
// own.
std::string cell(std::string_view received) { return platform::text::EscapeControls(received); }

// Returns null for an unknown id. Otherwise the pointer refers into the map and holds only while
// that entry exists. Being a template over the map type, it serves ImageMap as well as the byID
// maps.
template <class Map>
const typename Map::mapped_type* lookup(const Map& m, std::string_view id) {
  auto it = m.find(id);
  return it == m.end() ? nullptr : &it->second;
}

// The grouping classes hold their own copies of the record and its workspaces, so sorting a
// group's list leaves the entities unchanged.
class userGrouping final : public groupable {
 public:
  userGrouping(legacy::User user, std::vector<legacy::Workspace> ws)
      : user_(std::move(user)), ws_(std::move(ws)) {}
  std::string header() const override {
    // Shortening comes before escaping, so the 20-byte limit counts received bytes and the cell
    // can be wider: twenty escape characters, each shown as ^[, take 40 columns. The tab splits
    // the header into two cells.
    return fmt::format("{}\t({})", cell(truncate(user_.name)), cell(user_.email));
  }
  std::vector<legacy::Workspace>& workspaces() override { return ws_; }

 private:
  legacy::User user_;
  std::vector<legacy::Workspace> ws_;
};

class orgGrouping final : public groupable {
 public:
  orgGrouping(legacy::Organization org, std::vector<legacy::Workspace> ws)
      : org_(std::move(org)), ws_(std::move(ws)) {}
  std::string header() const override {
    size_t n = org_.members.size();
    // Only a count of exactly 1 drops the "s": "(0 members)", "(1 member)", "(3 members)".
    return fmt::format("{}\t({} member{})", cell(truncate(org_.name)), n, n == 1 ? "" : "s");
  }
  std::vector<legacy::Workspace>& workspaces() override { return ws_; }

 private:
  legacy::Organization org_;
  std::vector<legacy::Workspace> ws_;
};

class providerGrouping final : public groupable {
 public:
  providerGrouping(legacy::GenericProvider p, std::vector<legacy::Workspace> ws)
      : provider_(std::move(p)), ws_(std::move(ws)) {}
  std::string header() const override {
    // The trailing tab leaves an empty second cell, so the resource cells start in the third
    // column as they do for users and organizations.
    return fmt::format("{}\t", cell(truncate(provider_.fields.name)));
  }
  std::vector<legacy::Workspace>& workspaces() override { return ws_; }

 private:
  legacy::GenericProvider provider_;
  std::vector<legacy::Workspace> ws_;
};

class imgLabel final : public workspaceLabeler {
 public:
  explicit imgLabel(jovixutil::ImageMap m) : m_(std::move(m)) {}
  std::string label(const legacy::Workspace& ws) const override {
    // With an unknown image only the repository is blank; the tag comes from the workspace itself,
    // giving for example "[img: :latest]".
    const legacy::Image* img = lookup(m_, ws.image_id);
    return fmt::format("[img: {}:{}]", cell(img ? img->repository : ""), cell(ws.image_tag));
  }

 private:
  jovixutil::ImageMap m_;
};

class userLabel final : public workspaceLabeler {
 public:
  explicit userLabel(byID<legacy::User> m) : m_(std::move(m)) {}
  std::string label(const legacy::Workspace& ws) const override {
    const legacy::User* u = lookup(m_, ws.user_id);
    return fmt::format("[user: {}]", cell(u ? u->email : ""));
  }

 private:
  byID<legacy::User> m_;
};

class orgLabel final : public workspaceLabeler {
 public:
  explicit orgLabel(byID<legacy::Organization> m) : m_(std::move(m)) {}
  std::string label(const legacy::Workspace& ws) const override {
    const legacy::Organization* o = lookup(m_, ws.organization_id);
    return fmt::format("[org: {}]", cell(o ? o->name : ""));
  }

 private:
  byID<legacy::Organization> m_;
};

class providerLabel final : public workspaceLabeler {
 public:
  explicit providerLabel(byID<legacy::GenericProvider> m) : m_(std::move(m)) {}
  std::string label(const legacy::Workspace& ws) const override {
    // A workspace refers to its provider by resource_pool_id, which is matched against the
    // provider's fields.id.
    const legacy::GenericProvider* p = lookup(m_, ws.resource_pool_id);
    return fmt::format("[provider: {}]", cell(p ? p->fields.name : ""));
  }

 private:
  byID<legacy::GenericProvider> m_;
};

// Tabs go between labels only, so there is no empty cell at the end, and an empty list of labelers
// gives an empty string.
class multiLabeler final : public workspaceLabeler {
 public:
  explicit multiLabeler(std::vector<labelerPtr> ls) : ls_(std::move(ls)) {}
  std::string label(const legacy::Workspace& ws) const override {
    std::string out;
    for (size_t i = 0; i < ls_.size(); ++i) {
      if (i > 0) out += '\t';
      out += ls_[i]->label(ws);
    }
    return out;
  }

 private:
  std::vector<labelerPtr> ls_;
};

}  // namespace

// Printing is the last step, so a failed fetch or conversion returns its error before any of the
// report is written.
Error runResourcesTop(const Context& ctx, const resourceTopOptions& opts, const Factory& f,
                      const IOStreams& io) {
  auto facade = f.Client(ctx, true);
  if (!facade.ok()) return facade.error();
  auto client = (*facade)->Legacy();

  auto all = client->Workspaces(ctx);
  if (!all.ok()) return errors::WithCause("get workspaces " + all.error().text(), all.error());

  entities e;
  for (auto& ws : *all) {
    // The status must equal "ON" exactly. Moving the records out is fine because the fetched list
    // is not read again.
    if (ws.latest_stat.container_status == "ON") e.workspaces.push_back(std::move(ws));
  }

  auto users = client->Users(ctx);
  if (!users.ok()) return errors::Wrap(users.error(), "get users");
  e.users = std::move(*users);

  // Needs e.workspaces to be filled already: the image map is built from the running workspaces,
  // not from the whole fetched list.
  auto images = jovixutil::MakeImageMap(ctx, *client, e.workspaces);
  if (!images.ok()) return errors::Wrap(images.error(), "get images");
  e.images = std::move(*images);

  auto orgs = client->Organizations(ctx);
  if (!orgs.ok()) return errors::Wrap(orgs.error(), "get organizations");
  e.orgs = std::move(*orgs);

  auto providers = client->WorkspaceProviders(ctx);
  if (!providers.ok()) return errors::Wrap(providers.error(), "get workspace providers");
  // Providers must be in generic form before grouping, because indexing, filtering and headers
  // read their id and name through fields. The conversion can fail on its own and has its own
  // error text.
  auto generic = providers->ToGeneric();
  if (!generic.ok()) return errors::Wrap(generic.error(), "convert workspace providers to generic");
  e.providers = std::move(*generic);

  return presentEntites(io.Out, e, opts);
}

std::string resources::String() const {
  // Rounding happens only here, on the finished value: a sum of 3.75 cores is shown as 3.8. The
  // tab makes CPU and memory separate columns.
  return fmt::format("[cpu: {:.1f}]\t[mem: {:.1f} GB]", cpuAllocation, memAllocation);
}

resources resourcesFromWorkspace(const legacy::Workspace& ws) {
  return resources{ws.cpu_cores, ws.memory_gb};
}

// Both sums start at 0, so an empty list gives zeros and not an error.
resources aggregateWorkspaceResources(const std::vector<legacy::Workspace>& workspaces) {
  resources r;
  for (const auto& ws : workspaces) {
    r.cpuAllocation += ws.cpu_cores;
    r.memAllocation += ws.memory_gb;
  }
  return r;
}

// The labeler factories move the maps into the labeler, so it stays usable after the entities it
// was built from are gone.
labelerPtr imgLabeler(jovixutil::ImageMap images) {
  return std::make_shared<imgLabel>(std::move(images));
}
labelerPtr userLabeler(std::map<std::string, legacy::User, std::less<>> userIDs) {
  return std::make_shared<userLabel>(std::move(userIDs));
}
labelerPtr orgLabeler(std::map<std::string, legacy::Organization, std::less<>> orgIDs) {
  return std::make_shared<orgLabel>(std::move(orgIDs));
}
labelerPtr providerLabeler(
    std::map<std::string, legacy::GenericProvider, std::less<>> providerIDs) {
  return std::make_shared<providerLabel>(std::move(providerIDs));
}
// The order of the list is the column order of the labels on each workspace line.
labelerPtr labelAll(std::vector<labelerPtr> labelers) {
  return std::make_shared<multiLabeler>(std::move(labelers));
}

// The two filters act at different places: opts.org drops workspaces, while opts.user drops whole
// groups. A user left without workspaces still gets a group, and printResourceTop decides whether
// to show it. opts.provider is not read.
std::pair<groups, labelerPtr> aggregateByUser(const entities& e, const resourceTopOptions& opts) {
  auto providerIDs = indexProviders(e.providers);
  auto orgIDs = indexByID(e.orgs);

  byID<std::vector<legacy::Workspace>> userWorkspaces;
  for (const auto& ws : e.workspaces) {
    if (!opts.org.empty()) {
      // With a filter set, a workspace whose organization is not among the fetched ones is left
      // out; without a filter it is kept.
      const legacy::Organization* o = lookup(orgIDs, ws.organization_id);
      if (!o || o->name != opts.org) continue;
    }
    userWorkspaces[ws.user_id].push_back(ws);
  }

  groups gs;
  // Groups are created in the order of e.users, which later decides ties in the sort. A workspace
  // whose user_id matches none of these users appears in no group and no sum.
  for (const auto& u : e.users) {
    if (!opts.user.empty() && u.email != opts.user) continue;
    const auto* list = lookup(userWorkspaces, u.id);
    gs.push_back(
        std::make_unique<userGrouping>(u, list ? *list : std::vector<legacy::Workspace>{}));
  }
  // orgIDs may be moved only now, since the filter loop above reads it. There is no user label
  // because the group header already names the user.
  return {std::move(gs), labelAll({imgLabeler(e.images), providerLabeler(std::move(providerIDs)),
                                   orgLabeler(std::move(orgIDs))})};
}

// Mirrors aggregateByUser with the roles swapped: opts.user drops workspaces by their owner's
// address, and opts.org drops groups by name. If several organizations share the chosen name, each
// keeps its group.
std::pair<groups, labelerPtr> aggregateByOrg(const entities& e, const resourceTopOptions& opts) {
  auto providerIDs = indexProviders(e.providers);
  auto userIDs = indexByID(e.users);

  byID<std::vector<legacy::Workspace>> orgWorkspaces;
  for (const auto& ws : e.workspaces) {
    if (!opts.user.empty()) {
      const legacy::User* u = lookup(userIDs, ws.user_id);
      if (!u || u->email != opts.user) continue;
    }
    orgWorkspaces[ws.organization_id].push_back(ws);
  }

  groups gs;
  for (const auto& o : e.orgs) {
    if (!opts.org.empty() && o.name != opts.org) continue;
    const auto* list = lookup(orgWorkspaces, o.id);
    gs.push_back(std::make_unique<orgGrouping>(o, list ? *list : std::vector<legacy::Workspace>{}));
  }
  // userIDs has served the address filter by this point, so its records can move into the labeler.
  return {std::move(gs), labelAll({imgLabeler(e.images), userLabeler(std::move(userIDs)),
                                   providerLabeler(std::move(providerIDs))})};
}

std::pair<groups, labelerPtr> aggregateByProvider(const entities& e,
                                                  const resourceTopOptions& opts) {
  auto providerIDs = indexProviders(e.providers);
  auto userIDs = indexByID(e.users);

  byID<std::vector<legacy::Workspace>> providerWorkspaces;
  for (const auto& ws : e.workspaces) {
    // The same name test is applied twice: here it avoids copying workspaces of other providers,
    // and in the loop below it drops those providers' groups. opts.user and opts.org are not read
    // in this grouping.
    if (!opts.provider.empty()) {
      const legacy::GenericProvider* p = lookup(providerIDs, ws.resource_pool_id);
      if (!p || p->fields.name != opts.provider) continue;
    }
    providerWorkspaces[ws.resource_pool_id].push_back(ws);
  }

  groups gs;
  for (const auto& p : e.providers) {
    if (!opts.provider.empty() && p.fields.name != opts.provider) continue;
    const auto* list = lookup(providerWorkspaces, p.fields.id);
    gs.push_back(
        std::make_unique<providerGrouping>(p, list ? *list : std::vector<legacy::Workspace>{}));
  }
  return {std::move(gs), labelAll({imgLabeler(e.images), userLabeler(std::move(userIDs))})};
}

Error presentEntites(std::ostream& out, const entities& e, const resourceTopOptions& opts) {
  // Owns the groups until printing ends; printResourceTop works with pointers into them.
  std::pair<groups, labelerPtr> grouped;
  // The comparison is exact and case-sensitive, so "User" is refused.
  if (opts.group == "user") {
    grouped = aggregateByUser(e, opts);
  } else if (opts.group == "org") {
    grouped = aggregateByOrg(e, opts);
  } else if (opts.group == "provider") {
    grouped = aggregateByProvider(e, opts);
  } else {
    return errors::New(fmt::format("unknown --group {}", platform::text::Quote(opts.group)));
  }
  // The labeler is non-null here, because each branch that reaches this line set it through
  // labelAll.
  return printResourceTop(out, grouped.first, *grouped.second, opts.showEmptyGroups, opts.sortBy);
}

Error sortAggregatedResources(std::vector<aggregatedResources>& list, std::string_view sortBy) {
  // The field name is checked before sorting, so a wrong value fails even for an empty list. Once
  // past the check, byCPU being false means memory.
  bool byCPU = sortBy == "cpu";
  if (!byCPU && sortBy != "memory") {
    return errors::New(fmt::format("unknown --sort-by value of \"{}\"", sortBy));
  }
  // A stable sort keeps groups with equal sums in the order they were created. The comparison must
  // stay strict (>), because >= would break the ordering rule std::stable_sort relies on.
  std::stable_sort(list.begin(), list.end(),
                   [&](const aggregatedResources& a, const aggregatedResources& b) {
                     return byCPU ? a.res.cpuAllocation > b.res.cpuAllocation
                                  : a.res.memAllocation > b.res.memAllocation;
                   });
  for (auto& agg : list) {
    // A reference to the group's own list, so the new order is the one printResourceTop later
    // walks through.
    auto& ws = agg.group->workspaces();
    std::stable_sort(ws.begin(), ws.end(),
                     [&](const legacy::Workspace& a, const legacy::Workspace& b) {
                       return byCPU ? a.cpu_cores > b.cpu_cores : a.memory_gb > b.memory_gb;
                     });
  }
  return {};
}

Error printResourceTop(std::ostream& out, groups& gs, const workspaceLabeler& labeler,
                       bool showEmptyGroups, std::string_view sortBy) {
  std::vector<aggregatedResources> kept;
  for (auto& g : gs) {
    if (!showEmptyGroups && g->workspaces().empty()) continue;
    // The sum is computed once, before sorting, and kept beside a borrowed pointer. gs must
    // therefore not be changed while kept is in use.
    kept.push_back(aggregatedResources{g.get(), aggregateWorkspaceResources(g->workspaces())});
  }
  // Must come before any output: an unknown sort field then leaves out untouched and gives no tip.
  if (Error err = sortAggregatedResources(kept, sortBy); !err.ok()) return err;

  tablewriter::TabWriter tw;
  for (const auto& agg : kept) {
    // The line is left open here, because what ends it depends on whether workspace lines follow.
    tw.Write(fmt::format("{}\t{}", agg.group->header(), agg.res.String()));
    if (verbose) {
      // The form feed closes the group line's block, so the workspace lines
      // align among themselves.
      if (!agg.group->workspaces().empty()) tw.Write("\f");
      for (const auto& ws : agg.group->workspaces()) {
        // The leading tab makes an empty first cell, which indents the workspace under its group.
        tw.Write("\t" + fmtWorkspaceResources(labeler, ws) + "\n");
      }
    }
    // Ends the group line when no workspace lines were written; after workspace lines it produces
    // the blank line between groups.
    tw.Write("\n");
  }
  // Having nothing to show is not an error: the notice goes through clog, not to out, and the
  // function still succeeds.
  if (kept.empty()) {
    clog::LogInfo("no groups for the given filters exist with active workspaces",
                  clog::Tipf("run \"--show-empty\" to see groups with no resources."));
  }
  // The table collects all rows first and is written in one go, since column widths depend on rows
  // that come later.
  out << tw.Flush();
  out.flush();
  return {};
}

// The labels are not passed through cell here: each labeler has escaped its own text, and escaping
// again would turn the tabs between labels into visible text.
std::string fmtWorkspaceResources(const workspaceLabeler& labeler, const legacy::Workspace& ws) {
  return fmt::format("{}\t{}\t{}", cell(truncate(ws.name)), resourcesFromWorkspace(ws).String(),
                     labeler.label(ws));
}

std::string truncate(std::string_view name) {
  constexpr size_t kMax = 20;
  constexpr std::string_view kEllipsis = "...";
  // The limit counts bytes, not characters. A longer name keeps at most 17 bytes plus the three
  // dots, and fewer when the cut would split a character: with 16 letters followed by a two-byte
  // character, byte 17 is a continuation byte, so 16 bytes are kept and the result has 19. Having
  // more than 20 bytes also guarantees that the byte examined at the cut exists.
  if (name.size() <= kMax) return std::string(name);
  // Cut at a character boundary so the shortened name stays valid UTF-8.
  size_t keep = kMax - kEllipsis.size();
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return std::string(name.substr(0, keep)) + std::string(kEllipsis);
}

std::unique_ptr<Command> resourceCmd(const FactoryMaker& mk) {
  auto c = std::make_unique<Command>();
  c->Use = "resources";
  c->Short =
      "manage Jovix resources with platform-level context (users, organizations, workspaces)";
  c->Hidden = true;
  c->AddCommand(resourceTop(mk));
  return c;
}

std::unique_ptr<Command> resourceTop(const FactoryMaker& mk) {
  // The flags below store into this object and bindRun receives the same one, so the run function
  // sees the parsed values. Shared ownership lets it outlive this builder, which the addresses
  // given to the flags need.
  auto opts = std::make_shared<resourceTopOptions>();
  auto c = std::make_unique<Command>();
  c->Use = "top";
  c->Short = "resource viewer with Jovix platform annotations";
  c->Example =
      "jovix resources top --group org\n"
      "jovix resources top --group org --verbose --org DevOps\n"
      "jovix resources top --group user --verbose --user name@example.com\n"
      "jovix resources top --group provider --verbose --provider myprovider\n"
      "jovix resources top --sort-by memory --show-empty";
  c->Args = xcli::ExactArgs(0);
  c->Run = bindRun(opts, mk, runResourcesTop);
  auto& f = c->Flags();
  // Any text is accepted at this point; presentEntites refuses an unknown grouping, after the
  // records have been fetched.
  f.String(&opts->group, "group", "", "user", "the grouping parameter (user|org|provider)");
  f.String(&opts->user, "user", "", "", "filter by a user email");
  f.String(&opts->org, "org", "", "", "filter by the name of an organization");
  // Has an effect only with --group provider, while --user and --org work only in the user and org
  // groupings.
  f.String(&opts->provider, "provider", "", "", "filter by the name of a workspace provider");
  f.String(&opts->sortBy, "sort-by", "", "cpu",
           "field to sort aggregate groups and workspaces by (cpu|memory)");
  f.Bool(&opts->showEmptyGroups, "show-empty", "", false,
         "show groups with zero active workspaces");
  return c;
}

}  // namespace jovix::cmd
