#!/usr/bin/python3
"""Side by side, in one run: our tunnel and agent, each of them against the
pion peer, the pion pair, and plain TCP over the same link. The workspace side
(agent, a sink/source/echo service, the fake deployment, coturn) runs in
namespace a, the client side (dialer and client) in b. Needs root.

    bench/p2p/run.sh [build dir] [--mib 64] [--echoes 500] [--scenarios direct,turn-proxy,delay20]
                     [--pairs ours/ours,pion/pion] [--alt-build <other build dir>]

Scenarios: direct (one veth pair), turn-proxy (both peers relay through the
deployment's TURN proxy WebSocket to coturn), delay20 (a forwarding namespace
between a and b whose delay line holds every packet 10 ms each way).
--alt-build adds "alt", the jovix of another build (an earlier tree, say), as
a dialer and agent kind: alt/alt runs beside ours/ours unless --pairs says
otherwise. Per pair: connect time (dialer start to the first echoed byte), the median
1-byte round trip, and MB/s of N MiB each of echo (both ways at once; the
figure is one way's payload over the time), sink and source.
"""

import argparse
import ctypes
import fcntl
import json
import os
import signal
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
import netns  # noqa: E402
from netns import NetnsPair  # noqa: E402
from coturn import Coturn  # noqa: E402
import control  # noqa: E402
from sockets import TCPServer, free_port, listening  # noqa: E402

AGENT_TOKEN = "sample-agent-token-dev"
WORKSPACE_DEV = "60a1b2c3d4e5f60718293a01"
MARKER = "~proxyturnmarker~"
CLONE_NEWNET = 0x40000000
MIB = 1 << 20
STALL = 20.0
PAIRS = [("ours", "ours"), ("ours", "pion"), ("pion", "ours"), ("pion", "pion"), ("tcp", "tcp")]


def recv_exact(c, n):
    buf = bytearray(n)
    view = memoryview(buf)
    got = 0
    while got < n:
        k = c.recv_into(view[got:], min(n - got, MIB))
        if k == 0:
            raise ConnectionError(f"stream ended after {got} of {n} bytes")
        got += k
    return bytes(buf)


def drain(c, n):
    buf = bytearray(MIB)
    left = n
    while left:
        k = c.recv_into(buf, min(left, MIB))
        if k == 0:
            raise ConnectionError(f"stream ended after {n - left} of {n} bytes")
        left -= k


# Workspace service (namespace a) --------------------------------------------------

def serve_one(c):
    """'S'+len: read len bytes, answer 'K'. 'O'+len: write len bytes. 'E': echo.
    The service never closes first (a close right after writing loses data on
    some peers; that is a test's business, not this benchmark's)."""
    with c:
        c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        try:
            mode = recv_exact(c, 1)
            if mode == b"S":
                drain(c, struct.unpack(">Q", recv_exact(c, 8))[0])
                c.sendall(b"K")
            elif mode == b"O":
                left = struct.unpack(">Q", recv_exact(c, 8))[0]
                block = os.urandom(MIB)
                while left:
                    c.sendall(block[:min(left, MIB)])
                    left -= min(left, MIB)
            elif mode == b"E":
                buf = bytearray(MIB)
                while True:
                    k = c.recv_into(buf)
                    if k == 0:
                        return
                    c.sendall(memoryview(buf)[:k])
                return
            while c.recv(65536):
                pass
        except OSError:
            return


def serve(host):
    srv = TCPServer(serve_one, host)
    print(srv.port, flush=True)
    threading.Event().wait()


# Client (namespace b) --------------------------------------------------------------

def connect(addr):
    c = socket.create_connection(addr, timeout=STALL)
    c.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return c


def timed(fn):
    """MB/s of fn() moving its returned byte count, or "stalled" (nothing
    moved for STALL seconds) or "cut short" (the stream ended early)."""
    t0 = time.perf_counter()
    try:
        n = fn()
    except socket.timeout:
        return "stalled"
    except (OSError, ConnectionError) as e:
        print(f"  cut short: {e!r}", file=sys.stderr)
        return "cut short"
    return n / (time.perf_counter() - t0) / 1e6


