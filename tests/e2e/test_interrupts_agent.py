"""Ending `agent start` while it serves: a terminate signal ends the agent even
when a proxied local service has stopped reading, inside a network namespace
(WebRTC ignores loopback)."""

import os
import re
import platform
import signal
import socket
import subprocess
import threading

import pytest

from conftest import catches_signal, process_alive, wait_until

# sendto, the call a TCP write blocks in
SENDTO = {"x86_64": 44, "aarch64": 206}.get(platform.machine())


def blocked_in_send(pid):
    """Whether one of the process's threads is blocked writing to a socket."""
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except FileNotFoundError:
        return False
    for tid in tasks:
        try:
            with open(f"/proc/{pid}/task/{tid}/syscall") as f:
                if f.read().split()[0] == str(SENDTO):
                    return True
        except (FileNotFoundError, ProcessLookupError, IndexError):
            continue
    return False


@pytest.mark.skipif(SENDTO is None, reason="needs the system call number of sendto")
def test_terminate_ends_agent_whose_local_peer_stopped_reading(jovix, netns, fake_factory, sample_state,
                                                               own_agent):
    # A local service that accepts and never reads: the agent's copy into it
    # blocks once the socket buffers are full.
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    server.bind(("127.0.0.1", 0))
    server.listen()
    port = server.getsockname()[1]
    accepted = []
    threading.Thread(target=lambda: accepted.append(server.accept()[0]), daemon=True).start()

    sample_state["ice_servers"] = []  # host candidates on the veth link suffice
    fake = fake_factory(sample_state)
    agent = own_agent(fake)
    tunnel = None
    try:
        tunnel = subprocess.Popen([jovix.binary, "tunnel", "dev", str(port), "stdio"],
                                  env=jovix.env(fake), cwd=jovix.home, stdin=subprocess.PIPE,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def feed():
            chunk = b"x" * 65536
            try:
                while True:
                    tunnel.stdin.write(chunk)
            except (BrokenPipeError, ValueError, OSError):
                pass
        threading.Thread(target=feed, daemon=True).start()

        assert wait_until(lambda: blocked_in_send(agent.pid), timeout=60), \
            agent.log()
        assert wait_until(lambda: catches_signal(agent.pid, signal.SIGTERM))
        agent.send_signal(signal.SIGTERM)
        try:
            code = agent.wait(timeout=30)
        except subprocess.TimeoutExpired:
            pytest.fail("the agent did not end after SIGTERM:\n"
                        + agent.log())
        assert code == 0, agent.log()
        log = agent.log()
        assert "closing wsnet listener" in log and "listener closed" in log
        # The local service sees its connection end.
        assert accepted
        accepted[0].settimeout(30)
        try:
            while accepted[0].recv(1 << 20):
                pass
        except ConnectionResetError:
            pass
    finally:
        if tunnel is not None:
            if process_alive(tunnel.pid):
                tunnel.kill()
            tunnel.wait()
        server.close()
        for c in accepted:
            c.close()


def test_client_that_vanished_leaves_no_echo_running(jovix, netns, fake_factory, sample_state, own_agent):
    # A client killed outright never closes its connection: once the agent's
    # side has failed, the control channel's echo must end with it.
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen()
    port = server.getsockname()[1]

    def echo():
        c, _ = server.accept()
        with c:
            while data := c.recv(65536):
                c.sendall(data)
    threading.Thread(target=echo, daemon=True).start()

    sample_state["ice_servers"] = []
    fake = fake_factory(sample_state)
    agent = own_agent(fake)
    tunnel = None
    try:
        tunnel = subprocess.Popen([jovix.binary, "tunnel", "dev", str(port), "stdio"],
                                  env=jovix.env(fake), cwd=jovix.home, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        tunnel.stdin.write(b"hello\n")
        tunnel.stdin.flush()
        assert tunnel.stdout.readline() == b"hello\n"
        tunnel.kill()
        tunnel.wait()

        def logged(pattern):
            return re.search(pattern, agent.log()) is not None
        # The stack gives up on the connection after its ICE timeouts.
        assert wait_until(lambda: logged(r'connection state change\t\{"conn_id": 1, "state": "failed"\}'),
                          timeout=90), agent.log()
        assert wait_until(lambda: logged(r'reading ping response failed\t\{"conn_id": 1\}'), timeout=20), \
            agent.log()
        assert agent.poll() is None
    finally:
        if tunnel is not None:
            if process_alive(tunnel.pid):
                tunnel.kill()
            tunnel.wait()
        server.close()
