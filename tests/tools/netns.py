#!/usr/bin/python3
"""Two network namespaces joined by a veth pair, for peer-to-peer tests.

WebRTC ignores loopback interfaces, so peers need a real link. Each pair gets
unique names, its addresses exist only inside the namespaces, and everything
is removed when the pair is closed (also on SIGTERM or an exception).

    from netns import NetnsPair
    with NetnsPair() as net:
        p = net.popen("a", ["prog", "--listen", f"{net.ip_a}:9000"])
        net.run("b", ["prog", "--connect", f"{net.ip_a}:9000"])
        net.cut()      # drop every packet on the link (nftables)
        net.restore()

As a program: netns.py -- CMD_A ... -- CMD_B ... runs CMD_A in namespace a
and CMD_B in b (with $NETNS_IP_A and $NETNS_IP_B set), and exits with the
first non-zero status; netns.py --one -- CMD ... runs CMD alone in a (a
process that needs one non-loopback interface) and exits with its status.
"""

import os
import secrets
import signal
import subprocess
import sys

IP = "/usr/sbin/ip" if os.path.exists("/usr/sbin/ip") else "ip"
NFT = "/usr/sbin/nft" if os.path.exists("/usr/sbin/nft") else "nft"


def _sh(*args, check=True):
    return subprocess.run(list(args), check=check, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)


PREFIX = "jx"


def _remove_ns(ns):
    # killing what still runs inside lets the namespace go at once
    for pid in _sh(IP, "netns", "pids", ns, check=False).stdout.split():
        try:
            os.kill(int(pid), signal.SIGKILL)
        except (ProcessLookupError, ValueError):
            pass
    _sh(IP, "netns", "delete", ns, check=False)


def remove_orphans():
    """Removes namespaces left by runs that were killed outright."""
    for line in _sh(IP, "netns", "list", check=False).stdout.splitlines():
        name = line.split()[0] if line.split() else ""
        if not name.startswith(PREFIX) or "x" not in name[len(PREFIX):]:
            continue
        owner = name[len(PREFIX):].split("x", 1)[0]
        if not owner.isdigit():
            continue
        try:
            os.kill(int(owner), 0)
        except ProcessLookupError:
            _remove_ns(name)
        except PermissionError:
            pass


class NetnsPair:
    def __init__(self):
        tag = secrets.token_hex(4)
        # the owner's pid in the name lets a later run remove what a killed one left
        self.ns = {"a": f"{PREFIX}{os.getpid()}x{tag}a", "b": f"{PREFIX}{os.getpid()}x{tag}b"}
        # interface names are limited to 15 characters
        self.dev = {"a": f"v{tag}a", "b": f"v{tag}b"}
        self.ip_a = "10.77.0.1"
        self.ip_b = "10.77.0.2"
        self.procs = []
        self._up = False

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def start(self):
        self._prev_term = signal.getsignal(signal.SIGTERM)
        signal.signal(signal.SIGTERM, self._on_term)
        remove_orphans()
        try:
            for side in ("a", "b"):
                _sh(IP, "netns", "add", self.ns[side])
            self._up = True
            _sh(IP, "link", "add", self.dev["a"], "netns", self.ns["a"], "type", "veth",
                "peer", "name", self.dev["b"], "netns", self.ns["b"])
            for side, addr in (("a", self.ip_a), ("b", self.ip_b)):
                ns = self.ns[side]
                _sh(IP, "-n", ns, "addr", "add", f"{addr}/24", "dev", self.dev[side])
                _sh(IP, "-n", ns, "link", "set", self.dev[side], "up")
                _sh(IP, "-n", ns, "link", "set", "lo", "up")
        except Exception:
            self.close()
            raise
        return self

    def _on_term(self, *_):
        self.close()
        raise SystemExit(143)

    def env(self):
        e = dict(os.environ)
        e["NETNS_IP_A"] = self.ip_a
        e["NETNS_IP_B"] = self.ip_b
        return e

    def cmd(self, side, argv):
        return [IP, "netns", "exec", self.ns[side], *argv]

    def popen(self, side, argv, **kw):
        kw.setdefault("env", self.env())
        p = subprocess.Popen(self.cmd(side, argv), **kw)
        self.procs.append(p)
        return p

    def run(self, side, argv, **kw):
        kw.setdefault("env", self.env())
        return subprocess.run(self.cmd(side, argv), **kw)

    def add_link(self, ip_a, ip_b):
        """A second veth pair between the namespaces, ip_a/24 in a, ip_b/24 in b."""
        tag = secrets.token_hex(3)
        dev = {"a": f"w{tag}a", "b": f"w{tag}b"}
        _sh(IP, "link", "add", dev["a"], "netns", self.ns["a"], "type", "veth",
            "peer", "name", dev["b"], "netns", self.ns["b"])
        for side, addr in (("a", ip_a), ("b", ip_b)):
            _sh(IP, "-n", self.ns[side], "addr", "add", f"{addr}/24", "dev", dev[side])
            _sh(IP, "-n", self.ns[side], "link", "set", dev[side], "up")

    def cut(self, side="a"):
        """Drops every packet in and out of one namespace."""
        ns = self.ns[side]
        rules = ("table inet jxcut {\n"
                 " chain in { type filter hook input priority -300; policy accept; iifname != \"lo\" drop; }\n"
                 " chain out { type filter hook output priority -300; policy accept; oifname != \"lo\" drop; }\n"
                 "}\n")
        subprocess.run(self.cmd(side, [NFT, "-f", "-"]), input=rules, text=True, check=True)

    def restore(self, side="a"):
        self.run(side, [NFT, "delete", "table", "inet", "jxcut"], check=False,
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    pass
        self.procs = []
        if self._up:
            for side in ("a", "b"):
                _remove_ns(self.ns[side])
            self._up = False
        if hasattr(self, "_prev_term"):
            signal.signal(signal.SIGTERM, self._prev_term)


def main(argv):
    if argv[:2] == ["--one", "--"] and len(argv) > 2:
        with NetnsPair() as net:
            return net.popen("a", argv[2:]).wait()
    if argv[:1] != ["--"] or argv[1:].count("--") != 1:
        print(__doc__, file=sys.stderr)
        return 2
    i = argv.index("--", 1)
    cmd_a, cmd_b = argv[1:i], argv[i + 1:]
    with NetnsPair() as net:
        pa = net.popen("a", cmd_a)
        pb = net.popen("b", cmd_b)
        ra, rb = pa.wait(), pb.wait()
        return ra or rb


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
