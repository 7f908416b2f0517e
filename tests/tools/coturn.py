#!/usr/bin/python3
"""Starts a private coturn TURN server on ephemeral loopback ports for a test.

As a module:

    from coturn import Coturn
    with Coturn(users={"alice": "secret"}) as turn:
        turn.port, turn.tls_port, turn.realm, turn.ca_file, turn.log_file

As a program (prints one JSON line with the ports and paths once the server
answers, then runs until killed or until stdin closes):

    python3 tests/tools/coturn.py --user alice:secret
"""

import argparse
import json
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

TURNSERVER = "/usr/bin/turnserver"


def _free_port():
    """A port free for both UDP and TCP on 127.0.0.1 (best effort)."""
    for _ in range(200):
        t = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            t.bind(("127.0.0.1", 0))
            port = t.getsockname()[1]
            u.bind(("127.0.0.1", port))
            return port
        except OSError:
            continue
        finally:
            t.close()
            u.close()
    raise RuntimeError("no free port pair on 127.0.0.1")


def make_cert(directory, names=("localhost",), ips=("127.0.0.1",)):
    """A self-signed certificate (also its own CA) and key; returns (cert, key)."""
    cert = os.path.join(directory, "cert.pem")
    key = os.path.join(directory, "key.pem")
    san = ",".join([f"DNS:{n}" for n in names] + [f"IP:{i}" for i in ips])
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=localhost",
         "-addext", f"subjectAltName={san}", "-addext", "basicConstraints=critical,CA:TRUE"],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def _binding_answered(ip, port, timeout):
    """True once a STUN binding request to the UDP port gets an answer."""
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.settimeout(timeout)
    try:
        tid = os.urandom(12)
        s.sendto(struct.pack("!HHI", 0x0001, 0, 0x2112A442) + tid, (ip, port))
        data, _ = s.recvfrom(2048)
        return len(data) >= 20 and data[8:20] == tid
    except OSError:
        return False
    finally:
        s.close()


