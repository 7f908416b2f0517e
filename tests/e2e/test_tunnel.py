"""tunnel: argument checks, the answers for a stopped workspace (the error, and
the one-shot SSH session a real OpenSSH client sees on the SSH port), and the
stdio and TCP forwarding to an independent agent (aiortc) on the fake broker,
inside a network namespace (WebRTC ignores loopback)."""

import os
import socket
import subprocess
import threading

import pytest

from conftest import AGENT_TOKEN, wait_until
from sockets import TCPServer

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

AGENT = os.path.join(REPO, "tests", "interop", "wsnet", "aiortc_agent.py")


class EchoServer(TCPServer):
    def __init__(self):
        super().__init__(self._echo)

    @staticmethod
    def _echo(c):
        with c:
            while True:
                data = c.recv(65536)
                if not data:
                    return
                c.sendall(data)


@pytest.fixture
def agent(fake_factory):
    procs = []

    def start(fake, mode="normal"):
        p = subprocess.Popen(["/usr/bin/python3", AGENT, "--url", fake.url, "--token", AGENT_TOKEN, "--mode", mode],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        procs.append(p)
        assert p.stdout.readline().strip() == b"ready", p.stderr.read().decode()
        return p

    yield start
    for p in procs:
        p.kill()
        p.wait()


@pytest.mark.parametrize("args,message", [
    (["dev", "70000", "22"], 'parse remote port: strconv.ParseUint: parsing "70000": value out of range'),
    (["--", "dev", "-1", "22"], 'parse remote port: strconv.ParseUint: parsing "-1": invalid syntax'),
    (["dev", "22", "STDIO"], 'parse local port: strconv.ParseUint: parsing "STDIO": invalid syntax'),
    (["dev", "22", "Stdio"], 'parse local port: strconv.ParseUint: parsing "Stdio": invalid syntax'),
    (["dev", "x", "stdio"], 'parse remote port: strconv.ParseUint: parsing "x": invalid syntax'),
])
def test_bad_ports(jovix, fake, args, message):
    r = jovix.run("tunnel", *args)
    assert r.code == 1, r
    assert message in r.err, r
    assert fake.requests() == [] or all("/api/" not in q["path"] for q in fake.requests())


def test_stopped_workspace_prints_the_error_in_colour(jovix, fake):
    r = jovix.run("tunnel", "docs-site", "3000", "3000", env={"TERM": "dumb"})
    assert r.code == 1, r
    assert "\x1b[31merror\x1b[0m: \x1b[1mworkspace not available\x1b[0m\r\n" in r.err, r
    assert 'current status: "OFF"' in r.err
    assert 'use "jovix workspaces rebuild docs-site" to rebuild this workspace' in r.err


@pytest.mark.parametrize("local", ["stdio", "2222"])
def test_stopped_workspace_answers_ssh_with_the_error(jovix, fake_factory, sample_state, tmp_path, local):
    key = tmp_path / "id"
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(key)], check=True)
    sample_state["ssh_key"] = {"public_key": (tmp_path / "id.pub").read_text(), "private_key": key.read_text()}
    fake = fake_factory(sample_state)
    os.makedirs(jovix.home, exist_ok=True)
    env = jovix.env(fake)
    proxy = f"{jovix.binary} tunnel docs-site 12213 {local}"
    r = subprocess.run(
        ["ssh", "-F", "/dev/null", "-o", f"ProxyCommand={proxy}", "-o", "StrictHostKeyChecking=no",
         "-o", f"UserKnownHostsFile={tmp_path}/known_hosts", "-o", "BatchMode=yes", "-o", "LogLevel=ERROR",
         "-T", "jovix.docs-site", "true"],
        env=env, cwd=jovix.home, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    out = (r.stdout + r.stderr).decode(errors="replace")
    assert "workspace not available" in out, out
    assert 'current status: "OFF"' in out


def test_stdio_ends_with_the_remote_stream(jovix, netns, fake_factory, agent):
    fake = fake_factory()
    agent(fake)
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen()
    port = srv.getsockname()[1]
    got = {}

    def serve():
        c, _ = srv.accept()
        with c:
            # Standard input has ended by now; the tunnel must still carry
            # the answer, and end only when this side closes.
            got["line"] = c.recv(100)
            c.sendall(b"hello from the workspace\n")

    t = threading.Thread(target=serve)
    t.start()
    r = jovix.run("tunnel", "dev", port, "stdio", deployment=fake, stdin=b"bye\n", timeout=60)
    t.join()
    assert r.code == 0, r
    assert r.stdout == b"hello from the workspace\n", r
    assert got["line"] == b"bye\n"


def test_tcp_forwards_each_local_connection(jovix, netns, fake_factory, agent):
    fake = fake_factory()
    agent(fake)
    os.makedirs(jovix.home, exist_ok=True)
    echo = EchoServer()
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    local = probe.getsockname()[1]
    probe.close()
    env = jovix.env(fake)
    p = subprocess.Popen([jovix.binary, "tunnel", "dev", str(echo.port), str(local), "--verbose"], env=env,
                         cwd=jovix.home, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        def connect():
            try:
                return socket.create_connection(("127.0.0.1", local), timeout=1)
            except OSError:
                return None
        conns = []
        wait_until(lambda: conns.append(connect()) or conns[-1] is not None or p.poll() is not None, timeout=30)
        assert p.poll() is None, p.stderr.read().decode()
        a = conns[-1]
        b = socket.create_connection(("127.0.0.1", local), timeout=10)
        for s, text in ((a, b"first"), (b, b"second")):
            s.sendall(text)
        assert a.recv(100) == b"first"
        assert b.recv(100) == b"second"
        blob = os.urandom(300000)
        a.sendall(blob)
        back = b""
        a.settimeout(20)
        while len(back) < len(blob):
            back += a.recv(65536)
        assert back == blob
        a.close()
        b.close()
    finally:
        p.kill()
        _, err = p.communicate()
    text = err.decode(errors="replace")
    assert "debug logging enabled" in text
    assert fake.token not in text


def test_udp_forwards_datagrams_through_our_own_agent(jovix, netns, fake_factory, sample_state, own_agent):
    # Our agent checks every offered server; the sample's cannot be reached here.
    sample_state["ice_servers"] = []
    fake = fake_factory(sample_state)
    own_agent(fake)
    echo = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    echo.bind(("127.0.0.1", 0))

    def serve():
        while True:
            try:
                data, addr = echo.recvfrom(65536)
            except OSError:
                return
            echo.sendto(b"echo:" + data, addr)

    threading.Thread(target=serve, daemon=True).start()
    probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    probe.bind(("127.0.0.1", 0))
    local = probe.getsockname()[1]
    probe.close()
    env = jovix.env(fake)
    p = subprocess.Popen([jovix.binary, "tunnel", "--udp", "dev", str(echo.getsockname()[1]), str(local)], env=env,
                         cwd=jovix.home, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        clients = [socket.socket(socket.AF_INET, socket.SOCK_DGRAM) for _ in range(2)]
        for c in clients:
            c.settimeout(0.5)
        got = {}

        # Datagrams sent before the tunnel listens are lost; resend until answered.
        def answered(i):
            clients[i].sendto(f"hello {i}".encode(), ("127.0.0.1", local))
            try:
                got[i] = clients[i].recv(100)
            except OSError:
                pass
            return i in got or p.poll() is not None

        for i in range(2):
            wait_until(lambda: answered(i), timeout=30, interval=0)
            assert got.get(i) == f"echo:hello {i}".encode(), p.stderr.read().decode() if p.poll() is not None else got
    finally:
        p.kill()
        p.communicate()
        echo.close()


def test_tcp_dial_failure_ends_the_command(jovix, netns, fake_factory, sample_state, own_agent):
    # Our agent checks every offered server; the sample's cannot be reached here.
    sample_state["ice_servers"] = []
    fake = fake_factory(sample_state)
    own_agent(fake)
    srv = socket.socket()
    srv.bind(("127.0.0.1", 0))
    srv.listen()
    port = srv.getsockname()[1]
    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    local = probe.getsockname()[1]
    probe.close()
    env = jovix.env(fake)
    p = subprocess.Popen([jovix.binary, "tunnel", "dev", str(port), str(local)], env=env, cwd=jovix.home,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        conns = []

        def connect():
            try:
                conns.append(socket.create_connection(("127.0.0.1", local), timeout=1))
                return True
            except OSError:
                return p.poll() is not None

        # The probe stream was dialled while the port listened; now it does not.
        wait_until(connect, timeout=30)
        assert conns, p.stderr.read().decode()
        srv.close()
        conns.append(socket.create_connection(("127.0.0.1", local), timeout=5))
        _, err = p.communicate(timeout=30)
    finally:
        if p.poll() is None:
            p.kill()
            p.communicate()
    assert p.returncode == 1
    text = err.decode(errors="replace")
    assert 'running tunnel: proxy connections "tcp": dial ' in text, text
