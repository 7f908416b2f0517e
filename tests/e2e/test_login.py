"""login and logout through the built binary against the fake deployment: the
browser page, the pasted token, the check against the API, the session files
and the failures on the way."""

import os
import random
import shutil
import signal
import stat
import subprocess
import time

import pytest

from conftest import header

ADA = "sample-session-token-ada"


@pytest.fixture
def opener(tmp_path):
    """A stand-in xdg-open first on PATH that records its arguments and exits
    with the status set in .status (0 by default)."""
    folder = tmp_path / "bin"
    folder.mkdir()
    log = tmp_path / "opened"
    status = tmp_path / "status"
    status.write_text("0")
    script = folder / "xdg-open"
    script.write_text(
        "#!/bin/sh\n"
        f"for a in \"$@\"; do printf '%s\\n' \"$a\" >> '{log}'; done\n"
        f"exit $(cat '{status}')\n")
    script.chmod(0o755)

    class Opener:
        path = f"{folder}:{os.environ.get('PATH', '/usr/bin:/bin')}"

        @staticmethod
        def opened():
            return log.read_text().splitlines() if log.exists() else []

        @staticmethod
        def fail_with(code):
            status.write_text(str(code))

    return Opener


def session_dir(jovix):
    return os.path.join(jovix.home, ".config", "jovix")


def read_session(jovix, name):
    path = os.path.join(session_dir(jovix), name)
    with open(path, "rb") as f:
        return f.read(), stat.S_IMODE(os.stat(path).st_mode)


def login(jovix, url, token, opener=None, env=None):
    full_env = dict(env or {})
    if opener is not None:
        full_env["PATH"] = opener.path
    stdin = token if isinstance(token, bytes) else token.encode() + b"\n"
    return jovix.run("login", url, deployment=None, env=full_env, stdin=stdin)


def test_login_stores_url_and_token(jovix, fake, opener, sample_state):
    sample_state["api_version"] = "999.0.0"
    fake.set_state(sample_state)
    r = login(jovix, fake.url + "/", ADA, opener)
    assert r.code == 0, r
    page = f"{fake.url}/internal-auth?show_token=true"
    assert opener.opened() == [page]
    assert r.out == f"Your browser has been opened to visit:\n\n\t{page}\n\nPaste token here: "
    assert "success: logged in" in r.err
    # A deployment of another version still lets the login succeed.
    assert "warning: version mismatch detected" in r.err
    assert "  | Jovix API version: 999.0.0" in r.err
    assert read_session(jovix, "url") == (fake.url.encode(), 0o600)
    assert read_session(jovix, "session") == (ADA.encode(), 0o600)

    probe = fake.requests(path="/api", method="GET")
    assert probe and header(probe[-1], "Session-Token") == [ADA]
    me = fake.requests(path="/api/v0/users/me", method="GET")
    assert len(me) == 1 and header(me[0], "Session-Token") == [ADA]
    assert header(me[0], "Authorization") == []


def test_opener_failure_prints_the_address(jovix, fake, opener):
    opener.fail_with(3)
    r = login(jovix, fake.url + "/?show_token=no", ADA, opener)
    assert r.code == 0, r
    page = f"{fake.url}/internal-auth?show_token=no&show_token=true"
    assert "warning: xdg-open: exit status 3" in r.err
    assert r.out == f"Open the following in your browser:\n\n\t{page}\n\nPaste token here: "


def test_missing_opener_is_only_a_warning(jovix, fake, tmp_path):
    empty = tmp_path / "nothing"
    empty.mkdir()
    r = login(jovix, fake.url, ADA, env={"PATH": str(empty)})
    assert r.code == 0, r
    assert 'warning: exec: "xdg-open": executable file not found in $PATH' in r.err
    assert r.out.startswith("Open the following in your browser:")


@pytest.mark.parametrize("arg", ["", "ftp://example.com", "example.com"])
def test_invalid_url(jovix, opener, arg):
    r = login(jovix, arg, ADA, opener)
    assert r.code == 1, r
    assert "fatal: invalid URL" in r.err
    assert opener.opened() == []
    assert not os.path.exists(session_dir(jovix)) or os.listdir(session_dir(jovix)) == []


@pytest.mark.parametrize("stdin", [b"", b"\n", b"\r\n"])
def test_empty_token(jovix, fake, opener, stdin):
    r = login(jovix, fake.url, stdin, opener)
    assert r.code == 1, r
    assert ("fatal: login error: ping API with credentials: failed to create jovix.Client: "
            "either an API Token or email/password pair are required") in r.err
    assert not os.path.exists(os.path.join(session_dir(jovix), "session"))
    assert fake.requests(path="/api/v0/users/me") == []


