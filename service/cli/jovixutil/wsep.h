// The remote-exec WebSocket of a workspace.
#pragma once

#include "pkg/jovixsdk/legacy/client.h"
#include "pkg/jovixsdk/legacy/records_workspaces.h"
#include "platform/context/context.h"
#include "platform/errors/errors.h"
#include "platform/websocket/websocket.h"

namespace jovix::jovixutil {

Result<platform::websocket::Conn> DialWorkspaceWsep(const Context& ctx,
                                                    const legacy::Client& client,
                                                    const legacy::Workspace& workspace);

}  // namespace jovix::jovixutil
