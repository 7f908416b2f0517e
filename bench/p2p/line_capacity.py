#!/usr/bin/python3
"""What the delay line itself carries: 1200-byte UDP datagrams (the size of a
WebRTC data packet) sent from namespace b to a through the forwarding
namespace, at a paced rate each step, counted at the receiver. Needs root.

    bench/p2p/line_capacity.py [build dir] [--delay-ms 10] [--seconds 3]
"""

import argparse
import json
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from p2p_bench import Routed  # noqa: E402

SIZE = 1200
PORT = 9999
SO_RCVBUFFORCE = 33
RATES = [20_000, 40_000, 60_000, 80_000, 120_000, 200_000]  # datagrams per second


def receive():
    """Counts datagrams until none came for 3 s; prints the count and span."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.setsockopt(socket.SOL_SOCKET, SO_RCVBUFFORCE, 64 << 20)
    s.bind(("0.0.0.0", PORT))
    s.settimeout(3)
    print("ready", flush=True)
    n, first, last = 0, None, None
    try:
        while True:
            s.recv(2048)
            last = time.perf_counter()
            first = first or last
            n += 1
    except socket.timeout:
        pass
    print(json.dumps({"n": n, "secs": (last - first) if first else 0.0}), flush=True)


def send(host, rate, secs):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    data = b"x" * SIZE
    n, t0 = 0, time.perf_counter()
    while (now := time.perf_counter()) < t0 + secs:
        while n < int((now - t0) * rate):
            s.sendto(data, (host, PORT))
            n += 1
    print(json.dumps({"sent": n}), flush=True)


def main():
    ap = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    ap.add_argument("build", nargs="?", default=os.path.join(here, "..", "..", "build"))
    ap.add_argument("--delay-ms", type=float, default=10, help="held each way")
    ap.add_argument("--seconds", type=float, default=3)
    ap.add_argument("--receive", action="store_true", help=argparse.SUPPRESS)
    ap.add_argument("--send", nargs=2, help=argparse.SUPPRESS)
    args = ap.parse_args()
    if args.receive:
        return receive()
    if args.send:
        return send(args.send[0], float(args.send[1]), args.seconds)
    line = os.path.join(os.path.abspath(args.build), "bench", "p2p", "delay_line")
    me = os.path.abspath(__file__)
    with Routed(line, args.delay_ms) as net:
        print(f"{'offered':>20} {'sent':>8} {'received':>8} {'lost':>6} {'MB/s through':>13}")
        for rate in RATES:
            r = net.popen("a", [sys.executable, me, "--receive"], stdout=subprocess.PIPE)
            r.stdout.readline()
            argv = [sys.executable, me, "--seconds", str(args.seconds), "--send", net.ip_a, str(rate)]
            out = net.run("b", argv, stdout=subprocess.PIPE, check=True)
            got = json.loads(r.stdout.readline())
            r.wait()
            sent = json.loads(out.stdout)["sent"]
            mbs = got["n"] * SIZE / 1e6 / got["secs"] if got["secs"] else 0.0
            offered = f"{rate}/s ({rate * SIZE / 1e6:.0f} MB/s)"
            lost = sent - got["n"]
            print(f"{offered:>20} {sent:>8} {got['n']:>8} {lost:>6} {mbs:>13.1f}", flush=True)


if __name__ == "__main__":
    main()
