"""Whole-program tests of `sync`: real rsync on both ends. rsync's remote shell
is the program itself ("<argv0> sh"); here argv0 is a wrapper whose "sh" mode
carries rsync's server command over the fake deployment's exec socket, as the
ssh tunnel would carry it to the workspace."""

import os
import re
import signal
import subprocess
import textwrap

import pytest

from conftest import wait_until
from wshelp import messages

DEV_ID = "60a1b2c3d4e5f60718293a01"

SHIM = textwrap.dedent('''\
    import asyncio, json, os, sys, time
    import aiohttp

    def write_all(fd, data):
        while data:
            data = data[os.write(fd, data):]

    async def main():
        broken = os.environ.get("SHIM_BROKEN")
        if broken:
            if broken == "garbage":
                write_all(1, b"this is no rsync server\\n" * 8)
            os._exit(0)
        gate = os.environ.get("SHIM_GATE")
        if gate and os.path.exists(gate):
            open(gate + ".waiting", "w").close()
            while os.path.exists(gate):
                time.sleep(0.02)
        # argv: the host, then the remote command, escaped for a shell.
        line = " ".join(sys.argv[2:])
        url = os.environ["JOVIX_URL"].rstrip("/") + "/api/v0/workspaces/%s/proxy/wsep" % os.environ["SHIM_WORKSPACE"]
        code = 255
        async with aiohttp.ClientSession() as s:
            async with s.ws_connect(url, headers={"Session-Token": os.environ["JOVIX_TOKEN"]}, max_msg_size=0) as ws:
                start = {"type": "start", "command": {"command": "sh", "args": ["-c", line], "stdin": True, "tty": False}}
                await ws.send_bytes(json.dumps(start).encode())
                loop = asyncio.get_running_loop()

                async def pump_in():
                    while True:
                        data = await loop.run_in_executor(None, os.read, 0, 60000)
                        if not data:
                            await ws.send_bytes(b'{"type":"close_stdin"}')
                            return
                        await ws.send_bytes(b'{"type":"stdin"}\\n' + data)

                feeder = asyncio.ensure_future(pump_in())
                async for msg in ws:
                    if msg.type != aiohttp.WSMsgType.BINARY:
                        continue
                    head, _, body = msg.data.partition(b"\\n")
                    h = json.loads(head)
                    if h["type"] == "stdout":
                        write_all(1, body)
                    elif h["type"] == "stderr":
                        write_all(2, body)
                    elif h["type"] == "exit_code":
                        code = h["exit_code"]
        # The stdin reader thread may still be blocked: leave without it.
        os._exit(code)

    asyncio.run(main())
''')


@pytest.fixture
def remote(tmp_path, fake, sample_state):
    """The workspace "dev" runs its exec processes in this folder."""
    folder = tmp_path / "remote"
    folder.mkdir()
    sample_state["exec_dirs"] = {DEV_ID: str(folder)}
    fake.set_state(sample_state)
    return folder


@pytest.fixture
def selfcmd(tmp_path, jovix):
    """Runs jovix through a wrapper, so that rsync's remote shell is the wrapper."""
    bindir = tmp_path / "bin"
    bindir.mkdir()
    shim = bindir / "shim.py"
    shim.write_text(SHIM)
    wrapper = bindir / "jovix"
    wrapper.write_text(textwrap.dedent(f'''\
        #!/bin/bash
        if [ "$1" = sh ]; then shift; exec /usr/bin/python3 {shim} "$@"; fi
        exec -a "$0" {jovix.binary} "$@"
    '''))
    wrapper.chmod(0o755)
    jovix.binary = str(wrapper)
    return jovix


def make_tree(root, files):
    for rel, text in files.items():
        p = root / rel
        p.parent.mkdir(parents=True, exist_ok=True)
        p.write_text(text)


