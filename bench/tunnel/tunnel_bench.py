#!/usr/bin/python3
"""Throughput and latency of the whole tunnel path: a TCP client in namespace b
talks to `jovix tunnel dev <port> <localport>` there, which reaches
`jovix agent start` in namespace a over WebRTC (signalled through the fake
deployment's broker), which dials a sink/echo server in a. Needs root.

    bench/tunnel/run.sh [build dir] [--mib 256] [--echoes 2000]

Prints the MB/s of one bulk transfer (client to workspace) and the round-trip
times of 1-byte echoes.
"""

import argparse
import ctypes
import os
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "tools"))
sys.path.insert(0, os.path.join(REPO, "tests", "fakedeploy"))
from netns import NetnsPair  # noqa: E402
import control  # noqa: E402
from sockets import free_port  # noqa: E402

AGENT_TOKEN = "sample-agent-token-dev"
WORKSPACE_DEV = "60a1b2c3d4e5f60718293a01"
CLONE_NEWNET = 0x40000000
CHUNK = 1 << 20


def recv_exact(c, n):
    buf = bytearray()
    while len(buf) < n:
        got = c.recv(n - len(buf))
        if not got:
            raise ConnectionError("stream ended early")
        buf += got
    return bytes(buf)


# Workspace side ---------------------------------------------------------------

def serve_one(c):
    """'S' + 8-byte length: read that many bytes, answer 'K'. 'E': echo."""
    with c:
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            mode = recv_exact(c, 1)
        except ConnectionError:
            return  # a connection that sent nothing
        if mode == b"S":
            left = struct.unpack(">Q", recv_exact(c, 8))[0]
            while left:
                got = c.recv(min(left, CHUNK))
                if not got:
                    return
                left -= len(got)
            c.sendall(b"K")
        elif mode == b"E":
            while True:
                got = c.recv(65536)
                if not got:
                    return
                c.sendall(got)


def start_server():
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen()

    def loop():
        while True:
            try:
                c, _ = srv.accept()
            except OSError:
                return
            threading.Thread(target=serve_one, args=(c,), daemon=True).start()

    threading.Thread(target=loop, daemon=True).start()
    return srv


# Client side (runs in namespace b) ----------------------------------------------

def connect(port, timeout):
    deadline = time.monotonic() + timeout
    while True:
        try:
            c = socket.create_connection(("127.0.0.1", port), timeout=30)
            c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            return c
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def client(port, mib, echoes):
    # The first connection also waits for the tunnel to listen and connect.
    c = connect(port, 60)
    c.sendall(b"E" + b"x")
    recv_exact(c, 1)
    rtts = []
    for _ in range(echoes):
        t0 = time.perf_counter()
        c.sendall(b"x")
        recv_exact(c, 1)
        rtts.append(time.perf_counter() - t0)
    c.close()

    total = mib * CHUNK
    block = os.urandom(CHUNK)
    c = connect(port, 10)
    c.settimeout(600)
    t0 = time.perf_counter()
    c.sendall(b"S" + struct.pack(">Q", total))
    for _ in range(mib):
        c.sendall(block)
    if recv_exact(c, 1) != b"K":
        raise RuntimeError("sink did not confirm")
    secs = time.perf_counter() - t0
    c.close()

    rtts.sort()
    ms = [r * 1000 for r in rtts]
    print(f"bulk: {mib} MiB client->workspace in {secs:.2f} s = {total / secs / 1e6:.1f} MB/s")
    print(f"echo: {echoes} x 1 byte round trip: median {statistics.median(ms):.3f} ms, "
          f"mean {statistics.fmean(ms):.3f} ms, p99 {ms[int(len(ms) * 0.99) - 1]:.3f} ms, "
          f"min {ms[0]:.3f} ms, max {ms[-1]:.3f} ms")


# Orchestration --------------------------------------------------------------------

def run(args):
    binary = os.path.abspath(os.path.join(args.build, "cmd", "jovix", "jovix"))
    if not os.path.exists(binary):
        sys.exit(f"{binary} not found: build the jovix target first")
    home = tempfile.mkdtemp(prefix="tunnel-bench-")
    env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
    libc = ctypes.CDLL(None, use_errno=True)
    own = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
    procs = []
    with NetnsPair() as net:
        fd = os.open(f"/var/run/netns/{net.ns['a']}", os.O_RDONLY | os.O_CLOEXEC)
        if libc.setns(fd, CLONE_NEWNET) != 0:
            sys.exit(os.strerror(ctypes.get_errno()))
        os.close(fd)
        state = control.load_sample_state()
        state["ice_servers"] = []  # host candidates on the veth link
        fake = control.FakeDeployment.start(state, host=net.ip_a)
        try:
            srv = start_server()
            port = srv.getsockname()[1]
            agent_log = open(os.path.join(home, "agent.log"), "wb")
            procs.append(subprocess.Popen(
                [binary, "agent", "start", "--jovix-url", fake.url],
                env=dict(env, JOVIX_AGENT_TOKEN=AGENT_TOKEN), cwd=home, stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=agent_log))
            fake.wait_agent(WORKSPACE_DEV, timeout=20)
            local = free_port()
            tunnel_log = open(os.path.join(home, "tunnel.log"), "wb")
            procs.append(net.popen("b", [binary, "tunnel", "dev", str(port), str(local)],
                                   env=dict(env, JOVIX_URL=fake.url, JOVIX_TOKEN=fake.token), cwd=home,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=tunnel_log))
            r = net.run("b", [sys.executable, os.path.abspath(__file__), "--client", str(local),
                              "--mib", str(args.mib), "--echoes", str(args.echoes)])
            if r.returncode != 0:
                for name in ("agent.log", "tunnel.log"):
                    with open(os.path.join(home, name), "rb") as f:
                        sys.stderr.write(f"--- {name}\n{f.read().decode(errors='replace')}\n")
                sys.exit(r.returncode)
        finally:
            for p in procs:
                p.kill()
                p.wait()
            fake.stop()
            libc.setns(own, CLONE_NEWNET)
            os.close(own)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--mib", type=int, default=256)
    ap.add_argument("--echoes", type=int, default=2000)
    ap.add_argument("--client", type=int, help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.client:
        client(args.client, args.mib, args.echoes)
    else:
        run(args)


if __name__ == "__main__":
    main()
