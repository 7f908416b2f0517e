// The WebSocket streams of a workspace, the wait for its build, and the
// workspace binaries archive.
#include "pkg/jovixsdk/legacy/build_log.h"
#include "pkg/jovixsdk/legacy/ops_helpers.h"
#include "pkg/jovixsdk/legacy/tavpack_download.h"
#include "wsep/wsep.h"

namespace jovix::legacy {

namespace websocket = platform::websocket;

namespace {

// An absent base gives an empty option list, so no override is set for the dial.
requestOptionList baseOverride(const BaseURLArg& base) {
  if (!base) return {};
  return {withBaseURLOverride(*base)};
}

}  // namespace

Result<websocket::Conn> DefaultClient::DialWsep(const Context& ctx, const BaseURLArg& baseURL,
                                                sv workspace) const {
  auto path = opPath("/api/v0/workspaces/{}/proxy/wsep", {workspace});
  if (!path.ok()) return path.error();
  return dialWebsocket(ctx, *path, baseOverride(baseURL));
}

Result<std::unique_ptr<wsep::Execer>> DefaultClient::DialExecutor(const Context& ctx,
                                                                  const BaseURLArg& baseURL,
                                                                  sv workspace) const {
  auto conn = DialWsep(ctx, baseURL, workspace);
  if (!conn.ok()) return conn.error();
  return wsep::RemoteExecer(std::move(conn).value());
}

Result<websocket::Conn> DefaultClient::DialIDEStatus(const Context& ctx, const BaseURLArg& baseURL,
                                                     sv workspace) const {
  auto path = opPath("/api/v0/workspaces/{}/proxy/ide/api/status", {workspace});
  if (!path.ok()) return path.error();
  return dialWebsocket(ctx, *path, baseOverride(baseURL));
}

Result<websocket::Conn> DefaultClient::DialWorkspaceBuildLog(const Context& ctx,
                                                             sv workspace) const {
  auto path = opPath("/api/private/workspaces/{}/watch-update", {workspace});
  if (!path.ok()) return path.error();
  return dialWebsocket(ctx, *path);
}

Result<websocket::Conn> DefaultClient::DialWorkspaceStats(const Context& ctx, sv workspace) const {
  auto path = opPath("/api/private/workspaces/{}/watch-stats", {workspace});
  if (!path.ok()) return path.error();
  return dialWebsocket(ctx, *path);
}

Result<websocket::Conn> DefaultClient::DialResourceLoad(const Context& ctx, sv workspace) const {
  auto path = opPath("/api/private/workspaces/{}/watch-resource-load", {workspace});
  if (!path.ok()) return path.error();
  return dialWebsocket(ctx, *path);
}

Result<std::unique_ptr<BuildLogFollower>> DefaultClient::FollowWorkspaceBuildLog(
    const Context& ctx, sv workspace) const {
  auto conn = DialWorkspaceBuildLog(ctx, workspace);
  if (!conn.ok()) return conn.error();
  return std::make_unique<BuildLogFollower>(ctx, std::move(conn).value());
}

Error DefaultClient::WaitForWorkspaceReady(const Context& ctx, sv workspace) const {
  namespace errors = platform::errors;
  const std::string id(workspace);
  auto conn = DialWorkspaceBuildLog(ctx, workspace);
  if (!conn.ok()) return errors::Wrap(conn.error(), id + ": dial build log");
  Error result;
  while (true) {
    auto m = conn->Read(ctx);
    buildLogMsg msg;
    Error err = m.ok() ? Error() : m.error();
    if (err.ok()) {
      if (Error derr = platform::json::Unmarshal(m->data, msg); !derr.ok()) {
        (void)conn->Close(websocket::StatusInvalidFramePayloadData, "failed to unmarshal JSON");
        err = errors::Wrap(derr, "failed to unmarshal JSON");
      }
    }
    if (!err.ok()) {
      result = errors::Wrap(err, id + ": reading build log msg");
      break;
    }
    if (msg.type == "done") break;
  }
  (void)conn->Close(websocket::StatusNormalClosure, "normal closure");
  return result;
}

Result<TavpackDownload> DefaultClient::Tavpack(const Context& ctx) const {
  auto resp = request(ctx, "GET", "/downloads/tavpack");
  if (!resp.ok()) return resp.error();
  // The body is handed over without being read here, so the caller does the reading.
  return TavpackDownload{std::move(resp->body), resp->content_length};
}

}  // namespace jovix::legacy
