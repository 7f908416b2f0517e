/*
 * Most lookups here take the same path: the e-mail is resolved to a user, the organizations are
 * fetched, lookupUserOrgs keeps the user's own, and workspaces or images are then requested by
 * organization id. Membership is therefore decided here, from the member lists in the reply.
 * searchForWorkspace and findImg pick one record from such a list by name. The provider lookup
 * goes the other way: it starts from the workspaces of one provider and keeps those the user owns.
 */
#include "service/cli/cmd/lookups.h"

#include <fmt/format.h>

#include "pkg/jovixsdk/legacy/errors.h"
#include "pkg/jovixsdk/legacy/records_images.h"
#include "pkg/jovixsdk/legacy/records_users.h"
#include "pkg/jovixsdk/legacy/users.h"
#include "platform/text/quote.h"
#include "service/cli/clog/message.h"
#include "service/cli/jovixutil/providers.h"

namespace jovix::cmd {

namespace errors = platform::errors;

// Compares ids only, so the user record needs no other field filled. The result holds full copies,
// member lists included, and stays valid after orgs is gone.
std::vector<legacy::Organization> lookupUserOrgs(const legacy::User& user,
                                                 const std::vector<legacy::Organization>& orgs) {
  std::vector<legacy::Organization> out;
  for (const auto& org : orgs) {
    for (const auto& m : org.members) {
      if (m.user.id == user.id) {
        out.push_back(org);
        // Stops at the first match, so a user listed twice in an organization does not select it
        // twice.
        break;
      }
    }
  }
  return out;
}

// Both failures are replaced by fixed texts, so the underlying cause does not reach the caller. A
// user who belongs to no organization is not a failure: the result is an empty list.
Result<std::vector<legacy::Organization>> getUserOrgs(const Context& ctx,
                                                      const legacy::Client& client,
                                                      std::string_view email) {
  auto user = client.UserByEmail(ctx, email);
  if (!user.ok()) return errors::New("email not found");
  auto orgs = client.Organizations(ctx);
  if (!orgs.ok()) return errors::New("no organizations found");
  return lookupUserOrgs(*user, *orgs);
}

Result<bool> isMultiOrgMember(const Context& ctx, const legacy::Client& client,
                              std::string_view email) {
  auto orgs = getUserOrgs(ctx, client, email);
  if (!orgs.ok()) return orgs.error();
  // No organization or one gives false; two or more give true.
  return orgs->size() > 1;
}

// The first organization whose request fails ends the whole call, and the workspaces gathered so
// far are dropped, so a caller never takes a partial list for a full one.
Result<std::vector<legacy::Workspace>> getWorkspaces(const Context& ctx,
                                                     const legacy::Client& client,
                                                     std::string_view email) {
  auto user = client.UserByEmail(ctx, email);
  if (!user.ok()) return errors::Wrap(user.error(), "get user");
  auto orgs = client.Organizations(ctx);
  if (!orgs.ok()) return errors::Wrap(orgs.error(), "get orgs");
  // Shared by all the requests in the loop. With 100 records held in room for 128, the check there
  // reserves 200 before the next request. The first list has nothing to go by and grows as it
  // arrives.
  std::vector<legacy::Workspace> out;
  for (const auto& org : lookupUserOrgs(*user, *orgs)) {
    // Room for a next list as long as the ones so far, made before it is
    // asked for (only the pages written take memory): growing while it is
    // decoded would move every record with the new ones half read.
    if (!out.empty() && out.capacity() < 2 * out.size()) out.reserve(2 * out.size());
    // Decoded onto the end of the list so far, never held as a list of its own.
    if (Error err = client.AppendUserWorkspacesByOrganization(ctx, user->id, org.id, out);
        !err.ok())
      return errors::Wrap(err, fmt::format("get workspaces for {}", org.name));
  }
  return out;
}

Result<legacy::Workspace> searchForWorkspace(const Context& ctx, const legacy::Client& client,
                                             std::string_view name, std::string_view email,
                                             std::vector<std::string>* names) {
  auto all = getWorkspaces(ctx, client, email);
  if (!all.ok()) return errors::Wrap(all.error(), "get workspaces");
  for (auto& ws : *all) {
    // The record is moved out of the local list, which is fine because the function returns at
    // once; the names below are gathered only when nothing was moved.
    if (ws.name == name) return std::move(ws);
  }
  // names is written only when the fetch worked and nothing matched. After a success or a failed
  // fetch it keeps what the caller had in it.
  if (names) {
    names->clear();
    for (const auto& ws : *all) names->push_back(ws.name);
  }
  // Returned unwrapped, as the one error that means "fetched, but not there"; findWorkspace tells
  // the two cases apart by it.
  return legacy::ErrNotFound;
}

Result<legacy::Workspace> findWorkspace(const Context& ctx, const legacy::Client& client,
                                        std::string_view name, std::string_view email) {
  std::vector<std::string> names;
  auto ws = searchForWorkspace(ctx, client, name, email, &names);
  if (ws.ok()) return ws;
  std::string tip = clog::Tipf("run \"jovix workspaces ls\" to view your workspaces");
  if (!errors::Is(ws.error(), legacy::ErrNotFound)) {
    // A refused token or an unreachable deployment is not a missing workspace.
    return clog::Fatal("failed to find workspace", clog::Causef("{}", ws.error().text()), "", tip);
  }
  return clog::Fatal("failed to find workspace",
                     fmt::format("workspace {} not found in {}", platform::text::Quote(name),
                                 platform::text::QuoteList(names)),
                     "", tip);
}

// An empty orgName selects the first of the user's organizations in the order the API gave them.
// Otherwise the name must match exactly, and an organization the user is not a member of counts as
// not found.
Result<std::vector<legacy::Image>> getImgs(const Context& ctx, const legacy::Client& client,
                                           const getImgsConf& conf) {
  auto user = client.UserByEmail(ctx, conf.email);
  if (!user.ok()) return user.error();
  auto orgs = client.Organizations(ctx);
  if (!orgs.ok()) return orgs.error();
  auto mine = lookupUserOrgs(*user, *orgs);
  if (conf.orgName.empty()) {
    // A user without organizations falls through to the error at the end.
    if (!mine.empty()) return client.OrganizationImages(ctx, mine.front().id);
  } else {
    for (const auto& org : mine) {
      auto imgs = client.OrganizationImages(ctx, org.id);
      if (!imgs.ok()) return imgs.error();
      if (org.name == conf.orgName) return imgs;
    }
  }
  return errors::New(fmt::format("org name {} not found", platform::text::Quote(conf.orgName)));
}

Result<legacy::Image> findImg(const Context& ctx, const legacy::Client& client,
                              const findImgConf& conf) {
  // Both checks come before any request. An empty image name would otherwise be a substring of
  // every repository and turn them all into suggestions.
  if (conf.email.empty()) return errors::New("user email unset");
  if (conf.imgName.empty()) return errors::New("image name unset");
  auto imgs = getImgs(ctx, client, getImgsConf{conf.email, conf.orgName});
  if (!imgs.ok()) return imgs.error();
  std::vector<std::string> near;
  for (auto& img : *imgs) {
    // An exact match wins even after near ones were collected. Asking for "ubuntu" with
    // "my/ubuntu" and "ubuntu" listed skips over the first and returns the second.
    if (img.repository == conf.imgName) return std::move(img);
    if (img.repository.find(conf.imgName) != std::string::npos) near.push_back(img.repository);
  }
  // Near matches are only suggested, never picked, even when there is just one.
  if (!near.empty()) {
    std::vector<std::string> lines{clog::Hintf("Did you mean?")};
    for (const auto& r : near) lines.push_back("  " + r);
    return clog::Fatal(fmt::format("image {} not found", conf.imgName), std::move(lines));
  }
  return errors::New("image not found - did you forget to import this image?");
}

Result<std::vector<legacy::Workspace>> getWorkspacesByProvider(const Context& ctx,
                                                               const legacy::Client& client,
                                                               std::string_view provider,
                                                               std::string_view email) {
  // The workspace request takes a provider id, so the name is resolved first; an unknown name ends
  // here.
  auto p = jovixutil::ProviderByName(ctx, client, provider);
  if (!p.ok()) return p.error();
  auto ws = client.WorkspacesByWorkspaceProvider(ctx, p->fields.id);
  if (!ws.ok()) return ws.error();
  // The list covers the whole provider, whoever owns the workspaces, so it is narrowed to the
  // user's own.
  return filterWorkspacesByUser(ctx, client, email, std::move(*ws));
}

// Takes the list by value so that matching records can be moved, not copied, into the result.
// Their order is kept, and a user without workspaces in it gets an empty list.
Result<std::vector<legacy::Workspace>> filterWorkspacesByUser(
    const Context& ctx, const legacy::Client& client, std::string_view email,
    std::vector<legacy::Workspace> workspaces) {
  auto user = client.UserByEmail(ctx, email);
  if (!user.ok()) return errors::Wrap(user.error(), "get user");
  std::vector<legacy::Workspace> out;
  for (auto& ws : workspaces) {
    if (ws.user_id == user->id) out.push_back(std::move(ws));
  }
  return out;
}

}  // namespace jovix::cmd
