#!/usr/bin/python3
"""Initial transfer of many small files with `jovix sync --init`: local rsync,
this program as rsync's remote shell, and the fake deployment's exec socket
carrying rsync's server to a local folder (the same remote shell stand-in as
the sync tests).

    bench/sync/run.sh [build dir] [--files 2000] [--size 1024]

Prints the wall time of the whole command and files per second.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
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
            t0 = time.perf_counter()
            r = subprocess.run([wrapper, "sync", "--init", local, "dev:bench"], env=env, cwd=home,
                               stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=1800)
            secs = time.perf_counter() - t0
        finally:
            fake.stop()
        if r.returncode != 0:
            sys.exit(f"sync failed ({r.returncode}):\n{r.stderr}")
        got = sum(len(files) for _, _, files in os.walk(os.path.join(remote, "bench")))
        if got != args.files:
            sys.exit(f"{got} of {args.files} files arrived")
        total = args.files * args.size
        print(f"sync --init: {args.files} files of {args.size} bytes ({total / 1e6:.1f} MB) in {secs:.2f} s = "
              f"{args.files / secs:.0f} files/s, {total / secs / 1e6:.2f} MB/s")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
