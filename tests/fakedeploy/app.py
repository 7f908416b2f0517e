"""The fake deployment's application: request recording, error injection,
authentication and the control endpoints under /__fake/ that tests drive."""

import asyncio
import base64
import json
import os
import shutil
import tempfile
import time
import traceback

from aiohttp import web

import broker
import rest
import streams
import tavpack
import turnproxy
import wsep
from common import Fail, dumps, error, ok
from state import State

CONTROL_PREFIX = "/__fake/"
# Inbound WebSocket messages kept per connection in the request log.
MAX_RECORDED_MESSAGES = 2000
MAX_RECORDED_MESSAGE_BYTES = 65536


def record_ws(request, direction, msg_type, data):
    """Appends one WebSocket message to the request's log entry."""
    rec = request.get("record")
    if rec is None:
        return
    msgs = rec.setdefault("ws_" + direction, [])
    if len(msgs) >= MAX_RECORDED_MESSAGES:
        return
    if isinstance(data, str):
        data = data.encode("utf-8", "surrogateescape")
    entry = {"type": msg_type, "len": len(data)}
    if len(data) <= MAX_RECORDED_MESSAGE_BYTES:
        entry["b64"] = base64.b64encode(data).decode("ascii")
        try:
            entry["text"] = data.decode("utf-8")
        except UnicodeDecodeError:
            pass
    msgs.append(entry)


def _auth_kind(path):
    if (path in ("/api", "/api/", "/api/private/version", "/api/private/satellites/key")
            or path.startswith("/auth/") or path == "/internal-auth"):
        return "none"
    if path == "/api/private/tavrun/listen":
        return "agent"
    if path == "/api/private/turn":
        return "session_or_agent"
    if path.startswith("/api/private/tavrun/") and path.endswith("/connect"):
        return "session_query"
    return "session"


def _authenticate(request):
    st = request.app["state"]
    kind = _auth_kind(request.path)
    header = request.headers.get("Session-Token")
    if kind == "none":
        request["user_id"] = st.session_user_id(header)
        return None
    if kind == "agent":
        wid = st.agent_workspace_id(request.query.get("service_token"))
        if wid is None:
            return error(401, "invalid agent token", "unauthorized")
        request["agent_workspace_id"] = wid
        return None
    if kind == "session_query":
        token = request.query.get("session_token", header)
    else:
        token = header
    uid = st.session_user_id(token)
    if uid is None and kind == "session_or_agent" and st.agent_workspace_id(token) is not None:
        request["agent_workspace_id"] = st.agent_workspace_id(token)
        return None
    if uid is None:
        return error(401, "Session token is invalid or expired. Please log in again.", "unauthorized")
    request["user_id"] = uid
    return None


def _override_matches(ov, request):
    method = ov.get("method", "*")
    if method not in ("*", request.method):
        return False
    raw_path = request.raw_path.split("?", 1)[0]
    if "path" in ov and ov["path"] not in (request.path, raw_path):
        return False
    if "path_prefix" in ov and not (request.path.startswith(ov["path_prefix"]) or raw_path.startswith(ov["path_prefix"])):
        return False
    if "query" in ov and ov["query"] != request.rel_url.raw_query_string:
        return False
    count = ov.get("count")
    return count is None or ov.get("applied", 0) < count


async def _stalled_response(request, ov, resp):
    """Sends the head and the first `stall_after` body bytes, waits `stall_ms`,
    then the rest (for read time-outs and cancellation)."""
    body = resp.body or b""
    cut = min(int(ov.get("stall_after", 0)), len(body))
    stream = web.StreamResponse(status=resp.status, headers=resp.headers)
    stream.content_length = len(body)
    await stream.prepare(request)
    try:
        await stream.write(body[:cut])
        await asyncio.sleep(ov["stall_ms"] / 1000)
        await stream.write(body[cut:])
        await stream.write_eof()
    except (ConnectionResetError, RuntimeError):
        pass  # the client gave up, as intended
    return stream


