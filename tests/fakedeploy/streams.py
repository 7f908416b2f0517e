"""Scripted WebSocket streams: the build log, workspace stats, resource load and
IDE status. A script is a list of steps (README.md):
  {"msg": {...}}            send the value as one JSON text message
  {"raw": "text"}           send the text as is (for example invalid JSON)
  {"binary": true, ...}     send the step's message as a binary message instead
  {"delay_ms": N}           wait
  {"close": {"code": 1000, "reason": ""}}  close the connection and stop
  {"hold": true}            keep the connection open until the client closes it
A step that is none of these is itself sent as a message. When the script ends
without "close" or "hold", the connection is closed with 1000.
"""

import asyncio

from aiohttp import WSMsgType, web

from common import dumps, found, not_found

STREAMS = {
    # path suffix -> state key of the scripts by workspace
    "watch-update": "build_logs",
    "watch-stats": "stats_streams",
    "watch-resource-load": "resource_load_streams",
}


async def drain_client(ws, request):
    """Reads (and records) client messages until the client closes; the
    client's close code and reason go into the record as ws_close."""
    while True:
        msg = await ws.receive()
        if msg.type in (WSMsgType.TEXT, WSMsgType.BINARY):
            request.app["record_ws"](request, "in", "text" if msg.type == WSMsgType.TEXT else "binary", msg.data)
            continue
        if msg.type == WSMsgType.CLOSE:
            rec = request.get("record")
            if rec is not None:
                rec["ws_close"] = {"code": msg.data, "reason": msg.extra or ""}
        return


async def play(ws, request, script, default_hold=False):
    reader = asyncio.ensure_future(drain_client(ws, request))
    try:
        for step in script:
            if reader.done():
                return
            if not isinstance(step, dict):
                step = {"msg": step}
            if "delay_ms" in step:
                await asyncio.sleep(step["delay_ms"] / 1000)
                continue
            if "close" in step:
                c = step["close"] if isinstance(step["close"], dict) else {}
                await ws.close(code=c.get("code", 1000), message=c.get("reason", "").encode())
                return
            if step.get("hold"):
                await reader
                return
            if "raw" in step:
                data = step["raw"]
            elif "msg" in step:
                data = dumps(step["msg"])
            else:
                data = dumps(step)
            if step.get("binary"):
                await ws.send_bytes(data.encode())
                request.app["record_ws"](request, "out", "binary", data)
            else:
                await ws.send_str(data)
                request.app["record_ws"](request, "out", "text", data)
        if default_hold:
            await reader
        else:
            await ws.close(code=1000, message=b"")
    except (ConnectionResetError, RuntimeError):
        pass
    finally:
        reader.cancel()


async def scripted_stream(request):
    state = request.app["state"]
    wid = request.match_info["workspace"]
    ws_rec = state.find("workspaces", wid)
    if ws_rec is None:
        raise not_found("workspace")
    kind = request.match_info["kind"]
    key = STREAMS.get(kind)
    if key is None:
        raise not_found("stream")
    script = state.data[key].get(wid)
    hold = False
    if script is None:
        # Without a script: no build log lines; stats and load send the latest stat.
        script = [] if kind == "watch-update" else [{"msg": ws_rec.get("latest_stat") or {}}]
        hold = kind != "watch-update"
    ws = web.WebSocketResponse(max_msg_size=32768)
    await ws.prepare(request)
    await play(ws, request, script, hold)
    return ws


async def ide_status(request):
    state = request.app["state"]
    wid = request.match_info["workspace"]
    found(state.find("workspaces", wid), "workspace")
    script = state.data["ide_status_streams"].get(wid)
    hold = script is None
    if script is None:
        script = [{"msg": {"status": "ready"}}]
    ws = web.WebSocketResponse(max_msg_size=32768)
    await ws.prepare(request)
    await play(ws, request, script, hold)
    return ws


def add_routes(app):
    app.router.add_get("/api/private/workspaces/{workspace}/{kind:watch-update|watch-stats|watch-resource-load}",
                       scripted_stream)
    app.router.add_get("/api/v0/workspaces/{workspace}/proxy/ide/api/status", ide_status)

