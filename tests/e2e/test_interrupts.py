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
