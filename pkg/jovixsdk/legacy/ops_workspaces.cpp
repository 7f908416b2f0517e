// Workspaces, templates and the activity and connection reports.
#include <iterator>

#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/records_misc.h"
#include "pkg/jovixsdk/legacy/records_templates.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"

namespace jovix::legacy {

// Builds the workspace, template and activity requests on two layers. Simple calls hand a path and
// an optional record to the shared helpers, which return a decoded result or an Error. Calls that
// need a query, a raw upload, decoding into an existing vector or the requestExact200 variant
// assemble the request themselves, and then must check the result of opPath before using it.
Result<std::vector<Workspace>> DefaultClient::Workspaces(const Context& ctx) const {
  return getAs<std::vector<Workspace>>(*this, ctx, opPath("/api/v0/workspaces"));
}

namespace {

// Shared by the returning and the appending listing, so that both filter alike. Both keys are set
// unconditionally, even when user or org is empty.
platform::url::Values userOrgQuery(sv user, sv org) {
  platform::url::Values q;
  q.Set("orgs", org);
  q.Set("users", user);
  return q;
}

}  // namespace

Result<std::vector<Workspace>> DefaultClient::UserWorkspacesByOrganization(const Context& ctx,
                                                                           sv user, sv org) const {
  return getAs<std::vector<Workspace>>(*this, ctx, opPath("/api/v0/workspaces"),
                                       {withQueryParams(userOrgQuery(user, org))});
}

// The general version, built on the virtual-style listing call: it fetches the complete list first
// and touches out only afterwards, so a failed listing leaves out as it was.
Error Client::AppendUserWorkspacesByOrganization(const Context& ctx, sv user, sv org,
                                                 std::vector<Workspace>& out) const {
  auto list = UserWorkspacesByOrganization(ctx, user, org);
  if (!list.ok()) return list.error();
  // New elements go behind those already in out. They are moved, not copied, which is fine because
  // list is local and is dropped right after.
  out.insert(out.end(), std::make_move_iterator(list->begin()),
             std::make_move_iterator(list->end()));
  return {};
}

// Does the same job without a temporary vector: the decoder appends to out directly while reading
// the answer. Elements already in out stay in front, so with 3 present and 2 received it ends with
// 5.
Error DefaultClient::AppendUserWorkspacesByOrganization(const Context& ctx, sv user, sv org,
                                                        std::vector<Workspace>& out) const {
  // requestBody takes a plain path, so a path that could not be built has to be reported here,
  // before *path is read.
  auto path = opPath("/api/v0/workspaces");
  if (!path.ok()) return path.error();
  // The lambda holds out by reference, so out must outlive the request; nullptr stands where a
  // body writer would go, as this GET sends none.
  return requestBody(ctx, "GET", *path, nullptr,
                     [&out](platform::json::Decoder& d) { return d.DecodeAppend(out); },
                     {withQueryParams(userOrgQuery(user, org))});
}

Result<Workspace> DefaultClient::WorkspaceByID(const Context& ctx, sv id) const {
  return getAs<Workspace>(*this, ctx, opPath("/api/v0/workspaces/{}", {id}));
}

Result<Workspace> DefaultClient::CreateWorkspace(const Context& ctx,
                                                 const CreateWorkspaceRequest& req) const {
  return callFor<Workspace>(*this, ctx, "POST", opPath("/api/v0/workspaces"), req);
}

Result<Workspace> DefaultClient::CreateWorkspaceFromRepo(const Context& ctx, sv org,
                                                         const TemplateVersion& req) const {
  return callFor<Workspace>(*this, ctx, "POST",
                            opPath("/api/private/orgs/{}/workspaces/from-repo", {org}), req);
}

Error DefaultClient::EditWorkspace(const Context& ctx, sv workspace,
                                   const UpdateWorkspaceReq& req) const {
  return callWith(*this, ctx, "PATCH", opPath("/api/v0/workspaces/{}", {workspace}), req);
}

// An edit with every member null asks the deployment for a rebuild.
Error DefaultClient::RebuildWorkspace(const Context& ctx, sv workspace) const {
  return EditWorkspace(ctx, workspace, UpdateWorkspaceReq{});
}

Error DefaultClient::StopWorkspace(const Context& ctx, sv workspace) const {
  return call(*this, ctx, "PUT", opPath("/api/v0/workspaces/{}/stop", {workspace}));
}

Error DefaultClient::DeleteWorkspace(const Context& ctx, sv workspace) const {
  return call(*this, ctx, "DELETE", opPath("/api/v0/workspaces/{}", {workspace}));
}

Result<std::vector<Workspace>> DefaultClient::WorkspacesByWorkspaceProvider(const Context& ctx,
                                                                            sv provider) const {
  return getAs<std::vector<Workspace>>(
      *this, ctx, opPath("/api/private/resource-pools/{}/workspaces", {provider}));
}

// A local template is uploaded as it is; otherwise the repository fields go
// as JSON. The organization always travels in the query.
Result<TemplateVersion> DefaultClient::ParseTemplate(const Context& ctx,
                                                     const ParseTemplateRequest& req) const {
  // Built before the branch, so both kinds of request carry the same query.
  platform::url::Values q;
  q.Set("org-id", req.org_id);
  TemplateVersion out;
  const char* path = "/api/private/workspaces/template/parse";
  Error err;
  // A set req.local selects the upload, and the other members of req apart from org_id are then
  // not sent.
  if (req.local) {
    platform::http::Headers h;
    // The body is raw bytes rather than JSON, so its type is stated explicitly.
    h.Set("Content-Type", "application/octet-stream");
    // The body writer is nullptr here because the content comes in through withBody instead.
    err = requestBody(ctx, "POST", path, nullptr, Into(out),
                      {withQueryParams(q), withBody(req.local), withHeaders(h)});
  } else {
    err = requestBody(ctx, "POST", path, SendJSON(req), Into(out), {withQueryParams(q)});
  }
  // Both branches store into the same err, so this one check covers them, and out is returned only
  // after a successful request.
  if (!err.ok()) return err;
  return out;
}

Result<SetPolicyTemplateResponse> DefaultClient::SetPolicyTemplate(const Context& ctx,
                                                                   sv templateID,
                                                                   const TemplateScope& scope,
                                                                   bool dryRun) const {
  platform::url::Values q;
  // The key is added only for a dry run; otherwise it is absent from the query, not sent as
  // "false".
  if (dryRun) q.Set("dry-run", "true");
  // templateID is only a view, so its text is copied into the string that the body record owns.
  SetPolicyTemplateRequest body{std::string(templateID), scope};
  SetPolicyTemplateResponse out;
  if (Error err = requestBody(ctx, "POST", "/api/private/workspaces/template/policy",
                              SendJSON(body), Into(out), {withQueryParams(q)});
      !err.ok()) {
    return err;
  }
  return out;
}

Error DefaultClient::PushActivity(const Context& ctx, sv source, sv workspace) const {
  activityRequest body{std::string(source), std::string(workspace)};
  // Uses requestExact200 instead of the call helpers and passes no decoder, so the caller learns
  // only success or failure.
  return requestExact200(ctx, "POST", "/api/private/metrics/usage/push", SendJSON(body));
}

Error DefaultClient::UpdateLastConnectionAt(const Context& ctx, sv workspace) const {
  // The workspace goes into the path and no body is sent; as in the appending listing, the path
  // result is checked before it is dereferenced.
  auto path = opPath("/api/private/tavrun/{}/update-last-connection-at", {workspace});
  if (!path.ok()) return path.error();
  return requestExact200(ctx, "POST", *path);
}

}  // namespace jovix::legacy
