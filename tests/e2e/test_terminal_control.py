"""Names and messages from a hostile deployment carrying terminal controls:
every human output shows them escaped (tables, error headers and lines,
build-log lines, the resource report), JSON output keeps them as it was."""

import copy
import json
import re

import pytest

from wshelp import GRACE, messages, rows, workspace

DEV = "60a1b2c3d4e5f60718293a01"
PROTO = "60a1b2c3d4e5f60718293a03"

# (raw text from the deployment, how a human sees it)
HOSTILE = [
    ("clear\x1b[2J", "clear^[[2J"),
    ("clip\x1b]52;c;ZWNobyBvd25lZA==\x07", "clip^[]52;c;ZWNobyBvd25lZA==^G"),
    ("title\x1b]0;owned\x1b\\", "title^[]0;owned^[\\"),
    ("ok\rFAKE", "ok^MFAKE"),
    ("nul\x00x", "nul^@x"),
    ("csi\x9b31m", "csiM-^[31m"),
    ("del\x7f", "del^?"),
]

# A byte that would act on a terminal: C0 other than line feed, DEL, or a
# UTF-8 encoded C1 control.
LIVE = re.compile(rb"[\x00-\x09\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def no_live_controls(data, allow_crlf=False):
    if allow_crlf:
        data = data.replace(b"\r\n", b"\n")
    found = LIVE.search(data)
    assert found is None, data


def hostile_workspaces(sample_state):
    state = copy.deepcopy(sample_state)
    dev = workspace(state, "dev")
    state["workspaces"] = []
    for i, (raw, _) in enumerate(HOSTILE):
        ws = copy.deepcopy(dev)
        ws["id"] = f"60a1b2c3d4e5f6071829{i:04x}"
        ws["name"] = raw
        state["workspaces"].append(ws)
    return state


def table(cells):
    """The table writer's layout, trailing blanks cut: each column as wide as
    its widest cell plus 4."""
    widths = [max(len(row[i]) for row in cells) + 4 for i in range(len(cells[0]))]
    return ["".join(c.ljust(w) for c, w in zip(row, widths)).rstrip(" ") for row in cells]


def test_workspaces_ls_escapes_names_and_keeps_the_columns_aligned(jovix, fake, sample_state):
    fake.set_state(hostile_workspaces(sample_state))
    r = jovix.run("workspaces", "ls")
    assert r.code == 0, r
    no_live_controls(r.stdout)
    rest = ["jovix/ubuntu-dev:22.04", "4", "8", "30", "ON", "built-in", "true"]
    want = table([["Name", "Image", "vCPU", "MemoryGB", "DiskGB", "Status", "Provider", "CVM"]] +
                 [[shown] + rest for _, shown in HOSTILE])
    assert rows(r.out) == want


def test_workspaces_ls_json_is_unchanged(jovix, fake, sample_state):
    fake.set_state(hostile_workspaces(sample_state))
    r = jovix.run("workspaces", "ls", "--output", "json")
    assert r.code == 0, r
    assert [w["name"] for w in json.loads(r.stdout)] == [raw for raw, _ in HOSTILE]
    # The JSON writer's own forms: C0 as \u00XX, DEL and C1 as they are.
    for form in (b'"clear\\u001b[2J"', b'"clip\\u001b]52;c;ZWNobyBvd25lZA==\\u0007"', b'"ok\\rFAKE"',
                 b'"nul\\u0000x"', b'"csi\xc2\x9b31m"', b'"del\x7f"'):
        assert form in r.stdout, form


@pytest.mark.parametrize("args,edit", [
    (["images", "ls"], lambda s, raw: s["images"][0].update(repository=raw)),
    (["tags", "ls", "--image", "jovix/ubuntu-dev", "--org", "default"],
     lambda s, raw: s["image_tags"][0].update(tag=raw)),
    (["tokens", "ls"], lambda s, raw: s["api_tokens"][0].update(name=raw)),
    (["urls", "ls", "dev"], lambda s, raw: s["devurls"][DEV][0].update(name=raw)),
    (["users", "ls"], lambda s, raw: s["users"][0].update(name=raw)),
    (["providers", "ls"], lambda s, raw: s["providers"]["kubernetes"][0].update(name=raw)),
    (["satellites", "ls"], lambda s, raw: s["satellites"][0].update(name=raw)),
])
def test_every_list_table_escapes_received_text(jovix, fake, sample_state, args, edit):
    for raw, shown in HOSTILE:
        state = copy.deepcopy(sample_state)
        edit(state, raw)
        fake.set_state(state)
        r = jovix.run(*args)
        assert r.code == 0, r
        no_live_controls(r.stdout)
        assert shown in r.out, (shown, r.out)


def test_error_headers_and_lines_escape_received_text(jovix, fake, sample_state):
    for raw, shown in HOSTILE:
        fake.clear_overrides()
        fake.set_state(hostile_workspaces(sample_state))
        # The deployment's own error message as a fatal header.
        fake.add_override(method="GET", path="/api/v0/api-keys/me", status=500,
                          body={"error": {"msg": raw, "code": "internal", "details": None}})
        r = jovix.run("tokens", "ls")
        assert r.code == 1, r
        no_live_controls(r.stderr, allow_crlf=True)
        assert messages(r.err) == f"fatal: unexpected status code 500: {shown}\r\n\n"

        # A workspace name in an error header and an error message in its cause line.
        if "\x00" in raw:
            continue  # a command line cannot carry NUL
        index = [r for r, _ in HOSTILE].index(raw)
        fake.add_override(method="DELETE", path=f"/api/v0/workspaces/60a1b2c3d4e5f6071829{index:04x}",
                          status=403, body={"error": {"msg": "no: " + raw, "code": "forbidden", "details": None}})
        r = jovix.run("workspaces", "rm", "--force", raw)
        assert r.code == 1, r
        no_live_controls(r.stderr, allow_crlf=True)
        assert messages(r.err) == (f'error: failed to delete workspace "{shown}"\r\n'
                                   f"  | cause: unexpected status code 403: no: {shown}\r\n\n"
                                   "fatal: 1 failure emitted\r\n\n")


def set_log(fake, sample_state, entries):
    state = copy.deepcopy(sample_state)
    state["build_logs"] = {PROTO: [{"msg": dict(id=f"l{i}", workspace_id=PROTO, build_id="b", time=t, type=k, msg=m)}
                                   for i, (t, k, m) in enumerate(entries)]}
    fake.set_state(state)


def hostile_build(last_type):
    entries = [("2026-03-02T12:00:00Z", "start", "begin")]
    entries += [(f"2026-03-02T12:00:{i + 1:02d}Z", "stage", raw) for i, (raw, _) in enumerate(HOSTILE)]
    entries += [("2026-03-02T12:00:30Z", "stage", "multi\nline\tstage"),
                ("2026-03-02T12:00:31Z", last_type, "failed: \x1b[2J\r")]
    if last_type == "error":
        entries.append(("2026-03-02T12:00:32Z", "done", "finished"))
    return entries


def test_build_log_lines_escape_received_text(jovix, fake, sample_state):
    set_log(fake, sample_state, hostile_build("error"))
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert r.code == 1, r
    no_live_controls(r.stdout)
    assert r.out == "".join(f"2026-03-02T12:00:{i + 1:02d}Z {shown}\n" for i, (_, shown) in enumerate(HOSTILE)) + (
        "2026-03-02T12:00:30Z multi^Jline^Istage\n"
        "2026-03-02T12:00:31Z failed: ^[[2J^M\n")
    assert messages(r.err) == "fatal: workspace build failed\r\n  | cause: failed: ^[[2J^M\r\n\n"

    set_log(fake, sample_state, hostile_build("warning\x1b]0;t\x07"))
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert r.code == 1, r
    assert messages(r.err) == "fatal: unknown buildlog type: warning^[]0;t^G\r\n\n"


def test_build_log_on_a_console_keeps_received_controls_escaped(jovix, fake, sample_state):
    set_log(fake, sample_state, hostile_build("error"))
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert p.wait() == 1, p.text
    out = bytes(p.output)
    # Our own sequences are colour, line erase and cursor return; none of the
    # deployment's reaches the terminal.
    for raw, shown in HOSTILE:
        assert raw.encode() not in out
        assert shown.encode() in out
    assert b"multi^Jline^Istage" in out
    leftover = re.sub(rb"\x1b\[(\d+m|K)|\r\n|\r", b"", out)
    no_live_controls(leftover)


def test_resource_report_lines_escape_received_text(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    workspace(state, "dev")["name"] = "dev\x1b[2J"
    workspace(state, "grace-notebook")["name"] = "nb\x9b31m"
    state["users"][0]["name"] = "Ada\x1b]0;owned\x1b\\"
    state["users"][0]["email"] = "ada\r@example.com"
    state["organizations"][0]["name"] = "default\x7f"
    state["providers"]["kubernetes"][0]["name"] = "built-in\x00"
    state["images"][0]["repository"] = "clip\x1b]52;c;ZWNobyBvd25lZA==\x07"
    fake.set_state(state)
    for group in ("user", "org", "provider"):
        r = jovix.run("resources", "top", "--group", group, "--verbose", "--show-empty")
        assert r.code == 0, r
        no_live_controls(r.stdout)
        assert "[img: clip^[]52;c;ZWNobyBvd25lZA==^G:22.04]" in r.out
    # The workspace column is as wide as the longer escaped name.
    r = jovix.run("resources", "top", "--group", "org", "--verbose")
    assert r.code == 0, r
    assert r.out == (
        "default^?    (3 members)    [cpu: 12.0]    [mem: 24.0 GB]\n"
        "    nbM-^[31m    [cpu: 8.0]    [mem: 16.0 GB]    [img: clip^[]52;c;ZWNobyBvd25lZA==^G:22.04]    "
        "[user: grace@example.com]    [provider: gpu-box]\n"
        "    dev^[[2J     [cpu: 4.0]    [mem: 8.0 GB]     [img: clip^[]52;c;ZWNobyBvd25lZA==^G:22.04]    "
        "[user: ada^M@example.com]    [provider: built-in^@]\n"
        "\n")
    r = jovix.run("resources", "top")
    assert r.code == 0, r
    assert r.out == ("Grace Hopper        (grace@example.com)    [cpu: 8.0]    [mem: 16.0 GB]\n"
                     "Ada^[]0;owned^[\\    (ada^M@example.com)    [cpu: 4.0]    [mem: 8.0 GB]\n")


def test_satellite_key_and_template_findings_escape_received_text(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["satellite_key"] = {"key": "-----BEGIN\x1b[2J-----\nAAAA\x9b\n-----END-----", "fingerprint": "f\r\x07"}
    state["merge_conflicts"] = [
        {"workspace_id": DEV, "current_template_warnings": ["cpu\x1b]0;t\x07 lowered"], "current_template_errors": None,
         "latest_template_warnings": None, "latest_template_errors": None,
         "current_template_is_latest": True, "message": "dev\r is affected\n"}]
    fake.set_state(state)
    r = jovix.run("satellites", "create", "eu-west", fake.url, stdin=b"n\n")
    assert r.code == 1, r
    no_live_controls(r.stdout)
    assert r.out == ("The following satellite will be created:\nName: eu-west\n\nPublic Key: \n"
                     "-----BEGIN^[[2J-----\nAAAAM-^[\n-----END-----\n\nFingerprint:\nf^M^G\n\n"
                     "Do you wish to continue? (y/n)\n")

    r = jovix.run("workspaces", "policy-template", "--default")
    assert r.code == 0, r
    no_live_controls(r.stdout)
    assert r.out.startswith('Workspace "dev" in organization "default":\n'
                            "dev^M is affected\nWarnings: \ncpu^[]0;t^G lowered\n"), r.out


def test_template_error_lines_escape_received_text(jovix, fake, tmp_path):
    tpl = tmp_path / "template.yaml"
    tpl.write_text("version: 0.2\n")
    fake.add_override(method="POST", path="/api/private/workspaces/template/parse", status=400, body={"error": {
        "msg": "template is invalid", "code": "wac_template",
        "details": {"error_type": "failed\x1b[2J", "messages": ["bad\rkey", "\x9b" "31mred"]}}})
    r = jovix.run("workspaces", "create-from-config", "--name", "x", "-f", str(tpl), env={"JOVIX_TOKEN": GRACE})
    assert r.code == 1, r
    no_live_controls(r.stderr, allow_crlf=True)
    assert messages(r.err) == "error: failed^[[2J\r\n  | bad^Mkey\r\n  | M-^[31mred\r\n\n"


def test_ping_lines_escape_received_text(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    workspace(state, "docs-site")["latest_stat"]["container_status"] = "OFF\x1b[2J\r"
    fake.set_state(state)
    r = jovix.run("workspaces", "ping", "docs-site", "--count", "1", timeout=30)
    assert r.code == 0, r
    assert r.out == "\u2014\u2014: workspace is unreachable (status=OFF^[[2J^M)\n", r


def test_quoted_forms_stay_as_they_were(jovix, fake, sample_state):
    """Messages that quote a name (%q) already show its controls as backslash
    escapes; those texts are unchanged."""
    fake.set_state(hostile_workspaces(sample_state))
    raw = HOSTILE[0][0]
    r = jovix.run("workspaces", "stop", raw)
    assert r.code == 0, r
    assert messages(r.err) == 'success: successfully stopped workspace "clear\\x1b[2J"\r\n'
    fake.set_state(hostile_workspaces(sample_state))
    r = jovix.run("workspaces", "rebuild", raw, stdin=b"n\n")
    assert r.code == 1, r
    assert r.out.startswith('Rebuild workspace "clear\\x1b[2J"? (will destroy any work outside of your home directory)')


def test_token_key_and_config_ssh_example_escape_received_text(jovix, fake, sample_state):
    fake.add_override(method="POST", path="/api/v0/api-keys/me", status=200,
                      body_text='{"key":"k\\u001b]52;c;eA==\\u0007"}', content_type="application/json")
    r = jovix.run("tokens", "create", "ci-bot")
    assert (r.code, r.out) == (0, "k^[]52;c;eA==^G\n"), r
    fake.clear_overrides()

    state = copy.deepcopy(sample_state)
    workspace(state, "dev")["name"] = "dev\x1b[2J"
    fake.set_state(state)
    r = jovix.run("config-ssh")
    assert r.code == 0, r
    no_live_controls(r.stdout.replace(b"\t$ ssh", b"$ ssh"))  # the message's own tab
    assert r.out.endswith("For example, try running\n\n\t$ ssh jovix.dev^[[2J\n\n"), r.out
