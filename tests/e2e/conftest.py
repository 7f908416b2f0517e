"""Fixtures of the end-to-end suites: the fake deployment, and the built jovix
binary run with a clean home against it (plainly or under a pseudo-terminal)."""

import copy
import ctypes
import dataclasses
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import termios
import time

import pytest

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(REPO, "tests", "fakedeploy"))
sys.path.insert(0, os.path.join(REPO, "tests", "tools"))

from control import FakeDeployment, FakeDeploymentError, header, load_sample_state  # noqa: E402,F401
from netns import NetnsPair  # noqa: E402

CLONE_NEWNET = 0x40000000

DEFAULT_TIMEOUT = 60.0


def build_dir():
    return os.environ.get("JOVIX_BUILD_DIR") or os.path.join(REPO, "build")


def jovix_binary():
    return os.environ.get("JOVIX_BINARY") or os.path.join(build_dir(), "cmd", "jovix", "jovix")


# The fake deployment ----------------------------------------------------------

@pytest.fixture
def sample_state():
    """A fresh copy of tests/fakedeploy/sample-state.json to adjust before starting."""
    return copy.deepcopy(load_sample_state())


@pytest.fixture
def fake_factory(tmp_path):
    """start(state=None, **kw) -> FakeDeployment; state is a dict, a path or None
    (the sample). Every fake started is stopped after the test."""
    started = []

    def start(state=None, **kwargs):
        workdir = tmp_path / f"fake{len(started)}"
        fake = FakeDeployment.start(state, workdir=str(workdir), **kwargs)
        started.append(fake)
        return fake

    yield start
    for fake in started:
        fake.stop()


@pytest.fixture(scope="session")
def _shared_fake(tmp_path_factory):
    fake = FakeDeployment.start(None, workdir=str(tmp_path_factory.mktemp("shared-fake")))
    yield fake
    fake.stop()


@pytest.fixture
def fake(_shared_fake):
    """The fake deployment with the sample state, reset for each test (one
    process per test session; use fake_factory for a process of your own)."""
    if _shared_fake.proc.poll() is not None:
        pytest.fail(f"the shared fake deployment died:\n{_shared_fake.log()}")
    _shared_fake.reset()
    return _shared_fake


# Running jovix ------------------------------------------------------------------

@dataclasses.dataclass
class Result:
    code: int
    stdout: bytes
    stderr: bytes

    @property
    def out(self):
        return self.stdout.decode("utf-8", "replace")

    @property
    def err(self):
        return self.stderr.decode("utf-8", "replace")

    def __str__(self):
        return f"exit {self.code}\n--- stdout ---\n{self.out}\n--- stderr ---\n{self.err}"


_DEFAULT = object()


