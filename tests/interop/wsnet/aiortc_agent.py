#!/usr/bin/python3
"""An independent workspace agent (aiortc) for the dialer's tests: it holds the
fake deployment's broker WebSocket as the yamux server, answers each offer,
echoes the control channel and answers proxy channels by dialling TCP itself.
Prints "ready" once connected to the broker.

Modes: "normal"; "error" answers every offer with an error message; "mute"
never answers a proxy channel; "silent" never answers an offer. In every
mode a proxy channel to the host "hangup" closes the whole peer connection."""

import argparse
import asyncio
import json
import os
import sys

import aiohttp
from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "fakedeploy"))
from broker import JSONSplitter  # noqa: E402
from yamux import Session  # noqa: E402


def message(**kw):
    m = {"offer": None, "servers": None, "turn_proxy_url": "", "ports": None,
         "error": "", "answer": None, "candidate": ""}
    m.update(kw)
    return json.dumps(m).encode()


def answer(code="", err="", net="", op=""):
    return json.dumps({"Code": code, "Err": err, "Net": net, "Op": op})


async def proxy(ch, mode, pc):
    if ch.protocol.startswith("tcp:hangup:"):
        await pc.close()
        return
    if mode == "mute":
        return
    proto = ch.protocol
    network, _, addr = proto.partition(":")
    host, _, port = addr.rpartition(":")
    try:
        reader, writer = await asyncio.open_connection(host.strip("[]"), int(port))
    except OSError as e:
        ch.send(answer("dial_error", f"dial {network} {addr}: {e.strerror or e}", network, "dial"))
        ch.close()
        return
    ch.send(answer())

    @ch.on("message")
    def on_message(m):
        writer.write(m if isinstance(m, bytes) else m.encode())

    @ch.on("close")
    def on_close():
        writer.close()

    while True:
        data = await reader.read(32768)
        if not data:
            break
        ch.send(data)
    ch.close()


async def session(stream, mode, pcs):
    pc = None
    held = []
    split = JSONSplitter()
    while True:
        data = await stream.read()
        if not data:
            break
        for raw in split.feed(data):
            msg = json.loads(raw)
            if msg.get("candidate"):
                if pc is None or pc.remoteDescription is None:
                    held.append(msg["candidate"])
                else:
                    await add_candidate(pc, msg["candidate"])
                continue
            if not msg.get("offer"):
                continue
            if mode == "silent":
                continue
            if mode == "error":
                await stream.write(message(error="no agent for you"))
                await stream.close()
                return
            if msg.get("servers") is None:
                await stream.write(message(error="ICEServers must be provided"))
                await stream.close()
                return
            pc = RTCPeerConnection()
            pcs.append(pc)

            @pc.on("datachannel")
            def on_channel(ch):
                if ch.protocol == "control":
                    @ch.on("message")
                    def echo(m):
                        ch.send(m)
                else:
                    asyncio.ensure_future(proxy(ch, mode, pc))

            o = msg["offer"]
            await pc.setRemoteDescription(RTCSessionDescription(o["sdp"], o["type"]))
            await pc.setLocalDescription(await pc.createAnswer())
            d = pc.localDescription
            await stream.write(message(answer={"type": d.type, "sdp": d.sdp}))
            for c in held:
                await add_candidate(pc, c)
            held = []
    await stream.close()


async def add_candidate(pc, text):
    if text.startswith("candidate:"):
        text = text[len("candidate:"):]
    c = candidate_from_sdp(text)
    c.sdpMid = "0"
    for line in pc.remoteDescription.sdp.splitlines():
        if line.startswith("a=mid:"):
            c.sdpMid = line[6:]
            break
    c.sdpMLineIndex = 0
    await pc.addIceCandidate(c)


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--url", required=True)
    ap.add_argument("--token", required=True)
    ap.add_argument("--mode", default="normal", choices=["normal", "error", "mute", "silent"])
    a = ap.parse_args()
    url = a.url.replace("http://", "ws://", 1) + "/api/private/tavrun/listen?service_token=" + a.token
    pcs = []
    async with aiohttp.ClientSession() as http:
        async with http.ws_connect(url, max_msg_size=0) as ws:
            async def send(data):
                await ws.send_bytes(data)

            ys = Session(send, is_server=True)

            async def accept():
                while True:
                    stream = await ys.accept_stream()
                    asyncio.ensure_future(session(stream, a.mode, pcs))

            acc = asyncio.ensure_future(accept())
            print("ready", flush=True)
            async for m in ws:
                if m.type == aiohttp.WSMsgType.BINARY:
                    await ys.feed(m.data)
            acc.cancel()
            ys.shutdown()
    for pc in pcs:
        await pc.close()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
