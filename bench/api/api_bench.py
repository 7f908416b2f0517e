#!/usr/bin/python3
"""`jovix workspaces ls` against the fake deployment beside the same HTTP
requests replayed by one curl process (keep-alive, every URL on one command
line), over http and over https with a throw-away certificate.

    bench/api/run.sh [build dir] [--counts 1000,10000] [--runs 7]

For each scheme and workspace count it prints the wall times of both (min and
median of the runs, taken in turn) and their ratios; then the peak RSS of
`workspaces ls` (and of the curl replay) over the largest count against the
size of the workspace list's body, measured with /usr/bin/time -v.
"""

import argparse
import copy
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "fakedeploy"))
import control  # noqa: E402


def state_with(count):
    """The sample state with the first user's workspaces repeated to count
    (same images and providers, so the table asks for the same lookups)."""
    state = control.load_sample_state()
    user = state["sessions"][next(iter(state["sessions"]))]
    mine = [w for w in state["workspaces"] if w["user_id"] == user]
    others = [w for w in state["workspaces"] if w["user_id"] != user]
    out = []
    for i in range(count):
        w = copy.deepcopy(mine[i % len(mine)])
        w["id"] = f"{i:024x}"
        w["name"] = f"{w['name']}-{i}"
        out.append(w)
    state["workspaces"] = out + others
    return state


def make_cert(folder):
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    return cert, key


def timed(cmd, env):
    t0 = time.perf_counter()
    r = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    secs = time.perf_counter() - t0
    if r.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({r.returncode}): {r.stderr.decode(errors='replace')}")
    return secs


def peak_rss_kib(cmd, env):
    r = subprocess.run(["/usr/bin/time", "-v", *cmd], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit(f"{cmd[0]} failed ({r.returncode}): {r.stderr}")
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))


def ms(secs):
    return f"{secs * 1000:.1f} ms"


class Setup:
    """A fake deployment with count workspaces, the jovix command line and the
    curl replay of the requests the command made."""

    def __init__(self, binary, count, cert, workdir):
        self.fake = control.FakeDeployment.start(state_with(count), workdir=workdir, tls=cert)
        self.home = os.path.join(workdir, "home")
        os.makedirs(self.home, exist_ok=True)
        self.env = dict(os.environ, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                        JOVIX_URL=self.fake.url, JOVIX_TOKEN=self.fake.token, NO_COLOR="1")
        self.env.pop("HTTP_PROXY", None)
        self.env.pop("HTTPS_PROXY", None)
        if cert:
            self.env["SSL_CERT_FILE"] = cert[0]
        self.jovix = [binary, "workspaces", "ls"]
        self.fake.clear_requests()
        timed(self.jovix, self.env)
        self.urls = []
        for r in self.fake.requests():
            if r["method"] != "GET":
                sys.exit(f"cannot replay {r['method']} {r['path']}")
            self.urls.append(self.fake.url + r["path"] + ("?" + r["query"] if r["query"] else ""))
        self.curl = ["curl", "--silent", "--show-error", "--fail", "--noproxy", "*", "-H",
                     f"Session-Token: {self.fake.token}"]
        if cert:
            self.curl += ["--cacert", cert[0]]
        for u in self.urls:
            self.curl += ["-o", "/dev/null", u]

    def body_size(self, path):
        """Bytes of all the answers to requests below path."""
        total = 0
        for u in self.urls:
            if path in u:
                r = subprocess.run(self.curl[: self.curl.index("-o")] + [u], env=self.env, capture_output=True,
                                   check=True)
                total += len(r.stdout)
        return total

    def stop(self):
        self.fake.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--counts", default="1000,10000")
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "cmd", "jovix", "jovix"))
    if not os.path.exists(binary):
        sys.exit(f"{binary} not found: build the jovix target first")
    counts = [int(c) for c in args.counts.split(",")]

    work = tempfile.mkdtemp(prefix="api-bench-")
    try:
        cert = make_cert(work)
        print(f"{'':8} {'workspaces':>10} {'requests':>8}   {'jovix min / median':>22}   "
              f"{'curl min / median':>22}   ratio min / median")
        for scheme, tls in (("http", None), ("https", cert)):
            for count in counts:
                s = Setup(binary, count, tls, os.path.join(work, f"{scheme}-{count}"))
                try:
                    jt, ct = [], []
                    for _ in range(args.runs):
                        jt.append(timed(s.jovix, s.env))
                        ct.append(timed(s.curl, s.env))
                    jmin, jmed, cmin, cmed = min(jt), statistics.median(jt), min(ct), statistics.median(ct)
                    print(f"{scheme:8} {count:>10} {len(s.urls):>8}   {ms(jmin):>10} / {ms(jmed):>9}   "
                          f"{ms(cmin):>10} / {ms(cmed):>9}   {jmin / cmin:.2f}x / {jmed / cmed:.2f}x", flush=True)
                finally:
                    s.stop()
        count = max(counts)
        s = Setup(binary, count, None, os.path.join(work, f"rss-{count}"))
        try:
            body = s.body_size("/api/v0/workspaces")
            jrss = peak_rss_kib(s.jovix, s.env)
            crss = peak_rss_kib(s.curl, s.env)
        finally:
            s.stop()
        print(f"peak RSS over {count} workspaces (workspace list bodies {body / 1e6:.1f} MB): "
              f"jovix {jrss * 1024 / 1e6:.1f} MB ({jrss * 1024 / body:.2f}x the bodies), curl {crss * 1024 / 1e6:.1f} MB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
