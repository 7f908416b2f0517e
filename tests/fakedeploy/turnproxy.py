"""The TURN proxy: relays a WebSocket's binary messages as a byte stream to the
TCP TURN server named in the state ("turn": {"address": "host:port"})."""

import asyncio

from aiohttp import WSMsgType, web

from common import error

# The client reads at most 32 KiB per message.
MAX_CHUNK = 16 * 1024


async def turn(request):
    state = request.app["state"]
    address = (state.data.get("turn") or {}).get("address")
    if not address or ":" not in address:
        return error(503, "no TURN server is configured", "turn_unavailable")
    host, port = address.rsplit(":", 1)
    host = host.strip("[]")
    try:
        reader, writer = await asyncio.open_connection(host, int(port))
    except (OSError, ValueError) as e:
        return error(502, f"connect to TURN server: {e}", "turn_unavailable")
    ws = web.WebSocketResponse(max_msg_size=4 * 1024 * 1024)
    await ws.prepare(request)
    counters = request["record"].setdefault("turn_bytes", {"in": 0, "out": 0})

    async def up():
        try:
            async for msg in ws:
                if msg.type == WSMsgType.BINARY:
                    counters["in"] += len(msg.data)
                    writer.write(msg.data)
                    await writer.drain()
        finally:
            if not writer.is_closing():
                writer.close()

    async def down():
        try:
            while True:
                data = await reader.read(MAX_CHUNK)
                if not data:
                    break
                counters["out"] += len(data)
                await ws.send_bytes(data)
        finally:
            if not ws.closed:
                await ws.close(code=1000)

    tasks = [asyncio.ensure_future(up()), asyncio.ensure_future(down())]
    try:
        await asyncio.wait(tasks, return_when=asyncio.FIRST_COMPLETED)
    finally:
        for t in tasks:
            t.cancel()
        await asyncio.gather(*tasks, return_exceptions=True)
        writer.close()
        if not ws.closed:
            await ws.close(code=1000)
    return ws


def add_routes(app):
    app.router.add_get("/api/private/turn", turn)
