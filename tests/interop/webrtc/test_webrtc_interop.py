"""Peers on platform/webrtc against each other and against aiortc, directly
and through coturn, in two network namespaces joined by a veth pair."""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))
from netns import NetnsPair  # noqa: E402

PEER = os.environ.get("JOVIX_WEBRTC_PEER", "")
AIORTC = ["/usr/bin/python3", os.path.join(HERE, "aiortc_peer.py")]
SIGNAL_PORT = 9000
TURN_PORT = 3478
MIB = 1 << 20


def ours():
    if not os.path.exists(PEER):
        pytest.skip("JOVIX_WEBRTC_PEER not built")
    return [PEER]


class Proc:
    """A peer process whose stdout lines are collected as they come."""

    def __init__(self, net, side, argv, stdin=None):
        self.p = net.popen(side, argv, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                           stdin=stdin, text=True)
        self.lines = queue.Queue()
        self.seen = []
        self.t = threading.Thread(target=self._pump, daemon=False)
        self.t.start()

    def _pump(self):
        for line in self.p.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def expect(self, want, timeout):
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError(f"no {want!r} within {timeout}s; saw {self.seen}")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            if line is None:
                raise AssertionError(f"ended before {want!r}; saw {self.seen}; stderr: {self.p.stderr.read()}")
            self.seen.append(line)
            if line == want:
                return

    def finish(self, timeout=60):
        try:
            rc = self.p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.p.kill()
            rc = self.p.wait()
        self.t.join()
        while True:
            line = self.lines.get()
            if line is None:
                break
            self.seen.append(line)
        err = self.p.stderr.read()
        return rc, self.seen, err


