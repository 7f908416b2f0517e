"""The process frame through the built binary: exit statuses and the one
message a failure prints and its colours, the root help and its flag
defaults, the version line, the profiling switch and the quit-signal dump."""

import errno
import os
import pty
import re
import select
import shutil
import signal
import socket
import stat
import subprocess
import time
import tty

import pytest

from conftest import DEFAULT_TIMEOUT, catches_signal, wait_until


def test_no_argument_prints_the_root_help(jovix):
    r = jovix.run(deployment=None)
    assert r.code == 0, r
    assert r.out.startswith("jovix provides a CLI for working with an existing Jovix installation\n\n"
                            "Usage:\n  jovix [command]\n"), r
    assert r.err == ""
    # Hidden commands are not listed.
    assert "gen-docs" not in r.out, r


def test_url_default_from_the_environment_shows_in_help(jovix):
    r = jovix.run("logout", "--help", deployment=None, env={"JOVIX_URL": "https://env.example"})
    assert r.code == 0, r
    assert 'access url of the Jovix deployment. (default "https://env.example")' in r.out, r


@pytest.mark.parametrize("args, message", [
    (["nosuch"], 'unknown command "nosuch" for "jovix"'),
    (["--nosuch"], "unknown flag: --nosuch"),
    (["logout", "--bogus"], "unknown flag: --bogus"),
    (["completion"], "accepts 1 arg(s), received 0"),
    (["completion", "ksh"], 'invalid argument "ksh" for "jovix completion"'),
])
def test_framework_refusals_are_one_fatal_message(jovix, args, message):
    r = jovix.run(*args, deployment=None)
    assert r.code == 1, r
    assert r.out == ""
    assert r.err == f"fatal: {message}\r\n\n", r


@pytest.mark.parametrize("command, usage", [
    ("login", "jovix login [Jovix URL eg. https://jovix.example.com/] [flags]"),
    ("gen-docs", "jovix gen-docs [dir_path] [flags]"),
])
def test_exact_args_refusal_carries_usage_and_tip(jovix, command, usage):
    r = jovix.run(command, deployment=None)
    assert r.code == 1, r
    assert r.out == "", r
    assert r.err == (
        "error: accepts 1 arg(s), received 0\r\n"
        f"  | usage: {usage}\r\n"
        "  | \r\n"
        '  | tip: use "--help" for more info\r\n'
        "\n"), r


def test_version_flag_and_short_verbose(jovix):
    r = jovix.run("--version", deployment=None)
    assert r.code == 0, r
    assert re.fullmatch(r"jovix version v\d+\.\d+\.\d+\S* (g\+\+|clang) \S+ linux/(amd64|arm64|386|arm)\n",
                        r.out), r
    r = jovix.run("-v", deployment=None)
    assert r.code == 0, r
    assert "version" not in r.out.splitlines()[0]


@pytest.fixture
def port_6060_taken():
    """Holds 127.0.0.1:6060 for the test; when another process holds it, it is
    taken all the same."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    try:
        s.bind(("127.0.0.1", 6060))
        s.listen(1)
    except OSError as e:
        if e.errno != errno.EADDRINUSE:
            s.close()
            pytest.skip(f"cannot hold port 6060: {e}")
    yield
    s.close()


@pytest.mark.parametrize("value", ["0", "false", "1"])
def test_profiling_on_a_taken_port_is_one_line_and_the_command_runs(jovix, port_6060_taken, value):
    r = jovix.run("logout", deployment=None, env={"PPROF": value})
    assert r.code == 0, r
    lines = r.err.split("\n")
    assert len(lines) == 3 and lines[2] == "", r
    assert re.fullmatch(r"\d{4}/\d\d/\d\d \d\d:\d\d:\d\d listen tcp 127\.0\.0\.1:6060: bind: "
                        r"address already in use", lines[0]), r
    assert lines[1] == "info: no active session\r", r


def test_empty_profiling_switch_starts_nothing(jovix, port_6060_taken):
    r = jovix.run("logout", deployment=None, env={"PPROF": ""})
    assert r.code == 0, r
    assert r.err == "info: no active session\r\n", r


def listens_on_6060(pid):
    """Whether 127.0.0.1:6060 is listened on in the process's network namespace."""
    with open(f"/proc/{pid}/net/tcp") as f:
        for line in f.readlines()[1:]:
            fields = line.split()
            if fields[1] == "0100007F:17AC" and fields[3] == "0A":
                return True
    return False


