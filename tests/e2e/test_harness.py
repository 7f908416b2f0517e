"""The runner fixtures themselves, checked with a stand-in program so that they
hold whatever the real binary does, plus one run of the real binary."""

import os
import stat
import subprocess

import pytest

from conftest import process_alive, wait_until

HERE = os.path.dirname(os.path.abspath(__file__))


def stand_in(tmp_path, script):
    path = tmp_path / "stand-in"
    path.write_text("#!/bin/sh\n" + script)
    path.chmod(path.stat().st_mode | stat.S_IXUSR)
    return str(path)


FETCH_ME = """
import os, sys, urllib.request
req = urllib.request.Request(os.environ["JOVIX_URL"] + "/api/v0/users/me",
                             headers={"Session-Token": os.environ["JOVIX_TOKEN"]})
sys.stdout.write(urllib.request.urlopen(req).read().decode())
sys.exit(5)
"""


def env_of(result):
    return dict(line.split("=", 1) for line in result.out.splitlines() if "=" in line)


def test_run_isolates_home_and_points_at_the_fake(jovix, fake, tmp_path, monkeypatch):
    monkeypatch.setenv("ENDPOINT_AUTH_HEADER", "leak")
    monkeypatch.setenv("HTTPS_PROXY", "http://127.0.0.1:9")
    jovix.binary = stand_in(tmp_path, 'env; if read x; then echo "stdin=yes"; else echo "stdin=none"; fi\n'
                                      'echo oops >&2; exit 7\n')
    r = jovix.run("a b", "c")
    env = env_of(r)
    assert r.code == 7 and r.stderr == b"oops\n"
    assert env["HOME"] == jovix.home and env["XDG_CONFIG_HOME"] == os.path.join(jovix.home, ".config")
    assert (env["JOVIX_URL"], env["JOVIX_TOKEN"]) == (fake.url, fake.token)
    assert env["stdin"] == "none"
    assert "ENDPOINT_AUTH_HEADER" not in env and "HTTPS_PROXY" not in env


def test_run_with_stdin_extra_env_and_no_deployment(jovix, tmp_path):
    jovix.binary = stand_in(tmp_path, 'echo "url=${JOVIX_URL-unset}"; echo "x=$X"; cat\n')
    r = jovix.run(deployment=None, env={"X": "1"}, stdin=b"typed\n")
    assert r.code == 0 and r.out == "url=unset\nx=1\ntyped\n"


def test_run_over_timeout_fails_and_kills_the_process_group(jovix, tmp_path):
    marker = tmp_path / "child.pid"
    jovix.binary = stand_in(tmp_path, f'sleep 30 & echo $! > {marker}; wait\n')
    with pytest.raises(pytest.fail.Exception, match="ran over"):
        jovix.run(deployment=None, timeout=1)
    child = int(marker.read_text())
    assert wait_until(lambda: not process_alive(child)), "background child outlived the run"


def test_pty_session(jovix, tmp_path):
    jovix.binary = stand_in(tmp_path, 'stty size; [ -t 0 ] && [ -t 1 ] && [ -t 2 ] && echo "all-tty $TERM"\n'
                                      'read line; echo "read:$line"; read line; stty size; exit 4\n')
    p = jovix.spawn_pty(deployment=None, rows=30, cols=90)
    p.expect(r"30 90")
    p.expect(r"all-tty xterm-256color")
    p.write("hello\n")
    p.expect(r"read:hello")
    p.resize(50, 120)
    p.write("\n")
    assert p.wait() == 4
    assert "50 120" in p.text


def test_real_binary_answers_help(jovix):
    r = jovix.run("--help", deployment=None, timeout=30)
    assert r.code == 0, r


def test_sample_state_runner_script(tmp_path):
    """control.py runs a command against the sample deployment and passes its status on."""
    r = subprocess.run(
        ["/usr/bin/python3", os.path.join(HERE, "..", "fakedeploy", "control.py"), "--",
         "/usr/bin/python3", "-c", FETCH_ME],
        capture_output=True, timeout=60, cwd=tmp_path)
    assert r.returncode == 5, r.stderr
    assert b'"email":"ada@example.com"' in r.stdout


def test_fake_does_not_outlive_a_killed_test_run(tmp_path):
    starter = subprocess.Popen(
        ["/usr/bin/python3", "-c",
         "import sys; sys.path.insert(0, sys.argv[1]); import control, time\n"
         "f = control.FakeDeployment.start(None, workdir=sys.argv[2]); print(f.proc.pid, flush=True); time.sleep(60)",
         os.path.join(HERE, "..", "fakedeploy"), str(tmp_path / "fake")],
        stdout=subprocess.PIPE)
    try:
        fake_pid = int(starter.stdout.readline())
    finally:
        starter.kill()
        starter.wait()
        starter.stdout.close()
    assert wait_until(lambda: not process_alive(fake_pid)), "the fake outlived the process that started it"
