"""The last bytes of a stream that one side writes and closes at once, in both
directions, between every pairing of our tunnel and agent with the pion peer,
directly and through a TURN relay (coturn over UDP, the deployment's TURN proxy)."""

import random
import socket
import threading

import pytest

from p2plink import RELAYS, link  # noqa: F401
from sockets import TCPServer

HEADER = 16  # b"send 0000100000\n": the service writes that many bytes and closes
SIZES = [100_000, 4 << 20]
PAIRS = [pytest.param(d, a, id=f"{d}-tunnel-{a}-agent")
         for d, a in [("ours", "ours"), ("ours", "pion"), ("pion", "ours")]]  # (dialer, agent)


def pattern(n):
    return random.Random(n).randbytes(n)


def recv_exact(c, n):
    buf = bytearray()
    while len(buf) < n:
        got = c.recv(n - len(buf))
        if not got:
            break
        buf += got
    return bytes(buf)


class TailService(TCPServer):
    """"send N": writes N bytes and closes at once. "recv N": reads to the end
    of the stream and keeps what came. A connection that sends nothing (a
    dialer's probe stream) is dropped."""

    def __init__(self):
        self.received = {}
        self.cond = threading.Condition()
        super().__init__(self._serve)

    def _serve(self, c):
        with c:
            c.settimeout(60)
            try:
                head = recv_exact(c, HEADER)
                if len(head) < HEADER:
                    return
                verb, n = head.split()
                n = int(n)
                if verb == b"send":
                    c.sendall(pattern(n))
                    return
                buf = bytearray()
                while True:
                    got = c.recv(1 << 20)
                    if not got:
                        break
                    buf += got
            except OSError as e:
                buf = f"service error: {e}".encode()
            with self.cond:
                self.received[n] = bytes(buf)
                self.cond.notify_all()

    def wait_received(self, n, timeout):
        with self.cond:
            self.cond.wait_for(lambda: n in self.received, timeout=timeout)
            return self.received.pop(n, None)


def describe(got, want):
    if got is None:
        return "nothing arrived in time (no end of stream)"
    if len(got) != len(want):
        return f"{len(got)} of {len(want)} bytes arrived"
    return "all bytes arrived but differ" if got != want else ""


def service_writes_and_closes(local, n):
    c = socket.create_connection(("127.0.0.1", local), timeout=30)
    with c:
        c.sendall(b"send %010d\n" % n)
        buf = bytearray()
        try:
            while True:
                got = c.recv(1 << 20)
                if not got:
                    break
                buf += got
        except socket.timeout:
            return describe(None if not buf else bytes(buf), pattern(n)) + " (then silence for 30 s)"
    return describe(bytes(buf), pattern(n))


def client_writes_and_closes(service, local, n):
    c = socket.create_connection(("127.0.0.1", local), timeout=30)
    c.sendall(b"recv %010d\n" % n + pattern(n))
    c.close()
    return describe(service.wait_received(n, timeout=40), pattern(n))


@pytest.mark.parametrize("relay", RELAYS)
@pytest.mark.parametrize("dialer,agent", PAIRS)
def test_stream_tails_arrive_whole_after_an_immediate_close(link, relay, dialer, agent):
    link.deployment(relay)
    link.start_agent(agent)
    service = TailService()
    try:
        local = link.start_dialer(dialer, service.port)
        faults = []
        for n in SIZES:
            for name, fault in (("service writes and closes", service_writes_and_closes(local, n)),
                                ("client writes and closes", client_writes_and_closes(service, local, n))):
                if fault:
                    faults.append(f"{name}, {n} bytes: {fault}")
        assert not faults, "\n".join(faults) + "\n" + link.logs()
        assert link.relayed(), link.turns[0].log()
    finally:
        service.close()
