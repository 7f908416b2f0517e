"""bootstrap (hidden, at the root and under workspaces): unpacks the fake
deployment's binaries archive, then starts the daemons from it and ends when
one of them fails."""

import base64
import copy
import io
import os
import select
import signal
import stat
import tarfile

import pytest

INIT = '#!/bin/sh\n[ "$1" = -s ] && shift\n[ "$1" = -- ] && shift\nexec "$@"\n'


def waiting(mark):
    """A daemon that notes its start (and pid) in the folder MARKS, then waits."""
    return {"content": f'#!/bin/sh\necho $$ > "$MARKS/{mark}"\nexec sleep 120\n', "mode": 0o755}


def failing(mark, output, code):
    return {"content": f'#!/bin/sh\necho $$ > "$MARKS/{mark}"\nprintf \'{output}\'\nexit {code}\n', "mode": 0o755}


def layout(agent, tavrun, ide):
    return {
        "init": {"content": INIT, "mode": 0o755},
        "jovix-cli/jovix": agent,
        "tavrun": tavrun,
        "plexide/bin/plexide": ide,
        "orvane-multi-editor-plugin/plugin.json": "{}",
    }


@pytest.fixture
def marks(tmp_path):
    """The folder the fake daemons note their pids in; what still runs at the
    end is stopped."""
    folder = tmp_path / "marks"
    folder.mkdir()
    yield folder
    for f in folder.iterdir():
        try:
            os.kill(int(f.read_text().strip()), signal.SIGKILL)
        except (ValueError, ProcessLookupError):
            pass


def with_tavpack(fake, sample_state, files):
    state = copy.deepcopy(sample_state)
    state["tavpack"] = {"files": files}
    fake.set_state(state)


def test_dir_is_needed(jovix, fake):
    r = jovix.run("bootstrap")
    assert r.code != 0, r
    assert 'required flag(s) "dir" not set' in r.err, r
    r = jovix.run("workspaces", "bootstrap", "--dir=")
    assert r.code != 0, r
    assert "Must include tavpack location" in r.err, r
    assert "tip: Use --dir=LOCATION" in r.err, r
    assert not fake.requests(path="/downloads/tavpack")


def test_assets_only_unpacks_and_starts_nothing(jovix, fake, sample_state, tmp_path, marks):
    with_tavpack(fake, sample_state, layout(waiting("agent"), waiting("tavrun"), waiting("ide")))
    target = tmp_path / "deep" / "assets"
    r = jovix.run("envs", "bootstrap", "--dir", target, "--assets-only", env={"MARKS": str(marks)})
    assert r.code == 0, r
    assert (target / "init").read_text() == INIT
    assert os.stat(target / "jovix-cli" / "jovix").st_mode & stat.S_IXUSR
    assert (target / "orvane-multi-editor-plugin" / "plugin.json").read_text() == "{}"
    assert "elapsed" not in r.err
    assert list(marks.iterdir()) == []
    assert fake.requests(path="/downloads/tavpack", method="GET")


def test_pull_failures(jovix, fake, sample_state, tmp_path):
    # A body that is not an archive.
    fake.add_override(path="/downloads/tavpack", status=200, body_text="no archive here")
    r = jovix.run("bootstrap", "--dir", tmp_path / "a", "--assets-only")
    assert r.code != 0, r
    assert "Failed to pull tavpack" in r.err and "extract files: " in r.err, r
    fake.clear_overrides()

    # An empty body, or a tar that is not gzip-compressed, is refused too.
    plain = io.BytesIO()
    with tarfile.open(fileobj=plain, mode="w") as tar:
        info = tarfile.TarInfo("init")
        tar.addfile(info, io.BytesIO(b""))
    for name, body in (("empty", b""), ("plain", plain.getvalue())):
        fake.add_override(path="/downloads/tavpack", status=200, body_b64=base64.b64encode(body).decode())
        r = jovix.run("bootstrap", "--dir", tmp_path / name, "--assets-only")
        assert r.code == 1, (name, r)
        assert "Failed to pull tavpack" in r.err, (name, r)
        assert "extract files: the archive is not gzip-compressed" in r.err, (name, r)
        assert os.listdir(tmp_path / name) == [], name
        fake.clear_overrides()

    # An entry that would leave the folder is refused before anything runs.
    with_tavpack(fake, sample_state, {"../escape": "x"})
    r = jovix.run("bootstrap", "--dir", tmp_path / "b", "--assets-only")
    assert r.code != 0, r
    assert 'refusing path "../escape" with ".."' in r.err, r
    assert not (tmp_path / "escape").exists()

    # The folder cannot be made.
    (tmp_path / "file").write_text("")
    r = jovix.run("bootstrap", "--dir", tmp_path / "file" / "sub", "--assets-only")
    assert r.code != 0, r
    assert "Failed to pull tavpack" in r.err and 'mkdir "' in r.err, r