@pytest.mark.parametrize("line, read", [
    (b"a" * 65535 + b"\n", True),
    (b"a" * 65534 + b"\r\n", True),
    (b"a" * 65535, True),
    (b"a" * 65536 + b"\n", False),
    (b"a" * 65535 + b"\r\n", False),
    (b"a" * 65536, False),
])
def test_token_line_limit(jovix, opener, line, read):
    # Port 1 refuses, so a line that was read fails at the API call.
    r = login(jovix, "http://127.0.0.1:1", line, opener)
    assert r.code == 1, r
    if read:
        assert "fatal: login error: ping API with credentials: call api: " in r.err, r
    else:
        assert "fatal: login error: reading standard input: " in r.err, r


def test_rejected_token_keeps_the_old_session(jovix, fake, opener):
    assert login(jovix, fake.url, ADA, opener).code == 0
    r = login(jovix, "http://127.0.0.1:1/other", "wrong-token", opener)
    assert r.code == 1, r
    assert "fatal: login error: ping API with credentials: call api: Execute request: " in r.err

    r = login(jovix, fake.url + "/x", "wrong-token", opener)
    assert r.code == 1, r
    line = next(l for l in r.err.splitlines() if l.startswith("fatal: "))
    assert line.startswith(
        "fatal: login error: ping API with credentials: call api: unexpected status code "), r
    assert read_session(jovix, "url")[0] == fake.url.encode()
    assert read_session(jovix, "session")[0] == ADA.encode()


def test_unauthorized_chain(jovix, fake, opener):
    r = login(jovix, fake.url, "wrong-token", opener)
    assert r.code == 1, r
    line = next(l for l in r.err.splitlines() if l.startswith("fatal: "))
    assert line.startswith(
        "fatal: login error: ping API with credentials: call api: unexpected status code 401: "), line
    assert "wrong-token" not in r.err


def test_trailing_slashes_and_base_path(jovix, fake_factory, sample_state, opener):
    sample_state["base_path"] = "/x"
    fake = fake_factory(sample_state)
    # Two trailing slashes keep one; requests still join below /x.
    r = login(jovix, fake.url + "/x//", ADA, opener)
    assert r.code == 0, r
    assert opener.opened()[-1] == f"{fake.url}/x//internal-auth?show_token=true"
    assert read_session(jovix, "url")[0] == f"{fake.url}/x/".encode()
    assert fake.requests(path="/x/api/v0/users/me")

    r = login(jovix, fake.url + "/x/", ADA, opener)
    assert r.code == 0, r
    assert read_session(jovix, "url")[0] == f"{fake.url}/x".encode()


def test_token_blanks_are_kept_and_control_characters_refused(jovix, fake, opener, sample_state):
    state = sample_state
    # Whether the server trims the header's blanks or not, the token works.
    state["sessions"] = {"padded  ": "5e8c1a2f9b3d4e6f7a8b9c01", "padded": "5e8c1a2f9b3d4e6f7a8b9c01"}
    fake.set_state(state)
    r = login(jovix, fake.url, "padded  ", opener)
    assert r.code == 0, r
    assert read_session(jovix, "session")[0] == b"padded  "

    r = login(jovix, fake.url, b"pad\x01ded\n", opener)
    assert r.code == 1, r
    assert "fatal: login error: the pasted token holds control characters" in r.err
    assert read_session(jovix, "session")[0] == b"padded  "


def test_endpoint_auth_header_goes_with_every_request(jovix, fake, opener):
    r = login(jovix, fake.url, ADA, opener, env={"ENDPOINT_AUTH_HEADER": ""})
    assert r.code == 0, r
    me = fake.requests(path="/api/v0/users/me")[-1]
    assert header(me, "Authorization") == [""]
    r = login(jovix, fake.url, ADA, opener, env={"ENDPOINT_AUTH_HEADER": "Basic abc"})
    me = fake.requests(path="/api/v0/users/me")[-1]
    assert header(me, "Authorization") == ["Basic abc"]


def test_logout_twice(jovix, fake, opener):
    assert login(jovix, fake.url, ADA, opener).code == 0
    r = jovix.run("logout", deployment=None)
    assert r.code == 0 and r.err == "success: logged out\r\n", r
    r = jovix.run("logout", deployment=None)
    assert r.code == 0 and r.err == "info: no active session\r\n", r
    assert read_session(jovix, "url")[0] == fake.url.encode()


