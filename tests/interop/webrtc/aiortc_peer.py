#!/usr/bin/python3
"""An independent WebRTC peer (aiortc) speaking the same line signalling and
running the same exchanges as webrtc_peer: "sdp <type> <hex sdp>" and
"cand <text>" lines over TCP; prints "state <name>" and finally "ok"."""

import argparse
import asyncio
import hashlib
import random
import struct
import sys

from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

CHUNK = 32 * 1024
HIGH = 1 << 20
LOW = 512 * 1024


def out(line):
    print(line, flush=True)


def fail(msg):
    print(f"aiortc_peer: {msg}", file=sys.stderr, flush=True)
    sys.exit(1)


def payload(n):
    # Any bytes will do: the receiver reports the digest of what it got.
    rnd = random.Random(7)
    return rnd.randbytes(n)


class Chan:
    """A data channel with a queue of received messages and a close event."""

    def __init__(self, ch):
        self.ch = ch
        self.q = asyncio.Queue()
        self.closed = asyncio.Event()
        self.opened = asyncio.Event()
        if ch.readyState == "open":
            self.opened.set()
        ch.on("open", self.opened.set)
        ch.on("message", self.q.put_nowait)
        ch.on("close", self.closed.set)

    async def read(self):
        get = asyncio.ensure_future(self.q.get())
        closed = asyncio.ensure_future(self.closed.wait())
        done, _ = await asyncio.wait({get, closed}, return_when=asyncio.FIRST_COMPLETED)
        if get in done:
            closed.cancel()
            return get.result()
        get.cancel()
        if not self.q.empty():
            return self.q.get_nowait()
        return None

    async def send_flow(self, data):
        low = asyncio.Event()
        self.ch.bufferedAmountLowThreshold = LOW
        self.ch.on("bufferedamountlow", low.set)
        for off in range(0, len(data), CHUNK):
            part = data[off:off + CHUNK]
            if self.ch.bufferedAmount + len(part) >= HIGH:
                low.clear()
                await low.wait()
            self.ch.send(part)


async def offerer_full(pc, chans, nbytes):
    control, proxy, unordered = chans
    await control.opened.wait()
    control.ch.send(b"a")
    if await control.read() != b"a":
        fail("control echo mismatch")
    out("control ok")
    await proxy.opened.wait()
    data = payload(nbytes)
    await proxy.send_flow(data)
    digest = await proxy.read()
    if isinstance(digest, bytes):
        digest = digest.decode()
    if digest != hashlib.sha256(data).hexdigest():
        fail(f"digest mismatch {digest}")
    out("bulk ok")
    await unordered.opened.wait()
    for i in range(200):
        unordered.ch.send(struct.pack("<I", i) + bytes([i & 255]) * 996)
    got = await unordered.read()
    if got not in ("200", b"200"):
        fail(f"unordered count {got!r}")
    out("unordered ok")
    proxy.ch.close()
    rep = await control.read()
    if rep not in ("proxy-closed", b"proxy-closed"):
        fail(f"close not seen: {rep!r}")
    out("close ok")


async def answerer_full(accepted, nbytes):
    control = await accepted("control")
    control.ch.send(await control.read())
    proxy = await accepted("tcp:127.0.0.1:22")
    if proxy.ch.label != "proxy" or not proxy.ch.ordered:
        fail("proxy channel settings")
    h = hashlib.sha256()
    n = 0
    while n < nbytes:
        m = await proxy.read()
        if m is None:
            fail("proxy closed early")
        h.update(m)
        n += len(m)
    proxy.ch.send(h.hexdigest())
    unordered = await accepted("udp:127.0.0.1:53")
    if unordered.ch.ordered:
        fail("unordered channel reports ordered")
    seen = set()
    for _ in range(200):
        m = await unordered.read()
        (idx,) = struct.unpack("<I", m[:4])
        if len(m) != 1000 or idx in seen or idx >= 200:
            fail("bad unordered message")
        seen.add(idx)
    unordered.ch.send("200")
    if await proxy.read() is not None:
        fail("unexpected message after close")
    control.ch.send("proxy-closed")
    # Give the offerer time to read the report; its close ends the wait early.
    try:
        await asyncio.wait_for(control.read(), 5)
    except asyncio.TimeoutError:
        pass