# Exit status of the wrapper when the network namespace could not be set up.
NO_NAMESPACE = 125


@pytest.mark.parametrize("value, listens", [("0", True), ("false", True), ("", False)])
def test_profiling_server_listens_for_any_non_empty_value(jovix, tmp_path, value, listens):
    ip, unshare = shutil.which("ip", path="/usr/sbin:/sbin:/usr/bin:/bin"), shutil.which("unshare")
    if not ip or not unshare:
        pytest.skip("no ip or unshare here")
    # gen-docs waits in open() on a FIFO page while the port is looked at,
    # in a network namespace of its own so the fixed port is private to it.
    docs = tmp_path / "docs"
    docs.mkdir()
    fifo = docs / "jovix_completion.md"
    os.mkfifo(fifo)
    os.makedirs(jovix.home, exist_ok=True)
    script = f'{ip} link set lo up || exit {NO_NAMESPACE}; exec "$0" gen-docs "$1"'
    proc = subprocess.Popen([unshare, "--net", "sh", "-c", script, jovix.binary, str(docs)],
                            env=jovix.env(None, {"PPROF": value}), cwd=jovix.home,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    reader = None
    try:
        # The quit handler is installed after the server has been started.
        ready = wait_until(lambda: catches_signal(proc.pid, signal.SIGQUIT) or proc.poll() is not None,
                           timeout=DEFAULT_TIMEOUT) and proc.poll() is None
        if not ready:
            out, err = proc.communicate(timeout=DEFAULT_TIMEOUT)
            if proc.returncode in (1, NO_NAMESPACE) and b"jovix" not in out:
                pytest.skip(f"no network namespace here: {err!r}")
            pytest.fail(f"gen-docs ended early: {proc.returncode} {err!r}")
        assert listens_on_6060(proc.pid) == listens, f"PPROF={value!r}"
        # A reader lets the page's open() return; the page fits the FIFO.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK | os.O_CLOEXEC)
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while proc.poll() is None and time.monotonic() < deadline:
            try:
                os.read(reader, 65536)
            except BlockingIOError:
                pass
            time.sleep(0.01)
        out, err = proc.communicate(timeout=DEFAULT_TIMEOUT)
        assert proc.returncode == 0, err
        assert err == b"", err
        assert (docs / "jovix_logout.md").exists()
    finally:
        if reader is not None:
            os.close(reader)
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def read_until(fd, pattern, deadline):
    """Reads fd until pattern (bytes) has appeared; returns what was read."""
    got = b""
    while pattern not in got:
        left = deadline - time.monotonic()
        assert left > 0, f"{pattern!r} did not appear in {got!r}"
        ready, _, _ = select.select([fd], [], [], left)
        if not ready:
            continue
        chunk = os.read(fd, 65536)
        assert chunk, f"end of output before {pattern!r}: {got!r}"
        got += chunk
    return got


def test_quit_signal_writes_a_dump_and_the_command_goes_on(jovix, tmp_path):
    # login waits for the pasted token: a command that blocks on its input.
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    opener = bin_dir / "xdg-open"
    opener.write_text("#!/bin/sh\nexit 0\n")
    opener.chmod(0o755)
    env = jovix.env(None, {"PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}"})
    os.makedirs(jovix.home, exist_ok=True)
    proc = subprocess.Popen([jovix.binary, "login", "http://127.0.0.1:9/"], env=env, cwd=jovix.home,
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            start_new_session=True)
    try:
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        read_until(proc.stdout.fileno(), b"Paste token here: ", deadline)
        dumps = []
        for _ in range(2):
            proc.send_signal(signal.SIGQUIT)
            err = read_until(proc.stderr.fileno(), b".dump\"\n", deadline).decode()
            assert err.startswith("SIGQUIT:\nthreads: "), err
            m = re.search(r'writing dump to "([^"]+)"\n$', err)
            assert m, err
            dumps.append(m.group(1))
        proc.stdin.close()
        assert proc.wait(timeout=DEFAULT_TIMEOUT) == 1
        rest = proc.stderr.read().decode()
        assert rest.startswith("fatal: login error: ping API with credentials: "), rest
        for path in dumps:
            assert os.path.dirname(path) == jovix.home
            assert re.fullmatch(r"jovix-agent-\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z\.dump",
                                os.path.basename(path)), path
            assert os.path.getsize(path) > 0
            assert stat.S_IMODE(os.stat(path).st_mode) == 0o600, path
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        proc.stdout.close()
        proc.stderr.close()


def run_with_terminal(jovix, args, env, stream="stdout"):
    """Runs jovix with one stream ("stdout" or "stderr") on a pseudo-terminal
    that passes bytes unchanged and the other on a pipe; returns the exit
    status and what standard error received."""
    master, slave = pty.openpty()
    tty.setraw(slave)
    on_terminal = {"stdout": slave} if stream == "stdout" else {"stderr": slave}
    pipes = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, **on_terminal}
    try:
        proc = subprocess.Popen([jovix.binary, *args], env=jovix.env(None, env), cwd=jovix.home,
                                stdin=subprocess.DEVNULL, start_new_session=True, **pipes)
    finally:
        os.close(slave)
    try:
        _, err = proc.communicate(timeout=DEFAULT_TIMEOUT)
        if stream == "stderr":
            err = b""
            while select.select([master], [], [], 0)[0]:
                try:
                    chunk = os.read(master, 65536)
                except OSError:  # EIO: nothing left
                    break
                if not chunk:
                    break
                err += chunk
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
        os.close(master)
    return proc.returncode, err


