"""Ending commands early: signals that arrive while a command waits on the
user or on the deployment leave the terminal as it was and no process behind."""

import os
import signal
import termios

import pytest

from conftest import wait_until


def _terminal_cooked(pty):
    # On Linux the master's settings calls reach the slave's settings.
    attrs = termios.tcgetattr(pty.master)
    lflag, oflag = attrs[3], attrs[1]
    return bool(lflag & termios.ECHO) and bool(lflag & termios.ICANON) and bool(lflag & termios.ISIG) \
        and bool(oflag & termios.OPOST)


# A signal from outside (a closed terminal, a timeout wrapper, kill) during a
# yes/no question: the question switched the terminal to raw mode, which must
# not outlive the process; the signal still ends it.
@pytest.mark.parametrize("sig", [signal.SIGTERM, signal.SIGHUP, signal.SIGINT])
def test_signal_at_confirmation_restores_terminal(jovix, fake, sig):
    p = jovix.spawn_pty("workspaces", "rm", "dev")
    p.expect(r"\[y/N\]: ")
    assert wait_until(lambda: not (termios.tcgetattr(p.master)[3] & termios.ICANON))
    os.kill(p.proc.pid, sig)
    assert p.wait() == -sig
    assert _terminal_cooked(p)
    assert not fake.requests(method="DELETE")


# A build log that breaks off (the deployment went away, the stream closed
# abnormally): the stage that was running when it broke is not shown as done.
def test_broken_build_log_marks_no_running_stage_done(jovix, fake, sample_state):
    ws = "60a1b2c3d4e5f60718293a03"
    entry = {"workspace_id": ws, "build_id": "b1", "time": "2026-03-02T12:00:00Z"}
    sample_state["build_logs"][ws] = [
        {"msg": dict(entry, id="l1", type="start", msg="Rebuilding workspace")},
        {"msg": dict(entry, id="l2", type="stage", msg="Pulling image")},
        {"msg": dict(entry, id="l3", type="stage", msg="Starting container")},
        {"close": {"code": 4000, "reason": "gone"}},
    ]
    fake.set_state(sample_state)
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen")
    assert p.wait() == 1
    # What is left on each line once the spinner's redraws are applied.
    lines = [line.rsplit("\r", 1)[-1].replace("\x1b[K", "") for line in p.text.split("\r\n")]
    pulled = [line for line in lines if "Pulling image" in line]
    starting = [line for line in lines if "Starting container" in line]
    assert pulled and pulled[-1].startswith("\u2705 -- "), p.text
    assert starting and starting[-1].startswith("-- "), p.text
    assert "\u2705 -- " not in starting[-1], p.text