def _override_response(ov):
    status = ov.get("status", 200)
    headers = dict(ov.get("headers") or {})
    if "body_b64" in ov:
        body = base64.b64decode(ov["body_b64"])
    elif "body_text" in ov:
        body = ov["body_text"].encode("utf-8")
    elif "body" in ov:
        body = dumps(ov["body"]).encode("utf-8")
        headers.setdefault("Content-Type", "application/json")
    else:
        body = b""
    if "content_type" in ov:
        headers["Content-Type"] = ov["content_type"]
    return web.Response(status=status, body=body, headers=headers)


async def _record(request):
    app = request.app
    app["seq"] += 1
    body = await request.read()
    rec = {
        "seq": app["seq"],
        "time": time.time(),
        "method": request.method,
        "path": request.raw_path.split("?", 1)[0],
        "decoded_path": request.path,
        "query": request.rel_url.raw_query_string,
        "headers": [[k.decode("latin-1"), v.decode("latin-1")] for k, v in request.raw_headers],
        "body_b64": base64.b64encode(body).decode("ascii"),
        "body": None,
        "websocket": request.headers.get("Upgrade", "").lower() == "websocket",
        "status": None,
    }
    try:
        rec["body"] = body.decode("utf-8")
    except UnicodeDecodeError:
        pass
    app["requests"].append(rec)
    return rec


async def _strip_base_path(request, handler):
    """Serves the routes also below the state's "base_path" (such as "/x"), as a
    deployment behind a path prefix does."""
    base = (request.app["state"].data.get("base_path") or "").rstrip("/")
    if not base or not request.path.startswith(base + "/"):
        return request, handler
    url = request.rel_url.with_path(request.path[len(base):]).with_query(request.rel_url.query)
    cloned = request.clone(rel_url=url)
    match_info = await request.app.router.resolve(cloned)
    match_info.add_app(request.app)
    match_info.freeze()
    cloned._match_info = match_info
    return cloned, match_info.handler


@web.middleware
async def fake_middleware(request, handler):
    if request.path.startswith(CONTROL_PREFIX):
        return await handler(request)
    rec = await _record(request)
    request["record"] = rec
    ov = next((o for o in request.app["overrides"] if _override_matches(o, request)), None)
    if ov is not None:
        ov["applied"] = ov.get("applied", 0) + 1
        rec["override"] = ov.get("id")
        if ov.get("delay_ms"):
            await asyncio.sleep(ov["delay_ms"] / 1000)
        if ov.get("drop"):
            # A transport failure: the connection ends without any answer.
            rec["status"] = "dropped"
            request.transport.abort()
            raise web.HTTPException()  # aiohttp finds the transport gone and writes nothing
        if any(k in ov for k in ("status", "body", "body_text", "body_b64")):
            resp = _override_response(ov)
            rec["status"] = resp.status
            if ov.get("stall_ms"):
                return await _stalled_response(request, ov, resp)
            return resp
    request, handler = await _strip_base_path(request, handler)
    resp = _authenticate(request)
    if resp is None:
        try:
            resp = await handler(request)
        except Fail as f:
            resp = f.response
        except web.HTTPNotFound:
            resp = error(404, f"route not found: {request.method} {request.path}", "not_found")
        except web.HTTPMethodNotAllowed:
            resp = error(405, f"method not allowed: {request.method} {request.path}", "method_not_allowed")
        except web.HTTPException:
            raise
        except Exception as e:
            # A fault of the fake itself: say so plainly, traceback in its log.
            traceback.print_exc()
            if rec["websocket"]:
                raise
            resp = error(500, f"fake deployment fault: {e!r}", "fake_fault")
    if ov is not None and ov.get("headers") and not resp.prepared:
        resp.headers.update(ov["headers"])
    rec["status"] = resp.status
    return resp


# Control endpoints --------------------------------------------------------

async def get_requests(request):
    since = int(request.query.get("since", "0"))
    return ok({"requests": [r for r in request.app["requests"] if r["seq"] > since]})