RED, BOLD, RESET = "\x1b[31m", "\x1b[1m", "\x1b[0m"


# Colour is decided by standard output being a terminal, TERM and NO_COLOR,
# although the messages go to standard error.
@pytest.mark.parametrize("env, stream, coloured", [
    ({"TERM": "xterm"}, "stdout", True),
    ({}, "stdout", True),
    ({"TERM": "xterm", "NO_COLOR": ""}, "stdout", False),
    ({"TERM": "xterm", "NO_COLOR": "1"}, "stdout", False),
    ({"TERM": "dumb"}, "stdout", False),
    ({"TERM": "xterm"}, "stderr", False),
])
def test_refusal_colours_follow_standard_output(jovix, env, stream, coloured):
    os.makedirs(jovix.home, exist_ok=True)
    code, err = run_with_terminal(jovix, ["login"], env, stream)
    assert code == 1
    if coloured:
        bar = f"  {RED}|{RESET} "
        want = (f"{RED}error{RESET}: {BOLD}accepts 1 arg(s), received 0{RESET}\r\n"
                f"{bar}{BOLD}usage: {RESET}jovix login [Jovix URL eg. https://jovix.example.com/] [flags]\r\n"
                f"{bar}\r\n"
                f"{bar}{BOLD}tip:{RESET} use \"--help\" for more info\r\n"
                "\n")
    else:
        want = ("error: accepts 1 arg(s), received 0\r\n"
                "  | usage: jovix login [Jovix URL eg. https://jovix.example.com/] [flags]\r\n"
                "  | \r\n"
                '  | tip: use "--help" for more info\r\n'
                "\n")
    assert err.decode() == want