class Coturn:
    """A running turnserver; use as a context manager (stop() kills it)."""

    def __init__(self, users=None, realm="jovix.test", tls=True, stale_nonce=None,
                 extra_args=(), start_timeout=15.0, cert_names=("localhost",),
                 cert_ips=("127.0.0.1",), listen_ip="127.0.0.1", relay_ip=None,
                 command_prefix=()):
        """listen_ip/relay_ip: addresses to serve and relay on; command_prefix
        runs turnserver under another command, e.g. ("ip", "netns", "exec", "ns1"),
        in which case readiness is read from the log (the address may not be
        reachable from here)."""
        self.users = dict(users or {"user": "pass"})
        self.realm = realm
        self.tls = tls
        self.stale_nonce = stale_nonce
        self.extra_args = list(extra_args)
        self.start_timeout = start_timeout
        self.cert_names = tuple(cert_names)
        self.cert_ips = tuple(cert_ips)
        self.listen_ip = listen_ip
        self.relay_ip = relay_ip or listen_ip
        self.command_prefix = list(command_prefix)
        self.proc = None
        self.dir = None

    def start(self):
        # The ports are picked free but may be taken before coturn binds them
        # (tests run in parallel): try again with new ones.
        for attempt in range(3):
            try:
                return self._start_once()
            except RuntimeError:
                self.stop()
                if attempt == 2:
                    raise
        return self

    def _start_once(self):
        self.dir = tempfile.mkdtemp(prefix="jovix-coturn-")
        self.port = _free_port()
        self.tls_port = _free_port() if self.tls else None
        self.log_file = os.path.join(self.dir, "turn.log")
        self.ca_file = None
        lines = [
            f"listening-ip={self.listen_ip}",
            f"listening-port={self.port}",
            f"relay-ip={self.relay_ip}",
            "lt-cred-mech",
            f"realm={self.realm}",
            "fingerprint",
            "no-cli",
            "no-multicast-peers",
            f"userdb={os.path.join(self.dir, 'turndb')}",
            f"pidfile={os.path.join(self.dir, 'turn.pid')}",
            f"log-file={self.log_file}",
            "simple-log",
            "no-stdout-log",
            "verbose",
            "relay-threads=2",
        ]
        lines += [f"user={u}:{p}" for u, p in self.users.items()]
        if self.stale_nonce is not None:
            lines.append(f"stale-nonce={int(self.stale_nonce)}")
        if self.tls:
            cert, key = make_cert(self.dir, self.cert_names, self.cert_ips)
            self.ca_file = cert
            lines += [f"tls-listening-port={self.tls_port}", f"cert={cert}", f"pkey={key}"]
        else:
            lines += ["no-tls", "no-dtls"]
        conf = os.path.join(self.dir, "turnserver.conf")
        with open(conf, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.proc = subprocess.Popen([*self.command_prefix, TURNSERVER, "-c", conf, *self.extra_args],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + self.start_timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError(f"turnserver exited with {self.proc.returncode}; log: {self.log()}")
            if self.command_prefix:
                if self._listeners_logged():
                    return self
                time.sleep(0.1)
            elif _binding_answered(self.listen_ip, self.port, 0.2) and (not self.tls or self._tls_ready()):
                return self
        raise RuntimeError(f"turnserver did not answer in time; log: {self.log()}")

    def _listeners_logged(self):
        log = self.log(whole=True)
        want = [f"UDP listener opened on: {self.listen_ip}:{self.port}",
                f"TCP listener opened on : {self.listen_ip}:{self.port}"]
        if self.tls:
            want.append(f"TLS/TCP listener opened on : {self.listen_ip}:{self.tls_port}")
            want.append(f"DTLS/UDP listener opened on: {self.listen_ip}:{self.tls_port}")
        return all(w in log for w in want)

    def _tls_ready(self):
        try:
            with socket.create_connection((self.listen_ip, self.tls_port), timeout=0.2):
                return True
        except OSError:
            return False

    def log(self, whole=False):
        try:
            with open(self.log_file, errors="replace") as f:
                text = f.read()
                return text if whole else text[-4000:]
        except OSError:
            return ""

    def info(self):
        return {"ip": self.listen_ip, "port": self.port, "tls_port": self.tls_port, "realm": self.realm,
                "ca_file": self.ca_file, "log_file": self.log_file, "dir": self.dir,
                "users": self.users, "pid": self.proc.pid if self.proc else None}

    def stop(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                self.proc.terminate()
                try:
                    self.proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.proc.kill()
                    self.proc.wait()
            self.proc = None
        if self.dir and not os.environ.get("JOVIX_KEEP_COTURN_DIR"):
            shutil.rmtree(self.dir, ignore_errors=True)
            self.dir = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def main():
    ap = argparse.ArgumentParser(description="Run a private coturn on ephemeral loopback ports. "
                                 "Prints one JSON line (ports, realm, CA file, log file) when ready; "
                                 "stops on SIGTERM/SIGINT or when stdin reaches its end.")
    ap.add_argument("--user", action="append", default=[], metavar="NAME:PASSWORD",
                    help="a long-term credential (repeatable; default user:pass)")
    ap.add_argument("--realm", default="jovix.test")
    ap.add_argument("--no-tls", action="store_true", help="no TLS/DTLS listener")
    ap.add_argument("--listen-ip", default="127.0.0.1", help="address to serve and relay on")
    ap.add_argument("--stale-nonce", type=int, default=None, metavar="SECONDS",
                    help="nonce lifetime (to provoke 438 answers)")
    a = ap.parse_args()
    users = dict(u.split(":", 1) for u in a.user) if a.user else None
    def on_term(*_):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, on_term)
    with Coturn(users=users, realm=a.realm, tls=not a.no_tls, stale_nonce=a.stale_nonce,
                listen_ip=a.listen_ip, cert_ips=(a.listen_ip,)) as t:
        print(json.dumps(t.info()), flush=True)
        try:
            while sys.stdin.read(1) != "":
                pass
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