def test_two_failures_are_both_reported(jovix, fake, sample_state, tmp_path, marks):
    with_tavpack(fake, sample_state, layout(failing("agent", "agent broke\\n\\n\\n", 3),
                                            failing("tavrun", "tavrun broke", 4),
                                            waiting("ide")))
    r = jovix.run("bootstrap", "--dir", tmp_path / "d", "--skip-ssh", env={"MARKS": str(marks)})
    assert r.code != 0, r
    assert r.err.count("Launch Jovix agent") == 1, r
    assert r.err.count("Launch Tavrun") == 1, r
    assert "exit status 3" in r.err and "exit status 4" in r.err, r
    # The output without its trailing line feeds, then the next line.
    assert "  | agent broke\r\n\n" in r.err, r
    assert r.err.rstrip().endswith("Failed to launch daemons"), r
    assert r.err.index("Launch Tavrun") < r.err.index("Failed to launch daemons")
    assert (marks / "agent").exists() and (marks / "tavrun").exists()


def test_failing_ssh_agent_starts_no_daemon(jovix, fake, sample_state, tmp_path, marks):
    with_tavpack(fake, sample_state, layout(waiting("agent"), waiting("tavrun"), waiting("ide")))
    bin_dir = tmp_path / "bin"
    bin_dir.mkdir()
    (bin_dir / "sh").write_text("#!/bin/sh\necho no agent here\nexit 1\n")
    (bin_dir / "sh").chmod(0o755)
    path = f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}"
    r = jovix.run("bootstrap", "--dir", tmp_path / "d", env={"MARKS": str(marks), "PATH": path})
    assert r.code != 0, r
    assert "Launch ssh-agent" in r.err and "no agent here" in r.err and "exit status 1" in r.err, r
    assert "Failed to launch daemons" not in r.err
    assert list(marks.iterdir()) == []


def small_archive():
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tar:
        data = b"fake\n"
        info = tarfile.TarInfo("VERSION")
        info.size = len(data)
        tar.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def test_verbose_reports_progress(jovix, fake, tmp_path):
    # The first bytes, then a pause past the first report.
    body = base64.b64encode(small_archive()).decode()
    fake.add_override(path="/downloads/tavpack", status=200, body_b64=body, stall_after=10, stall_ms=2600)
    r = jovix.run("-v", "bootstrap", "--dir", tmp_path / "d", "--assets-only")
    assert r.code == 0, r
    assert "   2s elapsed: " in r.err, r
    assert "% of extraction complete (10 B/" in r.err, r
    assert (tmp_path / "d" / "VERSION").read_text() == "fake\n"


def test_what_daemons_started_ends_with_bootstrap(jovix, fake, sample_state, tmp_path, marks):
    # The agent fails once the IDE server runs (under sh -c, piped to tee);
    # the IDE server must not outlive bootstrap.
    fifo = tmp_path / "ide-up"
    os.mkfifo(fifo)
    ide = {"content": '#!/bin/sh\necho $$ > "$MARKS/ide"\necho up > "$SYNC"\nexec sleep 120\n', "mode": 0o755}
    agent = {"content": '#!/bin/sh\nread up < "$SYNC"\necho agent broke\nexit 3\n', "mode": 0o755}
    with_tavpack(fake, sample_state, layout(agent, waiting("tavrun"), ide))
    r = jovix.run("bootstrap", "--dir", tmp_path / "d", "--skip-ssh", env={"MARKS": str(marks), "SYNC": str(fifo)})
    assert r.code != 0, r
    assert "Launch Jovix agent" in r.err and "exit status 3" in r.err, r
    for name in ("ide", "tavrun"):
        if not (marks / name).exists():  # never got to start
            continue
        pid = int((marks / name).read_text().strip())
        try:
            fd = os.pidfd_open(pid)
        except ProcessLookupError:
            continue
        try:
            # The cap only keeps a failing test from hanging.
            ready, _, _ = select.select([fd], [], [], 30)
            assert ready, f"{name} daemon still runs"
        finally:
            os.close(fd)