async def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--role", choices=["offer", "answer"], required=True)
    ap.add_argument("--listen")
    ap.add_argument("--connect")
    ap.add_argument("--bytes", type=int, default=64 << 20)
    a = ap.parse_args()

    if a.listen:
        host, port = a.listen.rsplit(":", 1)
        conn = asyncio.get_running_loop().create_future()

        async def on_conn(r, w):
            if not conn.done():
                conn.set_result((r, w))

        server = await asyncio.start_server(on_conn, host, int(port))
        reader, writer = await conn
        server.close()
    else:
        host, port = a.connect.rsplit(":", 1)
        for _ in range(300):
            try:
                reader, writer = await asyncio.open_connection(host, int(port))
                break
            except OSError:
                await asyncio.sleep(0.1)
        else:
            fail("cannot reach signalling")

    def send(kind, text):
        writer.write(f"{kind} {text}\n".encode())

    pc = RTCPeerConnection()
    connected = asyncio.Event()
    failed = asyncio.Event()

    @pc.on("connectionstatechange")
    def on_state():
        out(f"state {pc.connectionState}")
        if pc.connectionState == "connected":
            connected.set()
        if pc.connectionState in ("failed", "closed"):
            failed.set()

    by_proto = {}
    arrived = asyncio.Event()

    @pc.on("datachannel")
    def on_channel(ch):
        by_proto[ch.protocol] = Chan(ch)
        arrived.set()

    async def accepted(proto):
        while proto not in by_proto:
            arrived.clear()
            await arrived.wait()
        return by_proto[proto]

    chans = None
    if a.role == "offer":
        chans = (Chan(pc.createDataChannel("control", protocol="control")),
                 Chan(pc.createDataChannel("proxy", protocol="tcp:127.0.0.1:22")),
                 Chan(pc.createDataChannel("proxy", protocol="udp:127.0.0.1:53", ordered=False)))
        await pc.setLocalDescription(await pc.createOffer())
        send("sdp", "offer " + pc.localDescription.sdp.encode().hex())

    async def signalling():
        while True:
            line = await reader.readline()
            if not line:
                return
            kind, _, rest = line.decode().rstrip("\n").partition(" ")
            if kind == "sdp":
                typ, _, hexsdp = rest.partition(" ")
                await pc.setRemoteDescription(RTCSessionDescription(bytes.fromhex(hexsdp).decode(), typ))
                if typ == "offer":
                    await pc.setLocalDescription(await pc.createAnswer())
                    send("sdp", "answer " + pc.localDescription.sdp.encode().hex())
            elif kind == "cand":
                text = rest[len("candidate:"):] if rest.startswith("candidate:") else rest
                c = candidate_from_sdp(text)
                c.sdpMid = pc.remoteDescription.sdp and _data_mid(pc.remoteDescription.sdp)
                c.sdpMLineIndex = 0
                await pc.addIceCandidate(c)

    sig = asyncio.ensure_future(signalling())
    done, _ = await asyncio.wait({asyncio.ensure_future(connected.wait()),
                                  asyncio.ensure_future(failed.wait())},
                                 timeout=60, return_when=asyncio.FIRST_COMPLETED)
    if not connected.is_set():
        fail(f"not connected: {pc.connectionState}")
    if a.role == "offer":
        await offerer_full(pc, chans, a.bytes)
    else:
        await answerer_full(accepted, a.bytes)
    sig.cancel()
    await pc.close()
    writer.close()
    out("ok")


def _data_mid(sdp):
    mid = "0"
    for line in sdp.splitlines():
        if line.startswith("a=mid:"):
            mid = line[6:]
            break
    return mid


if __name__ == "__main__":
    try:
        asyncio.run(asyncio.wait_for(main(), 120))
    except asyncio.TimeoutError:
        fail("timed out")