def client(cfg):
    out = {}
    dialer = None
    t0 = time.perf_counter()
    if cfg["dialer"]:
        log = open(cfg["log"], "wb")
        dialer = subprocess.Popen(cfg["dialer"], env=cfg["env"], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=log)
        addr = ("127.0.0.1", cfg["local"])
        deadline = time.monotonic() + 60
        while not listening(cfg["local"]):
            if dialer.poll() is not None or time.monotonic() > deadline:
                print(json.dumps({"error": "the dialer never listened"}))
                return
            time.sleep(0.001)
    else:
        addr = tuple(cfg["service"])
    total = cfg["mib"] * MIB
    try:
        c = connect(addr)
        c.sendall(b"Ex")
        recv_exact(c, 1)
        out["connect_ms"] = (time.perf_counter() - t0) * 1000
        rtts = []
        for _ in range(cfg["echoes"]):
            t = time.perf_counter()
            c.sendall(b"x")
            recv_exact(c, 1)
            rtts.append(time.perf_counter() - t)
        out["rtt_ms"] = statistics.median(rtts) * 1000
        c.close()
        block = os.urandom(MIB)

        def sink():
            with connect(addr) as s:
                s.sendall(b"S" + struct.pack(">Q", total))
                for _ in range(cfg["mib"]):
                    s.sendall(block)
                if recv_exact(s, 1) != b"K":
                    raise ConnectionError("no confirmation")
            return total

        def source():
            with connect(addr) as s:
                s.sendall(b"O" + struct.pack(">Q", total))
                drain(s, total)
            return total

        def echo():
            with connect(addr) as s:
                s.sendall(b"E")
                failed = []

                def send():
                    try:
                        for _ in range(cfg["mib"]):
                            s.sendall(block)
                    except OSError as e:
                        failed.append(e)

                t = threading.Thread(target=send, daemon=True)
                t.start()
                drain(s, total)
                t.join()
                if failed:
                    raise failed[0]
            return total

        # echo last: a peer that deadlocks under it cannot spoil the others
        for name, fn in (("sink", sink), ("source", source), ("echo", echo)):
            out[name] = timed(fn)
    except (OSError, ConnectionError) as e:
        out["error"] = repr(e)
    finally:
        if dialer:
            dialer.kill()
            dialer.wait()
    print(json.dumps(out), flush=True)


# Topologies --------------------------------------------------------------------------

def wait_links_running(timeout=5.0):
    """Waits until every link of this namespace but lo is running. A new veth
    turns running about 1 s after it is up, and the WebRTC library we use leaves
    links that are not running out of gathering until its next network poll."""
    siocgifflags, iff_running = 0x8913, 0x40
    deadline = time.monotonic() + timeout
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        while True:
            waiting = []
            for _, name in socket.if_nameindex():
                req = struct.pack("16sH", name.encode(), 0)
                flags = struct.unpack("16sH", fcntl.ioctl(s, siocgifflags, req)[:18])[1]
                if name != "lo" and not flags & iff_running:
                    waiting.append(name)
            if not waiting:
                return
            if time.monotonic() > deadline:
                sys.exit(f"links not running after {timeout} s: {waiting}")
            time.sleep(0.01)


class Routed(NetnsPair):
    """a and b joined through a forwarding namespace r whose delay line holds
    every forwarded packet for delay_ms (so the round trip gains twice that)."""

    def __init__(self, delay_line, delay_ms):
        super().__init__()
        self.ns["r"] = self.ns["a"][:-1] + "r"
        self.ip_a, self.ip_b = "10.77.1.1", "10.77.2.1"
        self.delay_line, self.delay_ms = delay_line, delay_ms

    def start(self):
        sh = netns._sh
        self._prev_term = signal.getsignal(signal.SIGTERM)
        signal.signal(signal.SIGTERM, self._on_term)
        netns.remove_orphans()
        try:
            for side in ("a", "b", "r"):
                sh(netns.IP, "netns", "add", self.ns[side])
            self._up = True
            for side, net in (("a", "10.77.1"), ("b", "10.77.2")):
                dev, peer = f"{self.dev[side]}", f"{self.dev[side][:-1]}r{side}"
                sh(netns.IP, "link", "add", dev, "netns", self.ns[side], "type", "veth",
                   "peer", "name", peer, "netns", self.ns["r"])
                sh(netns.IP, "-n", self.ns[side], "addr", "add", f"{net}.1/24", "dev", dev)
                sh(netns.IP, "-n", self.ns["r"], "addr", "add", f"{net}.2/24", "dev", peer)
                for ns, d in ((self.ns[side], dev), (self.ns["r"], peer)):
                    sh(netns.IP, "-n", ns, "link", "set", d, "up")
                    sh(netns.IP, "-n", ns, "link", "set", "lo", "up")
                sh(netns.IP, "-n", self.ns[side], "route", "add", "default", "via", f"{net}.2")
            self.run("r", ["sysctl", "-qw", "net.ipv4.ip_forward=1"], check=True)
            self.run("r", ["iptables", "-A", "FORWARD", "-j", "NFQUEUE", "--queue-num", "0"], check=True)
            line = self.popen("r", [self.delay_line, str(self.delay_ms), "0"], stdout=subprocess.PIPE)
            if line.stdout.readline().strip() != b"ready":
                raise RuntimeError("the delay line did not start")
        except Exception:
            self.close()
            raise
        return self

    def close(self):
        super().close()
        netns._remove_ns(self.ns["r"])


