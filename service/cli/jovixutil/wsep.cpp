#include "service/cli/jovixutil/wsep.h"

namespace jovix::jovixutil {

Result<platform::websocket::Conn> DialWorkspaceWsep(const Context& ctx,
                                                    const legacy::Client& client,
                                                    const legacy::Workspace& workspace) {
  auto conn = client.DialWsep(ctx, client.BaseURL(), workspace.id);
  if (!conn.ok()) return platform::errors::Wrap(conn.error(), "dial websocket");
  return std::move(*conn);
}

}  // namespace jovix::jovixutil