class Coturn:
    """coturn inside namespace a, on its veth address (the shared launcher
    binds loopback only, which the other namespace cannot reach)."""

    def __init__(self, net):
        self.net = net
        self.dir = tempfile.mkdtemp(prefix="jovix-webrtc-turn-")
        self.log = os.path.join(self.dir, "turn.log")
        conf = os.path.join(self.dir, "turnserver.conf")
        with open(conf, "w") as f:
            f.write("\n".join([
                f"listening-ip={net.ip_a}", f"relay-ip={net.ip_a}", f"listening-port={TURN_PORT}",
                "lt-cred-mech", "realm=jovix.test", "user=alice:secret", "fingerprint",
                "no-cli", "no-tls", "no-dtls", "no-multicast-peers", "simple-log",
                f"log-file={self.log}", f"pidfile={os.path.join(self.dir, 'turn.pid')}",
                f"userdb={os.path.join(self.dir, 'turndb')}", "no-stdout-log", ""]))
        self.p = net.popen("a", ["/usr/bin/turnserver", "-c", conf], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            r = net.run("a", ["/usr/bin/python3", "-c", PROBE, net.ip_a, str(TURN_PORT)])
            if r.returncode == 0:
                return
            time.sleep(0.1)
        raise RuntimeError("turnserver did not come up")

    def close(self):
        if self.p.poll() is None:
            self.p.terminate()
            try:
                self.p.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.p.kill()
                self.p.wait()
        shutil.rmtree(self.dir, ignore_errors=True)


PROBE = """
import os, socket, struct, sys
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.settimeout(0.3)
tid = os.urandom(12)
s.sendto(struct.pack("!HHI", 1, 0, 0x2112A442) + tid, (sys.argv[1], int(sys.argv[2])))
try:
    d, _ = s.recvfrom(2048); sys.exit(0 if d[8:20] == tid else 1)
except OSError:
    sys.exit(1)
"""


@pytest.fixture
def net():
    with NetnsPair() as n:
        yield n


@pytest.fixture
def turn(net):
    t = Coturn(net)
    yield t
    t.close()


def run_pair(net, answer_cmd, offer_cmd, answer_args=(), offer_args=(), timeout=90):
    listen = f"{net.ip_a}:{SIGNAL_PORT}"
    ans = Proc(net, "a", [*answer_cmd, "--role", "answer", "--listen", listen, *answer_args])
    off = Proc(net, "b", [*offer_cmd, "--role", "offer", "--connect", listen, *offer_args])
    off_rc, off_out, off_err = off.finish(timeout)
    ans_rc, ans_out, ans_err = ans.finish(20)
    both = f"offerer {off_rc} {off_out} {off_err!r}; answerer {ans_rc} {ans_out} {ans_err!r}"
    assert off_rc == 0 and ans_rc == 0, both
    return ans_out, off_out


def check_full(out):
    for step in ("control ok", "bulk ok", "unordered ok", "close ok", "ok"):
        assert step in out, out


def selected(out):
    return [l.split()[1] for l in out if l.startswith("selected ")]


@pytest.mark.parametrize("offer_side", ["a", "b"])
def test_ours_with_ours_direct(net, offer_side):
    args = ["--bytes", str(64 * MIB)]
    if offer_side == "a":
        # roles swapped across the namespaces: the listener offers
        listen = f"{net.ip_a}:{SIGNAL_PORT}"
        off = Proc(net, "a", [*ours(), "--role", "offer", "--listen", listen, *args])
        ans = Proc(net, "b", [*ours(), "--role", "answer", "--connect", listen, *args])
        off_rc, off_out, off_err = off.finish(90)
        ans_rc, ans_out, ans_err = ans.finish(20)
        assert off_rc == 0 and ans_rc == 0, (off_out, off_err, ans_out, ans_err)
    else:
        ans_out, off_out = run_pair(net, ours(), ours(), args, args)
    check_full(off_out)
    assert "ok" in ans_out
    assert selected(off_out) == ["host"] and selected(ans_out) == ["host"]
    # "connecting" (ICE checking while DTLS connects) is no part of a first set-up
    for out in (off_out, ans_out):
        states = [l for l in out if l.startswith("state ")]
        assert states[:1] == ["state connected"] and "state connecting" not in states, out


# aiortc moves data far slower than the C++ peers; 16 MiB keeps the case short.
@pytest.mark.parametrize("offerer", ["ours", "aiortc"])
def test_with_aiortc(net, offerer):
    args = ["--bytes", str(16 * MIB)]
    if offerer == "ours":
        ans_out, off_out = run_pair(net, AIORTC, ours(), args, args)
        assert selected(off_out) == ["host"]
    else:
        ans_out, off_out = run_pair(net, ours(), AIORTC, args, args)
        assert selected(ans_out) == ["host"]
    check_full(off_out)
    assert "ok" in ans_out


@pytest.mark.parametrize("transport", ["udp", "tcp"])
def test_relay_only_through_coturn(net, turn, transport):
    url = f"turn:{net.ip_a}:{TURN_PORT}" + ("?transport=tcp" if transport == "tcp" else "")
    args = ["--bytes", str(8 * MIB), "--relay", "--ice", f"{url},alice,secret"]
    if transport == "tcp":
        args.append("--tcp")
    ans_out, off_out = run_pair(net, ours(), ours(), args, args)
    check_full(off_out)
    assert selected(off_out) == ["relay"] and selected(ans_out) == ["relay"]


def test_turn_tcp_through_our_dialer(net, turn):
    # Nothing listens on 127.0.0.1:3478: every TURN/TCP connection must go
    # through the dialer, which reaches coturn over a plain TCP socket. A
    # second interface on each side must not cost a second connection.
    net.add_link("10.78.0.1", "10.78.0.2")
    args = ["--bytes", str(8 * MIB), "--relay", "--tcp",
            "--ice", f"turn:127.0.0.1:{TURN_PORT}?transport=tcp,alice,secret",
            "--turn-dial", f"{net.ip_a}:{TURN_PORT}"]
    ans_out, off_out = run_pair(net, ours(), ours(), args, args)
    check_full(off_out)
    for out in (ans_out, off_out):
        assert selected(out) == ["relay"]
        dials = [int(l.split()[1]) for l in out if l.startswith("dials ")]
        assert dials == [1], out


def test_state_follows_a_cut_link(net):
    listen = f"{net.ip_a}:{SIGNAL_PORT}"
    timing = ["--scenario", "hold", "--disconnected-ms", "2000", "--failed-ms", "6000"]
    ans = Proc(net, "a", [*ours(), "--role", "answer", "--listen", listen, *timing], stdin=subprocess.PIPE)
    off = Proc(net, "b", [*ours(), "--role", "offer", "--connect", listen, *timing], stdin=subprocess.PIPE)
    try:
        off.expect("state connected", 20)
        ans.expect("state connected", 20)
        net.cut("a")
        off.expect("state disconnected", 15)
        net.restore("a")
        off.expect("state connected", 15)
        net.cut("a")
        off.expect("state disconnected", 15)
        off.expect("state failed", 40)
    finally:
        net.restore("a")
        for p in (off, ans):
            p.p.stdin.close()
        off.finish(15)
        ans.finish(15)