# The client factory, seen through a command that calls the API ------------------

GRACE = "sample-session-token-grace"


def tokens_seen(fake, path="/api/v0/workspaces"):
    return [header(r, "Session-Token")[0] for r in fake.requests() if r["decoded_path"].startswith(path)]


def test_url_and_token_precedence(jovix, fake, fake_factory, opener):
    other = fake_factory()
    assert login(jovix, fake.url, ADA, opener).code == 0
    fake.clear_requests()

    # The session files alone.
    r = jovix.run("workspaces", "ls", deployment=None)
    assert r.code == 0, r
    assert set(tokens_seen(fake)) == {ADA}

    # The variables win over the files.
    fake.clear_requests()
    r = jovix.run("workspaces", "ls", deployment=None, env={"JOVIX_URL": other.url, "JOVIX_TOKEN": GRACE})
    assert r.code == 0, r
    assert tokens_seen(fake) == []
    assert set(tokens_seen(other)) == {GRACE}

    # The flags win over the variables.
    other.clear_requests()
    r = jovix.run("workspaces", "ls", "--jovix-url", fake.url, "--jovix-token", GRACE, deployment=None,
                  env={"JOVIX_URL": other.url, "JOVIX_TOKEN": ADA})
    assert r.code == 0, r
    assert tokens_seen(other) == []
    assert set(tokens_seen(fake)) == {GRACE}


def test_missing_session_hint(jovix, fake):
    r = jovix.run("workspaces", "ls", deployment=None, env={"JOVIX_URL": fake.url})
    assert r.code == 1, r
    session = os.path.join(session_dir(jovix), "session")
    assert r.err.startswith(
        "fatal: failed to read session credentials\r\n"
        f"  | config \"session\" read: open {session}: no such file or directory\r\n"
        "  | hint: did you run \"jovix login [https://jovix.example.com]\"?\r\n"), r
    assert fake.requests() == []


def test_logout_then_commands_need_login(jovix, fake, opener):
    assert login(jovix, fake.url, ADA, opener).code == 0
    assert jovix.run("logout", deployment=None).code == 0
    r = jovix.run("workspaces", "ls", deployment=None)
    assert r.code == 1, r
    assert "fatal: failed to read session credentials" in r.err
    assert "did you run \"jovix login [" in r.err


def test_version_warning_comes_first_and_the_command_goes_on(jovix, fake, sample_state):
    sample_state["api_version"] = "999.0.0"
    fake.set_state(sample_state)
    r = jovix.run("workspaces", "ls")
    assert r.code == 0, r
    assert r.err.startswith("warning: version mismatch detected\r\n"), r
    assert "  | Jovix API version: 999.0.0\r\n" in r.err
    # The probe asked GET /api with the token before the listing.
    paths = [q["decoded_path"] for q in fake.requests()]
    assert paths[0] == "/api"


# A signal from outside (Ctrl-C, kill, a closed terminal) while login writes
# the session files: each file is either missing or whole, and no temporary
# file is left in the folder. The signals are spread over the whole run, most
# of them around the writes at its end.
def test_interrupted_logins_leave_whole_files_only(jovix, fake, opener):
    env = jovix.env(None, {"PATH": opener.path})
    folder = session_dir(jovix)

    def start():
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(jovix.home, exist_ok=True)
        p = subprocess.Popen([jovix.binary, "login", fake.url], env=env, cwd=jovix.home, stdin=subprocess.PIPE,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        p.stdin.write(ADA.encode() + b"\n")
        p.stdin.close()
        return p

    began = time.monotonic()
    p = start()
    assert p.wait(timeout=60) == 0
    whole = time.monotonic() - began

    leftovers = []
    rng = random.Random(11)
    sigs = [signal.SIGINT, signal.SIGTERM, signal.SIGHUP]
    for i in range(150):
        sig = sigs[i % len(sigs)]
        p = start()
        time.sleep(whole * rng.uniform(0.5, 1.1))
        try:
            os.kill(p.pid, sig)
        except ProcessLookupError:
            pass
        code = p.wait(timeout=60)
        assert code in (0, -sig), (i, sig, code)
        names = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
        if [n for n in names if n not in ("url", "session")]:
            leftovers.append((i, sig, names))
        for name, want in (("url", fake.url.encode()), ("session", ADA.encode())):
            if name in names:
                assert read_session(jovix, name) == (want, 0o600), (i, sig, name)
    assert leftovers == []
