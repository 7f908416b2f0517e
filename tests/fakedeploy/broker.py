"""The broker: agents hold a WebSocket at /api/private/tavrun/listen carrying a
yamux session on which the fake is the client; each client WebSocket at
/api/private/tavrun/{workspace}/connect gets one stream on its workspace's agent.
Signalling messages are relayed unchanged and in order: client messages are
written to the stream as they come, and the agent's byte stream is cut into its
JSON values, each sent to the client as one binary message."""

import asyncio
import time

from aiohttp import WSMsgType, web

from common import error, not_found
from yamux import Session, YamuxError

AGENT_WAIT_SECONDS = 5.0
STREAM_END_GRACE_SECONDS = 5.0


class JSONSplitter:
    """Cuts a byte stream of concatenated JSON values into the values' bytes."""

    def __init__(self):
        self.buf = bytearray()

    def feed(self, data):
        self.buf += data
        out = []
        while True:
            end = self._value_end()
            if end is None:
                return out
            start = len(self.buf) - len(self.buf.lstrip())
            out.append(bytes(self.buf[start:end]))
            del self.buf[:end]

    def _value_end(self):
        i, n = 0, len(self.buf)
        while i < n and self.buf[i] in b" \t\r\n":
            i += 1
        if i == n:
            return None
        first = self.buf[i]
        if first not in b"{[":
            # A scalar: it ends at whitespace or where the next value starts.
            j = i + 1
            if first == 0x22:  # string
                esc = False
                while j < n:
                    c = self.buf[j]
                    j += 1
                    if esc:
                        esc = False
                    elif c == 0x5C:
                        esc = True
                    elif c == 0x22:
                        return j
                return None
            while j < n and self.buf[j] not in b" \t\r\n{[\"":
                j += 1
            return j if j < n else None
        depth, in_str, esc = 0, False, False
        for j in range(i, n):
            c = self.buf[j]
            if in_str:
                if esc:
                    esc = False
                elif c == 0x5C:
                    esc = True
                elif c == 0x22:
                    in_str = False
            elif c == 0x22:
                in_str = True
            elif c in b"{[":
                depth += 1
            elif c in b"}]":
                depth -= 1
                if depth == 0:
                    return j + 1
        return None


class AgentConn:
    def __init__(self, ws, workspace_id):
        self.ws = ws
        self.workspace_id = workspace_id
        self.session = Session(self._send, is_server=False)
        self.close_with = None  # (code, reason) when the fake itself sends the agent away

    async def _send(self, data):
        await self.ws.send_bytes(data)


async def listen(request):
    app = request.app
    wid = request["agent_workspace_id"]
    ws = web.WebSocketResponse(max_msg_size=4 * 1024 * 1024)
    await ws.prepare(request)
    conn = AgentConn(ws, wid)
    app["agents"].setdefault(wid, []).append(conn)
    try:
        async for msg in ws:
            if msg.type == WSMsgType.BINARY:
                await conn.session.feed(msg.data)
            elif msg.type == WSMsgType.TEXT:
                await conn.session.feed(msg.data.encode())
    except YamuxError as e:
        await ws.close(code=1002, message=str(e)[:120].encode())
    except ConnectionResetError:
        pass
    finally:
        conn.session.shutdown()
        app["agents"][wid].remove(conn)
        if conn.close_with and not ws.closed:
            # Ahead of aiohttp's own close with 1000 when the handler returns.
            await ws.close(code=conn.close_with[0], message=conn.close_with[1])
    return ws


async def wait_agent(app, wid, timeout):
    deadline = time.monotonic() + timeout
    while True:
        conns = [c for c in app["agents"].get(wid, []) if not c.session.closed]
        if conns:
            return conns[-1]
        if time.monotonic() >= deadline:
            return None
        await asyncio.sleep(0.02)


async def connect(request):
    app = request.app
    state = app["state"]
    wid = request.match_info["workspace"]
    if state.find("workspaces", wid) is None:
        raise not_found("workspace")
    wait = state.data.get("broker_agent_wait_ms", AGENT_WAIT_SECONDS * 1000) / 1000
    agent = await wait_agent(app, wid, wait)
    if agent is None:
        return error(503, "workspace agent is not connected", "agent_unavailable")
    try:
        stream = await agent.session.open_stream()
    except (YamuxError, ConnectionResetError):
        return error(503, "workspace agent is not connected", "agent_unavailable")
    ws = web.WebSocketResponse(max_msg_size=4 * 1024 * 1024)
    await ws.prepare(request)
    record = app["record_ws"]

    async def client_to_agent():
        try:
            async for msg in ws:
                if msg.type in (WSMsgType.BINARY, WSMsgType.TEXT):
                    data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
                    record(request, "in", "binary" if msg.type == WSMsgType.BINARY else "text", data)
                    await stream.write(data)
        finally:
            try:
                await stream.close()
            except (YamuxError, ConnectionResetError):
                pass

    async def agent_to_client():
        splitter = JSONSplitter()
        try:
            while True:
                data = await stream.read()
                if not data:
                    break
                for value in splitter.feed(data):
                    await ws.send_bytes(value)
                    record(request, "out", "binary", value)
        finally:
            if not ws.closed:
                await ws.close(code=1000)

    up = asyncio.ensure_future(client_to_agent())
    down = asyncio.ensure_future(agent_to_client())
    try:
        await asyncio.wait([up, down], return_when=asyncio.FIRST_COMPLETED)
        if up.done() and not down.done():
            await asyncio.wait([down], timeout=STREAM_END_GRACE_SECONDS)
    finally:
        for t in (up, down):
            t.cancel()
        await asyncio.gather(up, down, return_exceptions=True)
        if not stream.reset and not (stream.local_closed and stream.remote_closed):
            try:
                await stream.abort()
            except (YamuxError, ConnectionResetError):
                pass
    return ws


def add_routes(app):
    app.router.add_get("/api/private/tavrun/listen", listen)
    app.router.add_get("/api/private/tavrun/{workspace}/connect", connect)
