"""`agent start` over many connections: a peer connection that has ended gives
its threads back, so a long-running agent does not grow with the number of
clients it ever served. Runs inside a network namespace (WebRTC ignores
loopback)."""

import os
import re
import socket
import subprocess
import threading

from conftest import wait_until

CONNECTIONS = 6


def thread_count(pid):
    return len(os.listdir(f"/proc/{pid}/task"))


def test_ended_connections_release_their_threads(jovix, netns, fake_factory, sample_state, own_agent):
    # A local service that answers one line and hangs up, so each tunnel ends
    # by itself.
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen()
    port = server.getsockname()[1]

    def serve():
        while True:
            try:
                c, _ = server.accept()
            except OSError:
                return
            with c:
                data = b""
                while not data.endswith(b"\n"):
                    chunk = c.recv(4096)
                    if not chunk:
                        break
                    data += chunk
                c.sendall(data)
    threading.Thread(target=serve, daemon=True).start()

    sample_state["ice_servers"] = []  # host candidates on the veth link suffice
    fake = fake_factory(sample_state)
    agent = own_agent(fake)
    log = agent.log

    def accepted():
        return set(re.findall(r'accepted new session from broker connection, negotiating\t\{"conn_id": (\d+)\}',
                              log()))

    def ended():
        return set(re.findall(r'connection state change\t\{"conn_id": (\d+), "state": "(?:failed|closed)"\}',
                              log()))

    def connect_once(i):
        line = f"hello {i}\n".encode()
        r = subprocess.run([jovix.binary, "tunnel", "dev", str(port), "stdio"], env=jovix.env(fake),
                           cwd=jovix.home, input=line, capture_output=True, timeout=60)
        assert r.returncode == 0 and r.stdout == line, (r, log())

    def all_ended():
        a = accepted()
        return bool(a) and a <= ended()

    try:
        # The first connection brings up whatever the agent keeps for good.
        connect_once(0)
        # The client has gone; the agent's side fails after its ICE timeouts.
        assert wait_until(all_ended, timeout=120), log()
        base = thread_count(agent.pid)

        for i in range(1, CONNECTIONS):
            connect_once(i)
        assert wait_until(lambda: len(accepted()) >= CONNECTIONS and all_ended(), timeout=120), log()
        # One thread of slack for a task that is just finishing; every kept
        # connection would add its own.
        assert wait_until(lambda: thread_count(agent.pid) <= base + 1, timeout=60), \
            (base, thread_count(agent.pid), log())
        assert agent.poll() is None, log()
    finally:
        server.close()