async def clear_requests(request):
    request.app["requests"].clear()
    return ok({})


async def get_state(request):
    return ok(request.app["state"].dump())


async def put_state(request):
    try:
        data = json.loads(await request.read())
        new_state = State(data)
    except ValueError as e:
        return error(400, f"bad state: {e}", "bad_request")
    request.app["state"] = new_state
    set_overrides(request.app, new_state.data.get("overrides") or [])
    return ok({})


async def reset(request):
    """Back to the state the fake started with: records, overrides, request log;
    running exec processes are ended and connected agents sent away."""
    app = request.app
    app["state"] = State(app["initial_state"])
    set_overrides(app, app["state"].data.get("overrides") or [])
    for proc in list(app["processes"]):
        wsep.kill_process(proc)
    for conns in list(app["agents"].values()):
        for conn in list(conns):
            conn.close_with = (1001, b"fake reset")
            await conn.ws.close(code=1001, message=b"fake reset")
    app["requests"].clear()
    return ok({})


def set_overrides(app, overrides):
    app["overrides"] = []
    add_overrides(app, overrides)


def add_overrides(app, overrides):
    if isinstance(overrides, dict):
        overrides = [overrides]
    for ov in overrides:
        if not isinstance(ov, dict):
            raise ValueError("an override must be an object")
        ov = dict(ov)
        app["override_seq"] += 1
        ov.setdefault("id", app["override_seq"])
        ov["applied"] = 0
        app["overrides"].append(ov)


async def get_overrides(request):
    return ok({"overrides": request.app["overrides"]})


async def post_overrides(request):
    try:
        add_overrides(request.app, json.loads(await request.read()))
    except ValueError as e:
        return error(400, f"bad override: {e}", "bad_request")
    return ok({"overrides": request.app["overrides"]})


async def delete_overrides(request):
    request.app["overrides"] = []
    return ok({})


async def get_agents(request):
    return ok({"agents": {wid: len(conns) for wid, conns in request.app["agents"].items() if conns}})


async def health(request):
    return ok({"ok": True, "pid": os.getpid()})


async def _cleanup(app):
    for proc in list(app["processes"]):
        wsep.kill_process(proc)
    for task in list(app["tasks"]):
        task.cancel()
    shutil.rmtree(app["exec_root"], ignore_errors=True)


def build_app(state):
    app = web.Application(middlewares=[fake_middleware], client_max_size=64 * 1024 * 1024)
    app["state"] = state
    app["initial_state"] = state.dump()
    app["requests"] = []
    app["seq"] = 0
    app["override_seq"] = 0
    app["overrides"] = []
    app["agents"] = {}
    app["processes"] = set()
    app["tasks"] = set()
    app["exec_root"] = tempfile.mkdtemp(prefix="fakedeploy-exec-")
    app["record_ws"] = record_ws
    set_overrides(app, state.data.get("overrides") or [])
    app.router.add_get(CONTROL_PREFIX + "requests", get_requests)
    app.router.add_delete(CONTROL_PREFIX + "requests", clear_requests)
    app.router.add_get(CONTROL_PREFIX + "state", get_state)
    app.router.add_post(CONTROL_PREFIX + "state", put_state)
    app.router.add_get(CONTROL_PREFIX + "overrides", get_overrides)
    app.router.add_post(CONTROL_PREFIX + "overrides", post_overrides)
    app.router.add_delete(CONTROL_PREFIX + "overrides", delete_overrides)
    app.router.add_get(CONTROL_PREFIX + "agents", get_agents)
    app.router.add_get(CONTROL_PREFIX + "health", health)
    app.router.add_post(CONTROL_PREFIX + "reset", reset)
    streams.add_routes(app)
    wsep.add_routes(app)
    broker.add_routes(app)
    turnproxy.add_routes(app)
    tavpack.add_routes(app)
    rest.add_routes(app)
    app.on_shutdown.append(_cleanup)
    return app
