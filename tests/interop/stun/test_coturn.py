"""The STUN/TURN client (through stun_probe) against a real coturn."""

import os
import socket
import subprocess
import sys
import threading

import pytest

sys.path.insert(0, os.path.join(os.environ.get("JOVIX_SOURCE_DIR", "../../.."), "tests", "tools"))
from coturn import Coturn  # noqa: E402

PROBE = os.environ["STUN_PROBE"]
USER, PASSWORD = "alice", "s3cret-pw"


def probe(net, host, port, op, *args, env=None, timeout=60):
    full_env = dict(os.environ)
    full_env.update(env or {})
    r = subprocess.run([PROBE, net, host, str(port), op, *map(str, args)], capture_output=True,
                       text=True, timeout=timeout, env=full_env)
    return r.returncode, r.stdout


@pytest.fixture(scope="module")
def turn():
    with Coturn(users={USER: PASSWORD}) as t:
        yield t


def port_for(turn, net):
    return turn.tls_port if net in ("tls", "dtls") else turn.port


@pytest.mark.parametrize("net", ["udp", "tcp", "tls", "dtls"])
def test_binding_and_allocation(turn, net):
    insecure = ["--insecure"] if net in ("tls", "dtls") else []
    rc, out = probe(net, "127.0.0.1", port_for(turn, net), "binding", *insecure)
    assert rc == 0 and out.startswith("ok mapped=127.0.0.1:"), out
    rc, out = probe(net, "127.0.0.1", port_for(turn, net), "allocate", "--user", USER, "--pass", PASSWORD,
                    *insecure)
    assert rc == 0 and "relayed=127.0.0.1:" in out and "released" in out, out


@pytest.mark.parametrize("net", ["udp", "tls"])
def test_wrong_password_is_an_error_answer_without_the_secret(turn, net):
    insecure = ["--insecure"] if net == "tls" else []
    rc, out = probe(net, "127.0.0.1", port_for(turn, net), "allocate", "--user", USER, "--pass", "nope",
                    *insecure)
    assert rc == 1 and "allocate: error 401" in out, out
    assert "nope" not in out


@pytest.mark.parametrize("net", ["tls", "dtls"])
def test_certificate_checks(turn, net):
    # Untrusted self-signed certificate: refused by default.
    rc, out = probe(net, "127.0.0.1", turn.tls_port, "binding")
    assert rc == 1 and "certificate verification failed" in out, out
    # Trusted, and the name or address matches the certificate.
    trust = {"SSL_CERT_FILE": turn.ca_file}
    for host in ("localhost", "127.0.0.1"):
        rc, out = probe(net, host, turn.tls_port, "binding", env=trust)
        assert rc == 0, (host, out)


def test_certificate_for_another_host_is_refused():
    with Coturn(users={USER: PASSWORD}, cert_names=("turn.invalid",), cert_ips=()) as t:
        for net in ("tls", "dtls"):
            rc, out = probe(net, "localhost", t.tls_port, "binding", env={"SSL_CERT_FILE": t.ca_file})
            assert rc == 1 and "certificate verification failed" in out, (net, out)
            rc, out = probe(net, "localhost", t.tls_port, "binding", "--insecure")
            assert rc == 0, (net, out)


def test_stale_nonce_is_renewed():
    with Coturn(users={USER: PASSWORD}, stale_nonce=1) as t:
        # The release comes after the nonce expired; the server answers 438 once.
        rc, out = probe("udp", "127.0.0.1", t.port, "allocate", "--user", USER, "--pass", PASSWORD,
                        "--pause-ms", 2300)
        assert rc == 0 and "released" in out, out
        assert "error 438" in t.log()


class Silent:
    """A UDP socket and a TCP listener that take requests and never answer."""

    def __init__(self):
        self.udp = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.udp.bind(("127.0.0.1", 0))
        self.tcp = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.tcp.bind(("127.0.0.1", 0))
        self.tcp.listen(4)
        self.conns = []
        self.stop = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def _accept(self):
        self.tcp.settimeout(0.1)
        while not self.stop:
            try:
                c, _ = self.tcp.accept()
                self.conns.append(c)
            except OSError:
                pass

    def close(self):
        self.stop = True
        self.thread.join()
        for c in self.conns:
            c.close()
        self.udp.close()
        self.tcp.close()


def test_server_that_never_answers():
    s = Silent()
    try:
        for net, port in (("udp", s.udp.getsockname()[1]), ("tcp", s.tcp.getsockname()[1])):
            rc, out = probe(net, "127.0.0.1", port, "binding", "--rto-ms", 20, timeout=20)
            assert rc == 1 and "retransmissions failed" in out, (net, out)
            # 20 ms doubling up to 160 ms over 7 tries: 780 ms in all.
            ms = int(out.split("elapsed_ms")[1])
            assert 700 <= ms < 10000, (net, out)
    finally:
        s.close()


def test_nothing_listening():
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()  # nothing listens on this port now (TCP or, very likely, UDP)
    rc, out = probe("tcp", "127.0.0.1", port, "binding", "--rto-ms", 20)
    assert rc == 1 and "connection refused" in out.lower(), out
    rc, out = probe("udp", "127.0.0.1", port, "binding", "--rto-ms", 20)
    assert rc == 1 and "retransmissions failed" in out, out
    rc, out = probe("tls", "127.0.0.1", port, "binding", "--rto-ms", 20)
    assert rc == 1 and "connection refused" in out.lower(), out
    rc, out = probe("dtls", "127.0.0.1", port, "binding", "--rto-ms", 20, timeout=30)
    assert rc == 1 and "dtls handshake" in out, out
