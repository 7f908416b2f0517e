#!/usr/bin/python3
"""Runs inside a network namespace for test_agent_link.py: starts the fake
deployment, `jovix agent start` and TCP and UDP echo servers, then connects an
independent WebRTC client (aiortc) through the fake's broker to the agent and
prints one JSON object with what it saw."""

import argparse
import asyncio
import json
import os
import subprocess
import sys

import aiohttp
from aiortc import RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fakedeploy"))
from control import FakeDeployment  # noqa: E402

WORKSPACE = "60a1b2c3d4e5f60718293a01"
AGENT_TOKEN = "sample-agent-token-dev"


def message(**kw):
    m = {"offer": None, "servers": None, "turn_proxy_url": "", "ports": None,
         "error": "", "answer": None, "candidate": ""}
    m.update(kw)
    return json.dumps(m).encode()


class Chan:
    def __init__(self, ch):
        self.ch = ch
        self.q = asyncio.Queue()
        self.opened = asyncio.Event()
        self.closed = asyncio.Event()
        ch.on("open", self.opened.set)
        ch.on("message", self.q.put_nowait)
        ch.on("close", self.closed.set)

    async def read(self, timeout=10):
        return await asyncio.wait_for(self.q.get(), timeout)


async def echo_servers():
    async def tcp_echo(reader, writer):
        while data := await reader.read(65536):
            writer.write(data)
            await writer.drain()
        writer.close()

    tcp = await asyncio.start_server(tcp_echo, "127.0.0.1", 0)

    class UDPEcho(asyncio.DatagramProtocol):
        def connection_made(self, transport):
            self.t = transport

        def datagram_received(self, data, addr):
            self.t.sendto(data, addr)

    udp, _ = await asyncio.get_running_loop().create_datagram_endpoint(UDPEcho, local_addr=("127.0.0.1", 0))
    return tcp, udp


async def scenario(fake_url, session_token, tcp_port, udp_port):
    out = {}
    pc = RTCPeerConnection()
    states = []
    pc.on("connectionstatechange", lambda: states.append(pc.connectionState))
    control = Chan(pc.createDataChannel("control", protocol="control"))
    await pc.setLocalDescription(await pc.createOffer())
    url = f"{fake_url}/api/private/tavrun/{WORKSPACE}/connect?session_token={session_token}"
    ports = [{"network": "tcp", "address": "127.0.0.1", "port": tcp_port},
             {"network": "udp", "address": "", "port": 0}]
    async with aiohttp.ClientSession() as http:
        ws = await http.ws_connect(url)
        await ws.send_bytes(message(offer={"type": "offer", "sdp": pc.localDescription.sdp}, servers=[], ports=ports))
        pending, answered, kinds = [], False, []
        while pc.connectionState != "connected":
            msg = await asyncio.wait_for(ws.receive(), 20)
            if msg.type != aiohttp.WSMsgType.BINARY:
                raise RuntimeError(f"broker ended: {msg}")
            m = json.loads(msg.data)
            out.setdefault("keys", list(m))
            if m["candidate"]:
                kinds.append("candidate" if answered else "candidate-before-answer")
                c = candidate_from_sdp(m["candidate"].split(":", 1)[1])
                c.sdpMid, c.sdpMLineIndex = "0", 0
                if answered:
                    await pc.addIceCandidate(c)
                else:
                    pending.append(c)
            elif m["answer"]:
                kinds.append("answer")
                await pc.setRemoteDescription(RTCSessionDescription(**m["answer"]))
                answered = True
                for c in pending:
                    await pc.addIceCandidate(c)
            elif m["error"]:
                raise RuntimeError("agent error: " + m["error"])
            if answered and pc.connectionState != "connected":
                for _ in range(200):
                    if pc.connectionState == "connected":
                        break
                    await asyncio.sleep(0.05)
        out["signalling"] = kinds
        await ws.close()

    await asyncio.wait_for(control.opened.wait(), 10)
    control.ch.send(b"ab")
    out["echo"] = [(await control.read()).decode(), (await control.read()).decode()]

    async def proxy(protocol, ordered=True, payloads=()):
        ch = Chan(pc.createDataChannel("proxy", protocol=protocol, ordered=ordered))
        await asyncio.wait_for(ch.opened.wait(), 10)
        res = {"ordered": ch.ch.ordered, "answer": json.loads(await ch.read())}
        got = []
        if not res["answer"]["Err"]:
            for p in payloads:
                ch.ch.send(p)
                data = b""
                while len(data) < len(p):
                    data += await ch.read()
                got.append(data.decode())
        else:
            await asyncio.wait_for(ch.closed.wait(), 10)
            res["closed"] = True
        res["got"] = got
        return res

    out["tcp"] = await proxy(f"tcp:localhost:{tcp_port}", payloads=[b"hello", b"x" * 40000])
    out["udp"] = await proxy(f"udp:127.0.0.1:{udp_port}", ordered=False, payloads=[b"one", b"two"])
    out["refused"] = await proxy("tcp:127.0.0.1:1")
    out["bad"] = await proxy("tcp:nohostport")
    await pc.close()
    out["states"] = states
    return out


async def main_async(args):
    tcp, udp = await echo_servers()
    tcp_port = tcp.sockets[0].getsockname()[1]
    udp_port = udp.get_extra_info("sockname")[1]
    fake = FakeDeployment.start(None, workdir=args.workdir)
    agent_log = open(os.path.join(args.workdir, "agent.log"), "wb")
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": args.workdir, "JOVIX_AGENT_TOKEN": AGENT_TOKEN}
    agent = subprocess.Popen([args.jovix, "agent", "start", "--jovix-url", fake.url], env=env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=agent_log)
    result = {}
    try:
        await asyncio.get_running_loop().run_in_executor(None, fake.wait_agent, WORKSPACE, 20.0)
        result = await asyncio.wait_for(scenario(fake.url, fake.token, tcp_port, udp_port), 90)
    except Exception as e:  # reported to the test with the agent's log
        result["failure"] = repr(e)
    finally:
        agent.terminate()
        result["agent_status"] = agent.wait(timeout=20)
        agent_log.close()
        fake.stop()
        tcp.close()
        udp.close()
    with open(os.path.join(args.workdir, "agent.log"), errors="replace") as f:
        result["agent_log"] = f.read()
    print(json.dumps(result))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--jovix", required=True)
    ap.add_argument("--workdir", required=True)
    asyncio.run(main_async(ap.parse_args()))


if __name__ == "__main__":
    main()