class Jovix:
    """Runs the built binary with HOME and XDG_CONFIG_HOME in a private folder
    and JOVIX_URL/JOVIX_TOKEN pointing at a fake deployment (the test's `fake`
    unless another one, or None for neither variable, is given)."""

    def __init__(self, home, get_fake):
        self.home = str(home)
        self._get_fake = get_fake
        self.binary = jovix_binary()

    def env(self, deployment=_DEFAULT, extra=None):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "LANG": "C.UTF-8",
            "TMPDIR": os.environ.get("TMPDIR", "/tmp"),
        }
        for key in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
            if key in os.environ:
                env[key] = os.environ[key]
        if deployment is _DEFAULT:
            deployment = self._get_fake()
        if deployment is not None:
            env["JOVIX_URL"] = deployment.url
            env["JOVIX_TOKEN"] = deployment.token
        env.update(extra or {})
        return {k: v for k, v in env.items() if v is not None}

    def _check_binary(self):
        if not os.access(self.binary, os.X_OK):
            pytest.fail(f"jovix binary not found at {self.binary}: build it first or set JOVIX_BUILD_DIR")

    def run(self, *args, deployment=_DEFAULT, env=None, stdin=None, cwd=None, timeout=DEFAULT_TIMEOUT):
        """Runs jovix to its end; stdin is bytes or None (no input). Returns a
        Result; a run over the timeout is killed and fails the test."""
        self._check_binary()
        os.makedirs(self.home, exist_ok=True)
        proc = subprocess.Popen(
            [self.binary, *map(str, args)], env=self.env(deployment, env), cwd=cwd or self.home,
            stdin=subprocess.PIPE if stdin is not None else subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        try:
            out, err = proc.communicate(stdin, timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill_group(proc)
            out, err = proc.communicate()
            pytest.fail(f"jovix {' '.join(map(str, args))} ran over {timeout}s\n{Result(-1, out, err)}")
        return Result(proc.returncode, out, err)

    def spawn_pty(self, *args, deployment=_DEFAULT, env=None, rows=24, cols=80, cwd=None):
        """Starts jovix on a pseudo-terminal (stdin, stdout and stderr)."""
        self._check_binary()
        os.makedirs(self.home, exist_ok=True)
        full_env = self.env(deployment, {"TERM": "xterm-256color", **(env or {})})
        return PtyProcess([self.binary, *map(str, args)], full_env, cwd or self.home, rows, cols)


def process_alive(pid):
    """Whether the process exists and is not a zombie."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):
        # the process can go between the open and the read (ESRCH)
        return False


def wait_until(condition, timeout=10.0, interval=0.02):
    """Polls condition() until it holds or the timeout passes; returns its last value."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(interval)
    return bool(condition())


@pytest.fixture
def netns():
    """Moves this test process (and what it starts) into a fresh namespace
    with one veth interface, and back afterwards: WebRTC ignores loopback."""
    libc = ctypes.CDLL(None, use_errno=True)
    home = os.open("/proc/self/ns/net", os.O_RDONLY | os.O_CLOEXEC)
    net = NetnsPair()
    net.start()
    fd = os.open(f"/var/run/netns/{net.ns['a']}", os.O_RDONLY | os.O_CLOEXEC)
    try:
        assert libc.setns(fd, CLONE_NEWNET) == 0, os.strerror(ctypes.get_errno())
        yield net
    finally:
        os.close(fd)
        libc.setns(home, CLONE_NEWNET)
        os.close(home)
        net.close()


AGENT_TOKEN = "sample-agent-token-dev"  # the sample deployment's agent token of workspace "dev"
WORKSPACE_DEV = "60a1b2c3d4e5f60718293a01"


@pytest.fixture
def own_agent(jovix, tmp_path):
    """`jovix agent start` as the agent of the sample's workspace "dev", with its
    standard error in a file (`.log()`); killed at the end of the test."""
    started = []

    def start(fake):
        os.makedirs(jovix.home, exist_ok=True)
        log_path = tmp_path / f"agent-{len(started)}.log"
        with open(log_path, "wb") as log:
            p = subprocess.Popen([jovix.binary, "agent", "start", "--jovix-url", fake.url],
                                 env=jovix.env(None, {"JOVIX_AGENT_TOKEN": AGENT_TOKEN}), cwd=jovix.home,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        p.log = lambda: log_path.read_text(errors="replace")
        started.append(p)
        fake.wait_agent(WORKSPACE_DEV, timeout=20)
        return p

    yield start
    for p in started:
        if p.poll() is None:
            p.kill()
        p.wait()


def catches_signal(pid, sig):
    """Whether the process has a handler of its own for sig (its SigCgt mask)."""
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("SigCgt:"):
                    return bool(int(line.split()[1], 16) >> (int(sig) - 1) & 1)
    except OSError:
        pass
    return False


def _kill_group(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


class PtyProcess:
    """A process on a pseudo-terminal: write() input, expect() output, wait()."""

    def __init__(self, argv, env, cwd, rows, cols):
        master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

        def adopt_tty():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        try:
            self.proc = subprocess.Popen(argv, env=env, cwd=cwd, stdin=slave, stdout=slave, stderr=slave,
                                         start_new_session=True, preexec_fn=adopt_tty)
        finally:
            os.close(slave)
        self.master = master
        self.output = bytearray()
        self._eof = False

    def _read_some(self, timeout):
        if self._eof:
            return False
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return False
        try:
            data = os.read(self.master, 65536)
        except OSError:
            data = b""
        if not data:
            self._eof = True
            return False
        self.output += data
        return True

    def expect(self, pattern, timeout=DEFAULT_TIMEOUT):
        """Waits until the output so far matches the regex (bytes or text);
        returns the match. Fails the test on timeout or end of output."""
        if isinstance(pattern, str):
            pattern = pattern.encode()
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            m = rx.search(self.output)
            if m:
                return m
            left = deadline - time.monotonic()
            if left <= 0 or (self._eof and not self._read_some(0)):
                pytest.fail(f"pty output never matched {pattern!r}; output so far:\n{bytes(self.output)!r}")
            self._read_some(min(left, 0.5))

    def write(self, data):
        if isinstance(data, str):
            data = data.encode()
        os.write(self.master, data)

    def resize(self, rows, cols):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))

    def wait(self, timeout=DEFAULT_TIMEOUT):
        """Reads the rest of the output and returns the exit code."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self._eof and self.proc.poll() is None:
                time.sleep(0.01)
            if not self._read_some(0.1) and self.proc.poll() is not None:
                while self._read_some(0.05):
                    pass
                return self.proc.returncode
        self.close()
        pytest.fail(f"pty process ran over {timeout}s; output:\n{bytes(self.output)!r}")

    @property
    def text(self):
        return self.output.decode("utf-8", "replace")

    def close(self):
        if self.proc.poll() is None:
            _kill_group(self.proc)
            self.proc.wait()
        if self.master is not None:
            os.close(self.master)
            self.master = None


@pytest.fixture
def jovix(tmp_path, request):
    runner = Jovix(tmp_path / "home", lambda: request.getfixturevalue("fake"))
    spawned = []
    original = runner.spawn_pty

    def spawn_pty(*args, **kwargs):
        p = original(*args, **kwargs)
        spawned.append(p)
        return p

    runner.spawn_pty = spawn_pty
    yield runner
    for p in spawned:
        p.close()
