"""Bulk traffic both ways at once through our tunnel and our agent, with a
workspace service that reads slowly: every byte comes back, then the agent
still serves a new session and ends on SIGTERM. A stalled path fails the test
after a bounded wait instead of hanging it."""

import os
import signal
import socket
import struct
import threading
import time

import pytest

from conftest import catches_signal, wait_until
from p2plink import link  # noqa: F401
from sockets import TCPServer

MIB = 1 << 20
TOTAL = 256 * MIB
STALL_SECONDS = 30


def block(base, i):
    # each MiB carries its index, so a lost, repeated or reordered MiB shows
    return struct.pack(">Q", i) + base[8:]


class SlowEcho(TCPServer):
    """Echoes every connection, reading 64 KiB at a time with a pause after
    each read and a longer one every 32 MiB, so that data piles up in front of it."""

    def __init__(self):
        super().__init__(self._echo)

    @staticmethod
    def _echo(c):
        with c:
            c.settimeout(120)
            seen = 0
            try:
                while True:
                    data = c.recv(65536)
                    if not data:
                        return
                    c.sendall(data)
                    if (seen + len(data)) // (32 * MIB) != seen // (32 * MIB):
                        time.sleep(1)
                    else:
                        time.sleep(0.001)
                    seen += len(data)
            except OSError:
                return


def echo_both_ways(port, total):
    """Sends total bytes while reading the echo; returns a fault text or ""."""
    base = os.urandom(MIB)
    c = socket.create_connection(("127.0.0.1", port), timeout=STALL_SECONDS)
    state = {"sent": 0, "error": None}

    def send():
        try:
            for i in range(total // MIB):
                c.sendall(block(base, i))
                state["sent"] += MIB
        except OSError as e:
            state["error"] = f"send stalled after {state['sent']} bytes: {e!r}"

    sender = threading.Thread(target=send, daemon=True)
    sender.start()
    got = 0
    buf = bytearray(MIB)
    view = memoryview(buf)
    fault = ""
    try:
        while got < total:
            n = c.recv_into(view[got % MIB:], MIB - got % MIB)
            if n == 0:
                fault = f"the stream ended after {got} of {total} bytes"
                break
            got += n
            if got % MIB == 0 and bytes(buf) != block(base, got // MIB - 1):
                fault = f"MiB {got // MIB - 1} came back different"
                break
    except OSError as e:
        fault = f"echo stalled after {got} of {total} bytes back ({state['sent']} sent): {e!r}"
    finally:
        c.close()
        sender.join(STALL_SECONDS)
    return fault or state["error"] or ""


# The pion pair shows that the test itself holds for a sound peer.
@pytest.mark.parametrize("kind", ["ours", "pion"])
def test_two_way_bulk_echo_then_a_new_session_then_sigterm(link, kind):
    link.deployment("direct")
    agent = link.start_agent(kind)
    service = SlowEcho()
    try:
        local = link.start_dialer(kind, service.port)
        fault = echo_both_ways(local, TOTAL)
        if "stalled" in fault:
            fault += "\n" + link.stacks()
        assert not fault, fault + "\n" + link.logs()

        # A new peer connection on the same agent.
        again = link.start_dialer(kind, service.port)
        fault = echo_both_ways(again, 4 * MIB)
        assert not fault, "second session: " + fault + "\n" + link.logs()
    finally:
        service.close()
    assert wait_until(lambda: catches_signal(agent.pid, signal.SIGTERM), timeout=10)
    agent.send_signal(signal.SIGTERM)
    try:
        code = agent.wait(timeout=20)
    except Exception:
        raise AssertionError("the agent did not end within 20 s of SIGTERM\n" + link.logs())
    assert code == 0, link.logs()
