// Names typed by the user turned into records: a user's organizations,
// workspaces and images, found by e-mail (or "me"), workspace name, image
// repository and provider name. Nothing is cached; every call asks again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pkg/jovixsdk/legacy/client.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"

namespace jovix::cmd {

struct findImgConf {
  std::string email;
  std::string imgName;
  std::string orgName;  // empty: the user's first organization
};

struct getImgsConf {
  std::string email;
  std::string orgName;
};

// The organizations whose members include user, in the given order.
std::vector<legacy::Organization> lookupUserOrgs(const legacy::User& user,
                                                 const std::vector<legacy::Organization>& orgs);

Result<std::vector<legacy::Organization>> getUserOrgs(const Context& ctx,
                                                      const legacy::Client& client,
                                                      std::string_view email);
Result<bool> isMultiOrgMember(const Context& ctx, const legacy::Client& client,
                              std::string_view email);

// Every workspace of the user over the user's organizations, in organization order.
Result<std::vector<legacy::Workspace>> getWorkspaces(const Context& ctx,
                                                     const legacy::Client& client,
                                                     std::string_view email);

// The first of the user's workspaces named exactly name. Otherwise
// legacy::ErrNotFound, with the names of all the user's workspaces in names.
Result<legacy::Workspace> searchForWorkspace(const Context& ctx, const legacy::Client& client,
                                             std::string_view name, std::string_view email,
                                             std::vector<std::string>* names = nullptr);

// searchForWorkspace whose failures are the ready-to-print fatal
// "failed to find workspace".
Result<legacy::Workspace> findWorkspace(const Context& ctx, const legacy::Client& client,
                                        std::string_view name, std::string_view email);

Result<std::vector<legacy::Image>> getImgs(const Context& ctx, const legacy::Client& client,
                                           const getImgsConf& conf);
Result<legacy::Image> findImg(const Context& ctx, const legacy::Client& client,
                              const findImgConf& conf);

Result<std::vector<legacy::Workspace>> getWorkspacesByProvider(const Context& ctx,
                                                               const legacy::Client& client,
                                                               std::string_view provider,
                                                               std::string_view email);
Result<std::vector<legacy::Workspace>> filterWorkspacesByUser(
    const Context& ctx, const legacy::Client& client, std::string_view email,
    std::vector<legacy::Workspace> workspaces);

}  // namespace jovix::cmd
