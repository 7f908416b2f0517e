"""Starts, drives and stops a fake deployment process from a test or a script.

    with FakeDeployment.start(state_dict_or_path, workdir) as fake:
        fake.url, fake.token           # where jovix should point
        fake.requests()                # recorded requests (dicts)
        fake.add_override(method="GET", path="/api/v0/users/me", status=500)
"""

import base64
import json
import os
import ssl
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = os.path.join(HERE, "fakedeploy.py")
SAMPLE_STATE = os.path.join(HERE, "sample-state.json")
PYTHON = "/usr/bin/python3"
START_TIMEOUT = 20.0


def load_sample_state():
    with open(SAMPLE_STATE, encoding="utf-8") as f:
        return json.load(f)


class FakeDeploymentError(Exception):
    pass


class FakeDeployment:
    def __init__(self, proc, port, host, workdir, state, scheme="http"):
        self.proc = proc
        self.port = port
        self.host = host
        self.workdir = workdir
        self.url = f"{scheme}://{host}:{port}"
        self._control_url = self.url
        self._initial_token = self._first_token(state)
        self.token = self._initial_token

    def _set_listen_host(self, listen_host):
        if listen_host in ("0.0.0.0", "::"):
            self._control_url = self.url.replace(f"//{self.host}:", "//127.0.0.1:")

    @staticmethod
    def _first_token(state):
        return next(iter((state or {}).get("sessions") or {}), "")

    @classmethod
    def start(cls, state=None, workdir=None, host="127.0.0.1", url_host=None, tls=None, extra_args=()):
        """Starts the fake with a state (a dict, a file path or None for the
        sample) and waits until it listens on host. url_host is the host put
        into `url` (default host; useful with "0.0.0.0"); tls is a pair of PEM
        files (certificate, key) to serve HTTPS."""
        extra_args = list(extra_args)
        if tls:
            extra_args += ["--tls-cert", str(tls[0]), "--tls-key", str(tls[1])]
        workdir = workdir or tempfile.mkdtemp(prefix="fakedeploy-")
        os.makedirs(workdir, exist_ok=True)
        if state is None:
            state = load_sample_state()
        if isinstance(state, (str, os.PathLike)):
            with open(state, encoding="utf-8") as f:
                state = json.load(f)
        state_path = os.path.join(workdir, "fake-state.json")
        with open(state_path, "w", encoding="utf-8") as f:
            json.dump(state, f)
        port_file = os.path.join(workdir, "fake-port")
        log_path = os.path.join(workdir, "fake.log")
        log = open(log_path, "wb")
        try:
            proc = subprocess.Popen(
                [PYTHON, PROGRAM, "--state", state_path, "--host", host, "--port-file", port_file,
                 "--exit-with-parent", *extra_args],
                stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, close_fds=True)
        finally:
            log.close()
        try:
            return cls._await_start(proc, port_file, log_path, state, host, url_host, tls, workdir)
        except BaseException:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
            raise

    @classmethod
    def _await_start(cls, proc, port_file, log_path, state, host, url_host, tls, workdir):
        deadline = time.monotonic() + START_TIMEOUT
        while not os.path.exists(port_file):
            if proc.poll() is not None or time.monotonic() > deadline:
                with open(log_path, "rb") as f:
                    output = f.read().decode(errors="replace")
                raise FakeDeploymentError(f"fake deployment did not start:\n{output}")
            time.sleep(0.01)
        with open(port_file) as f:
            port = int(f.read().strip())
        fake = cls(proc, port, url_host or host, workdir, state, "https" if tls else "http")
        fake._set_listen_host(host)
        return fake

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()

    def log(self):
        with open(os.path.join(self.workdir, "fake.log"), "rb") as f:
            return f.read().decode(errors="replace")

    # Control endpoints ----------------------------------------------------

    def _call(self, method, path, value=None):
        data = None if value is None else json.dumps(value).encode()
        req = urllib.request.Request(self._control_url + "/__fake/" + path, data=data, method=method)
        context = None
        if self._control_url.startswith("https:"):
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE  # the control channel only; tests check TLS themselves
        try:
            with urllib.request.urlopen(req, timeout=10, context=context) as resp:
                return json.loads(resp.read() or b"null")
        except urllib.error.HTTPError as e:
            raise FakeDeploymentError(f"{method} /__fake/{path}: {e.code} {e.read().decode(errors='replace')}")

    def requests(self, path=None, method=None, since=0):
        """Recorded requests, oldest first, optionally filtered by exact path
        (raw or decoded) and method. Each has "body_bytes" decoded."""
        out = []
        for r in self._call("GET", f"requests?since={since}")["requests"]:
            if path is not None and path not in (r["path"], r["decoded_path"]):
                continue
            if method is not None and r["method"] != method:
                continue
            r["body_bytes"] = base64.b64decode(r["body_b64"])
            out.append(r)
        return out

    def clear_requests(self):
        self._call("DELETE", "requests")

    def state(self):
        return self._call("GET", "state")

    def set_state(self, state):
        """Replaces the state; the token becomes the state's first session."""
        self._call("POST", "state", state)
        self.token = self._first_token(state)

    def reset(self):
        """Back to the starting state, overrides and token, with an empty log."""
        self._call("POST", "reset")
        self.token = self._initial_token

    def add_override(self, **override):
        """Adds one override: method, path (or path_prefix, query), status,
        body / body_text / body_b64, headers, content_type, delay_ms, count."""
        return self._call("POST", "overrides", override)["overrides"][-1]

    def overrides(self):
        return self._call("GET", "overrides")["overrides"]

    def clear_overrides(self):
        self._call("DELETE", "overrides")

    def agents(self):
        return self._call("GET", "agents")["agents"]

    def wait_agent(self, workspace_id, timeout=10.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.agents().get(workspace_id):
                return
            time.sleep(0.02)
        raise FakeDeploymentError(f"no agent connected for workspace {workspace_id} within {timeout}s")


def header(record, name):
    """The values of a header in a recorded request, case-insensitively."""
    return [v for k, v in record["headers"] if k.lower() == name.lower()]


def main(argv):
    """control.py [--state FILE] [-- COMMAND ARGS...]: starts the fake (the sample
    state by default); with a command, runs it with JOVIX_URL and JOVIX_TOKEN set
    and exits with its status, else serves until interrupted."""
    import argparse

    command = []
    if "--" in argv:
        command = argv[argv.index("--") + 1 :]
        argv = argv[: argv.index("--")]
    p = argparse.ArgumentParser(description="run the fake deployment")
    p.add_argument("--state", help="state file (default: the sample state)")
    args = p.parse_args(argv)
    with tempfile.TemporaryDirectory(prefix="fakedeploy-") as workdir:
        fake = FakeDeployment.start(args.state, workdir=workdir)
        try:
            if command:
                env = dict(os.environ, JOVIX_URL=fake.url, JOVIX_TOKEN=fake.token)
                try:
                    return subprocess.call(command, env=env)
                except OSError as e:
                    print(f"control.py: cannot run {command[0]}: {e}", file=sys.stderr)
                    return 127
            print(f"JOVIX_URL={fake.url} JOVIX_TOKEN={fake.token}", flush=True)
            try:
                fake.proc.wait()
            except KeyboardInterrupt:
                pass
            return 0
        finally:
            fake.stop()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
