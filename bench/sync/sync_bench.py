#!/usr/bin/python3
"""Initial transfer of many small files with `jovix sync --init`: local rsync,
this program as rsync's remote shell, and the fake deployment's exec socket
carrying rsync's server to a local folder (the same remote shell stand-in as
the sync tests).

    bench/sync/run.sh [build dir] [--files 2000] [--size 1024] [--runs 1]

Prints the wall time of the whole command and files per second. Beside it, in
turn with it, the same transfer made by rsync itself with the arguments the
command gives it, over the same remote shell and exec socket: the difference is
what the command adds (its lookups, the remote rsync's version check, its own
start).
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import statistics
import time

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "fakedeploy"))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
import control  # noqa: E402
from test_sync import DEV_ID, SHIM  # noqa: E402


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default=os.path.join(REPO, "build"))
    ap.add_argument("--files", type=int, default=2000)
    ap.add_argument("--size", type=int, default=1024, help="bytes per file")
    ap.add_argument("--runs", type=int, default=1, help="runs of each, taken in turn")
    args = ap.parse_args()
    binary = os.path.abspath(os.path.join(args.build, "cmd", "jovix", "jovix"))
    if not os.path.exists(binary):
        sys.exit(f"{binary} not found: build the jovix target first")

    work = tempfile.mkdtemp(prefix="sync-bench-")
    try:
        home, local, remote, bindir = (os.path.join(work, d) for d in ("home", "local", "remote", "bin"))
        for d in (home, local, remote, bindir):
            os.makedirs(d)
        for i in range(args.files):
            sub = os.path.join(local, f"d{i // 100:03d}")
            os.makedirs(sub, exist_ok=True)
            with open(os.path.join(sub, f"f{i:05d}.txt"), "wb") as f:
                f.write(os.urandom(args.size))
        shim = os.path.join(bindir, "shim.py")
        with open(shim, "w") as f:
            f.write(SHIM)
        wrapper = os.path.join(bindir, "jovix")
        with open(wrapper, "w") as f:
            f.write(textwrap.dedent(f'''\
                #!/bin/bash
                if [ "$1" = sh ]; then shift; exec /usr/bin/python3 {shim} "$@"; fi
                exec -a "$0" {binary} "$@"
            '''))
        os.chmod(wrapper, 0o755)

        state = control.load_sample_state()
        state["exec_dirs"] = {DEV_ID: remote}
        fake = control.FakeDeployment.start(state)
        try:
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), JOVIX_URL=fake.url,
                       JOVIX_TOKEN=fake.token, SHIM_WORKSPACE=DEV_ID)
            target = os.path.join(remote, "bench")

            def timed(cmd):
                shutil.rmtree(target, ignore_errors=True)
                t0 = time.perf_counter()
                r = subprocess.run(cmd, env=env, cwd=home, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=1800)
                secs = time.perf_counter() - t0
                if r.returncode != 0:
                    sys.exit(f"{cmd[0]} failed ({r.returncode}):\n{r.stderr}")
                got = sum(len(files) for _, _, files in os.walk(target))
                if got != args.files:
                    sys.exit(f"{got} of {args.files} files arrived")
                return secs

            jovix = [wrapper, "sync", "--init", local, "dev:bench"]
            rsync = ["rsync", "-zz", "-a", "--delete", "-e", wrapper + " sh", local + "/.", "dev:bench"]
            jt, rt = [], []
            for _ in range(args.runs):
                jt.append(timed(jovix))
                rt.append(timed(rsync))
        finally:
            fake.stop()
        total = args.files * args.size
        secs = statistics.median(jt)
        print(f"sync --init: {args.files} files of {args.size} bytes ({total / 1e6:.1f} MB) in {secs:.2f} s = "
              f"{args.files / secs:.0f} files/s, {total / secs / 1e6:.2f} MB/s")
        print(f"{'':26} {'min':>8} {'median':>8}")
        print(f"{'sync --init':26} {min(jt):7.3f}s {statistics.median(jt):7.3f}s")
        print(f"{'rsync, same remote shell':26} {min(rt):7.3f}s {statistics.median(rt):7.3f}s")
        print(f"{'ratio':26} {min(jt) / min(rt):7.2f}x {statistics.median(jt) / statistics.median(rt):7.2f}x")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