def tree(root):
    """{relative path: text, or None for a folder} below root."""
    out = {}
    for dirpath, dirnames, filenames in os.walk(root):
        for d in dirnames:
            out[os.path.relpath(os.path.join(dirpath, d), root)] = None
        for f in filenames:
            p = os.path.join(dirpath, f)
            try:
                with open(p) as fh:
                    out[os.path.relpath(p, root)] = fh.read()
            except FileNotFoundError:
                pass  # removed or renamed by the running sync after the listing
    return out


ENV = {"SHIM_WORKSPACE": DEV_ID}


def test_init_transfers_everything_once(selfcmd, fake, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A", "sub/b.txt": "B", "sub/deep/c.txt": "C", "it's $(x).txt": "D"})
    make_tree(remote, {"code/stray.txt": "only remote"})
    r = selfcmd.run("sync", "--init", str(local), "dev:code", env=ENV)
    assert r.code == 0, r
    assert tree(remote / "code") == tree(local)
    err = messages(r.err)
    assert f"doing initial sync ({local} -> code)" in err
    assert "finished initial sync (" in err
    assert "watching" not in err
    # Set-up: the remote folder, one activity report, the version probe.
    starts = [m["text"] for q in fake.requests(path=f"/api/v0/workspaces/{DEV_ID}/proxy/wsep")
              for m in q.get("ws_in") or [] if m.get("text") and '"start"' in m["text"]]
    assert any('"command":"mkdir","args":["-p","code"]' in s for s in starts), starts
    assert any('"command":"rsync","args":["--version"]' in s for s in starts), starts
    assert fake.state()["activity"] == [{"source": "sync", "workspace_id": DEV_ID}]


def test_debug_rsync_shows_progress(selfcmd, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A" * 100})
    quiet = selfcmd.run("sync", "--init", str(local), "dev:code", env=ENV)
    assert quiet.code == 0, quiet
    assert "100%" not in quiet.out
    (local / "b.txt").write_text("B" * 100)
    loud = selfcmd.run("sync", "--init", str(local), "dev:code", env=dict(ENV, DEBUG_RSYNC="1"))
    assert loud.code == 0, loud
    assert "100%" in loud.out


def spawn(selfcmd, fake, tmp_path, *args, env=None):
    os.makedirs(selfcmd.home, exist_ok=True)
    log = open(tmp_path / "sync.log", "wb")
    proc = subprocess.Popen([selfcmd.binary, *args], env=selfcmd.env(fake, dict(ENV, **(env or {}))),
                            cwd=selfcmd.home, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                            start_new_session=True)
    return proc, lambda: (tmp_path / "sync.log").read_text(errors="replace")


def stop(proc):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def test_watch_applies_changes_and_removals(selfcmd, fake, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"keep.txt": "K", "old/inner.txt": "I"})
    proc, output = spawn(selfcmd, fake, tmp_path, "sync", str(local), "dev:code")
    try:
        assert wait_until(lambda: "watching " in output(), timeout=60), output()
        code = remote / "code"
        assert tree(code) == tree(local)

        steps = [
            lambda: (local / "new.txt").write_text("new"),
            lambda: (local / "keep.txt").write_text("changed"),
            lambda: make_tree(local, {"made/x/y.txt": "Y"}),
            lambda: (local / "new.txt").unlink(),
            lambda: os.rename(local / "old", local / "renamed"),
        ]
        for step in steps:
            step()
            assert wait_until(lambda: tree(code) == tree(local), timeout=30), (tree(code), tree(local), output())
        assert proc.poll() is None, output()
        assert "success: write keep.txt (" in output() or "success: create keep.txt (" in output()
        # One report at the start; the next ones wait for the minute to pass.
        assert len(fake.state()["activity"]) == 1
    finally:
        stop(proc)


def test_overload_restarts_with_a_full_transfer(selfcmd, fake, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A"})
    gate = tmp_path / "gate"
    proc, output = spawn(selfcmd, fake, tmp_path, "sync", str(local), "dev:code", env={"SHIM_GATE": str(gate)})
    try:
        assert wait_until(lambda: "watching " in output(), timeout=60), output()
        # Hold the next transfer while far more changes than the queues take
        # pile up.
        gate.write_text("")
        (local / "first.txt").write_text("1")
        assert wait_until(lambda: (tmp_path / "gate.waiting").exists(), timeout=30), output()
        for i in range(60):
            (local / f"f{i}.txt").write_text(str(i))
        assert wait_until(lambda: "dropped event, sync should restart soon" in output(), timeout=30), output()
        gate.unlink()
        assert wait_until(lambda: output().count("doing initial sync") == 2, timeout=60), output()
        assert wait_until(lambda: output().count("watching ") == 2, timeout=60), output()
        assert tree(remote / "code") == tree(local)
        assert output().count("dropped event") == 1
        # The new run pushes its activity at once again.
        assert len(fake.state()["activity"]) == 2
    finally:
        stop(proc)


def test_single_file_needs_no_rsync(selfcmd, fake, remote, tmp_path):
    make_tree(remote, {"dir/.keep": ""})
    src = tmp_path / "note.txt"
    src.write_text("hello\n")
    no_rsync = dict(ENV, PATH="/nonexistent")
    cases = [("dev:dir", remote / "dir" / "note.txt"), ("dev:dir/", remote / "dir" / "note.txt"),
             ("dev:other.txt", remote / "other.txt")]
    for target, lands in cases:
        r = selfcmd.run("sync", str(src), target, env=no_rsync)
        assert r.code == 0, r
        assert lands.read_text() == "hello\n", target
    # A link to a file is a file too.
    link = tmp_path / "link"
    link.symlink_to(src)
    r = selfcmd.run("sync", str(link), "dev:linked.txt", env=no_rsync)
    assert r.code == 0, r
    assert (remote / "linked.txt").read_text() == "hello\n"


def test_argument_errors(selfcmd, fake, remote, tmp_path):
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    cases = [
        ([str(tmp_path), "dev"], "remote malformatted"),
        ([str(tmp_path / "missing"), "dev:x"], f"stat {tmp_path / 'missing'}: no such file or directory"),
        ([str(fifo), "dev:x"], "local path must lead to a regular file or directory"),
        ([str(tmp_path), "nosuch:x"], "failed to find workspace"),
    ]
    for args, want in cases:
        r = selfcmd.run("sync", *args, env=ENV)
        assert r.code == 1, (args, r)
        assert want in messages(r.err), (args, r.err)
    r = selfcmd.run("sync", str(tmp_path), env=ENV)
    assert r.code == 1, r


@pytest.mark.parametrize("mode,want", [
    ("garbage", "no compatible rsync on remote machine: rsync: exit status 2"),
    ("silent", "protocol datastream error or no remote rsync found: exit status 12"),
])
def test_broken_remote_rsync(selfcmd, remote, tmp_path, mode, want):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A"})
    r = selfcmd.run("sync", "--init", str(local), "dev:code", env=dict(ENV, SHIM_BROKEN=mode))
    assert r.code == 1, r
    assert f"fatal: {want}" in messages(r.err)


def fake_rsync_dir(tmp_path, first_line):
    d = tmp_path / "remote-bin"
    d.mkdir()
    script = d / "rsync"
    script.write_text(f"#!/bin/sh\nprintf '{first_line}'\n")
    script.chmod(0o755)
    return d


@pytest.mark.parametrize("first_line,want", [
    ("rsync  version 0.1  protocol version 20\\n", "rsync protocol mismatch: local = "),
    ("no version here\\n", "unable to determine remote rsync version: proceeding cautiously"),
])
def test_remote_rsync_version(selfcmd, fake_factory, sample_state, tmp_path, monkeypatch, first_line, want):
    # The workspace's rsync: another protocol, or one that cannot be asked.
    remote = tmp_path / "remote"
    remote.mkdir()
    sample_state["exec_dirs"] = {DEV_ID: str(remote)}
    monkeypatch.setenv("PATH", f"{fake_rsync_dir(tmp_path, first_line)}:{os.environ['PATH']}")
    other = fake_factory(sample_state)
    monkeypatch.undo()
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A"})
    r = selfcmd.run("sync", "--init", str(local), "dev:code", deployment=other, env=ENV)
    assert want in messages(r.err), r
    if "mismatch" in want:
        assert r.code == 1
        assert "remote = 20\n" in r.err
        assert not (remote / "code" / "a.txt").exists()


def test_local_rsync_missing_ends_with_a_dated_line(selfcmd, remote, tmp_path):
    local = tmp_path / "local"
    local.mkdir()
    r = selfcmd.run("sync", str(local), "dev:code", env=dict(ENV, PATH="/nonexistent"))
    assert r.code == 1, r
    assert re.search(r'^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d exec: "rsync": executable file not found in \$PATH\n$',
                     messages(r.err), re.M), r.err


def test_link_to_a_folder_is_synced_as_a_folder(selfcmd, fake, remote, tmp_path):
    real = tmp_path / "real"
    make_tree(real, {"a.txt": "A", "sub/b.txt": "B"})
    link = tmp_path / "link"
    link.symlink_to(real)
    proc, output = spawn(selfcmd, fake, tmp_path, "sync", str(link), "dev:code")
    try:
        assert wait_until(lambda: "watching " in output(), timeout=60), output()
        assert tree(remote / "code") == tree(real)
        (real / "sub" / "c.txt").write_text("C")
        assert wait_until(lambda: tree(remote / "code") == tree(real), timeout=30), output()
    finally:
        stop(proc)


def test_console_titles_only_on_a_terminal(selfcmd, fake, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A"})
    plain = selfcmd.run("sync", "--init", str(local), "dev:code", env=ENV)
    assert plain.code == 0, plain
    assert b"\x1b]0;" not in plain.stdout + plain.stderr
    tty = selfcmd.spawn_pty("sync", "--init", str(local), "dev:code", env=ENV)
    assert tty.wait() == 0, tty.text
    assert "\x1b]0;⏳ syncing project\a" in tty.text


def test_links_go_as_links_and_nothing_of_their_targets(selfcmd, fake, remote, tmp_path):
    # A link to a folder outside the tree (a home folder, say): created in the
    # tree, moved in from outside, or renamed inside, it arrives as the link.
    outside = tmp_path / "outside"
    make_tree(outside, {"secret.txt": "S", "sub/deeper.txt": "D"})
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A"})
    proc, output = spawn(selfcmd, fake, tmp_path, "sync", str(local), "dev:code")
    try:
        assert wait_until(lambda: "watching " in output(), timeout=60), output()
        code = remote / "code"
        (local / "made").symlink_to(outside)
        (tmp_path / "staged").symlink_to(outside)
        os.rename(tmp_path / "staged", local / "moved")
        (local / "inner").symlink_to(outside)
        os.rename(local / "inner", local / "renamed")
        names = ["made", "moved", "renamed"]
        assert wait_until(lambda: all(os.path.lexists(code / n) for n in names), timeout=30), output()
        assert wait_until(lambda: not os.path.lexists(code / "inner"), timeout=30), output()
        for n in names:
            assert os.path.islink(code / n), (n, output())
            assert os.readlink(code / n) == str(outside)
        assert proc.poll() is None, output()
    finally:
        stop(proc)
    found = [os.path.join(d, f) for d, _, files in os.walk(remote) for f in files]
    assert not [f for f in found if f.endswith(("secret.txt", "deeper.txt"))], found


def test_empty_remote_folder_is_the_remote_home(selfcmd, fake, remote, tmp_path):
    local = tmp_path / "local"
    make_tree(local, {"a.txt": "A", "sub/b.txt": "B"})
    r = selfcmd.run("sync", "--init", str(local), "dev:", env=ENV)
    assert r.code == 0, r
    assert tree(remote) == tree(local)
    starts = [m["text"] for q in fake.requests(path=f"/api/v0/workspaces/{DEV_ID}/proxy/wsep")
              for m in q.get("ws_in") or [] if m.get("text") and '"start"' in m["text"]]
    assert not any('"command":"mkdir"' in s for s in starts), starts