# Orchestration -----------------------------------------------------------------------

def udp_drops(net):
    """Datagrams the kernel dropped for full socket buffers, in a and in b."""
    def count(text):
        rows = [line.split() for line in text.splitlines() if line.startswith("Udp:")]
        return int(dict(zip(rows[0], rows[1]))["RcvbufErrors"])
    with open("/proc/net/snmp") as f:
        a = count(f.read())
    b = count(net.run("b", ["cat", "/proc/net/snmp"], stdout=subprocess.PIPE, text=True).stdout)
    return a + b


def run_scenario(args, scenario, binaries, home):
    jovix, pion, delay_line, alt = binaries
    net = Routed(delay_line, 10) if scenario == "delay20" else NetnsPair()
    libc = ctypes.CDLL(None, use_errno=True)
    own = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
    results = {}
    turn = None
    with net:
        fd = os.open(f"/var/run/netns/{net.ns['a']}", os.O_RDONLY | os.O_CLOEXEC)
        if libc.setns(fd, CLONE_NEWNET) != 0:
            sys.exit(os.strerror(ctypes.get_errno()))
        os.close(fd)
        wait_links_running()
        for side in net.ns:
            if side != "a":
                net.run(side, [sys.executable, os.path.abspath(__file__), "--links"], check=True)
        state = control.load_sample_state()
        state["ice_servers"] = []
        if scenario == "turn-proxy":
            turn = Coturn(users={MARKER: MARKER}, tls=False, listen_ip=net.ip_a).start()
            state["turn"] = {"address": f"{net.ip_a}:{turn.port}"}
            state["ice_servers"] = [{"urls": ["turn:127.0.0.1:3478?transport=tcp"], "username": MARKER,
                                     "credential": MARKER}]
        fake = control.FakeDeployment.start(state, host=net.ip_a, workdir=os.path.join(home, f"fake-{scenario}"))
        service = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--serve", "0.0.0.0"],
                                   stdout=subprocess.PIPE)
        service_port = int(service.stdout.readline())
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"))
        try:
            for dialer_kind, agent_kind in args.pairs:
                name = f"{dialer_kind}/{agent_kind}"
                runs = sum(1 for k in results if k.split(" ")[0] == name)
                if runs:
                    name += f" #{runs + 1}"  # a pair asked for again
                print(f"{scenario}: {name} ...", file=sys.stderr, flush=True)
                agent = None
                agent_log = open(os.path.join(home, f"agent-{scenario}-{dialer_kind}-{agent_kind}.log"), "wb")
                if agent_kind in ("ours", "alt"):
                    program = jovix if agent_kind == "ours" else alt
                    agent = subprocess.Popen([program, "agent", "start", "--jovix-url", fake.url],
                                             env=dict(env, JOVIX_AGENT_TOKEN=AGENT_TOKEN), cwd=home,
                                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=agent_log)
                elif agent_kind == "pion":
                    agent = subprocess.Popen([pion, "agent", "--url", fake.url, "--token", AGENT_TOKEN],
                                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=agent_log)
                if agent:
                    fake.wait_agent(WORKSPACE_DEV, timeout=20)
                local = free_port()
                dialer = None
                if dialer_kind in ("ours", "alt"):
                    program = jovix if dialer_kind == "ours" else alt
                    dialer = [program, "tunnel", "dev", str(service_port), str(local)]
                elif dialer_kind == "pion":
                    dialer = [pion, "tunnel", "--url", fake.url, "--token", fake.token, "--workspace",
                              WORKSPACE_DEV, str(service_port), str(local)]
                cfg = {"dialer": dialer, "local": local, "service": [net.ip_a, service_port],
                       "mib": args.mib, "echoes": args.echoes,
                       "env": dict(env, JOVIX_URL=fake.url, JOVIX_TOKEN=fake.token),
                       "log": os.path.join(home, f"dialer-{scenario}-{dialer_kind}-{agent_kind}.log")}
                drops = udp_drops(net)
                r = net.run("b", [sys.executable, os.path.abspath(__file__), "--client", json.dumps(cfg)],
                            stdout=subprocess.PIPE, cwd=home, timeout=600)
                lines = r.stdout.decode().strip().splitlines()
                results[name] = json.loads(lines[-1]) if lines else {"error": f"client exit {r.returncode}"}
                results[name]["udp_drops"] = udp_drops(net) - drops
                if agent:
                    agent.kill()
                    agent.wait()
                    deadline = time.monotonic() + 10
                    while fake.agents().get(WORKSPACE_DEV) and time.monotonic() < deadline:
                        time.sleep(0.02)
        finally:
            service.kill()
            service.wait()
            fake.stop()
            if turn:
                turn.stop()
            libc.setns(own, CLONE_NEWNET)
            os.close(own)
    return results


def fmt(value, ref, unit_fmt):
    if not isinstance(value, float):
        return str(value)
    text = unit_fmt.format(value)
    if isinstance(ref, float):
        text += f" ({value / ref:.2f}x)"
    return text


def report(scenario, results):
    ref = results.get("pion/pion", {})
    print(f"\n{scenario} (ratios to the pion pair)")
    head = f"{'dialer/agent':<12} {'connect ms':>16} {'rtt ms':>14} {'echo MB/s':>16} {'sink MB/s':>16} {'source MB/s':>16} {'udp drops':>9}"
    print(head)
    for name, r in results.items():
        if "error" in r and "connect_ms" not in r:
            print(f"{name:<12} failed: {r['error']}")
            continue
        row = [fmt(r.get("connect_ms"), ref.get("connect_ms"), "{:.0f}"),
               fmt(r.get("rtt_ms"), ref.get("rtt_ms"), "{:.2f}")]
        row += [fmt(r.get(k), ref.get(k), "{:.1f}") for k in ("echo", "sink", "source")]
        print(f"{name:<12} {row[0]:>16} {row[1]:>14} {row[2]:>16} {row[3]:>16} {row[4]:>16} {r.get('udp_drops', 0):>9}")
    tcp = results.get("tcp/tcp", {})
    if scenario == "delay20" and tcp.get("rtt_ms"):
        bound = MIB / (tcp["rtt_ms"] / 1000) / 1e6
        print(f"1 MiB per round trip ({tcp['rtt_ms']:.1f} ms): {bound:.1f} MB/s; sink/source as a share of it:")
        for name, r in results.items():
            if name != "tcp/tcp" and isinstance(r.get("sink"), float) and isinstance(r.get("source"), float):
                print(f"  {name:<12} sink {r['sink'] / bound:.0%}, source {r['source'] / bound:.0%}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--mib", type=int, default=64)
    ap.add_argument("--echoes", type=int, default=500)
    ap.add_argument("--scenarios", default="direct,turn-proxy,delay20")
    ap.add_argument("--pairs", help="dialer/agent pairs, comma-separated; kinds ours, alt, pion, tcp")
    ap.add_argument("--alt-build", help="another build whose jovix is the kind alt")
    ap.add_argument("--client", help=argparse.SUPPRESS)
    ap.add_argument("--serve", help=argparse.SUPPRESS)
    ap.add_argument("--links", action="store_true", help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.links:
        return wait_links_running()
    if args.serve:
        return serve(args.serve)
    if args.client:
        return client(json.loads(args.client))
    build = os.path.abspath(args.build)
    alt = None
    if args.alt_build:
        alt = os.path.join(os.path.abspath(args.alt_build), "cmd", "jovix", "jovix")
    binaries = (os.path.join(build, "cmd", "jovix", "jovix"), os.path.join(build, "tests", "interop", "pion", "pionpeer"),
                os.path.join(build, "bench", "p2p", "delay_line"), alt)
    pairs = list(PAIRS)
    if alt:
        pairs.insert(1, ("alt", "alt"))
    if args.pairs:
        pairs = [tuple(p.split("/")) for p in args.pairs.split(",")]
    kinds = {"ours", "pion", "tcp"} | ({"alt"} if alt else set())
    for p in pairs:
        if len(p) != 2 or not set(p) <= kinds or ("tcp" in p and p != ("tcp", "tcp")):
            sys.exit(f"unknown pair {'/'.join(p)}")
    args.pairs = pairs
    for b in filter(None, binaries):
        if not os.access(b, os.X_OK):
            sys.exit(f"{b} not found: build the jovix, pion_peer and delay_line targets first")
    home = tempfile.mkdtemp(prefix="p2p-bench-")
    print(f"logs in {home}", file=sys.stderr)
    print("load average at start: " + " ".join(f"{x:.1f}" for x in os.getloadavg()))
    for scenario in args.scenarios.split(","):
        report(scenario, run_scenario(args, scenario, binaries, home))


if __name__ == "__main__":
    main()
