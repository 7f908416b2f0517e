"""workspaces stop, rm, rebuild and watch-build against the fake deployment,
and the build-log display in plain and console form."""

import copy
import re

from wshelp import bodies, messages, workspace

DEV = "60a1b2c3d4e5f60718293a01"
DOCS = "60a1b2c3d4e5f60718293a02"
PROTO = "60a1b2c3d4e5f60718293a03"

NOT_FOUND_NOPE = (
    "fatal: failed to find workspace\r\n"
    '  | workspace "nope" not found in ["dev" "docs-site" "protobuf-gen"]\r\n'
    "  | \r\n"
    '  | tip: run "jovix workspaces ls" to view your workspaces\r\n\n'
)

ALL_NULL = {"image_id": None, "image_tag": None, "cpu_cores": None, "memory_gb": None, "disk_gb": None,
            "gpus": None, "template_id": None, "workspace_auto_off_threshold": None}


def stops(fake):
    return sorted(r["path"] for r in fake.requests(method="PUT") if r["path"].endswith("/stop"))


def test_stop_goes_on_past_a_missing_name(jovix, fake):
    r = jovix.run("workspaces", "stop", "dev", "nope", "docs-site")
    assert r.code == 1, r
    assert stops(fake) == [f"/api/v0/workspaces/{DEV}/stop", f"/api/v0/workspaces/{DOCS}/stop"]
    err = messages(r.err)
    assert NOT_FOUND_NOPE in err
    assert 'success: successfully stopped workspace "dev"\r\n' in err
    assert 'success: successfully stopped workspace "docs-site"\r\n' in err
    assert err.endswith("fatal: 1 failure emitted\r\n\n")


def test_stop_refused_by_the_deployment(jovix, fake):
    fake.add_override(method="PUT", path=f"/api/v0/workspaces/{DEV}/stop", status=409,
                      body={"error": {"msg": "workspace is rebuilding", "code": "conflict", "details": None}})
    r = jovix.run("workspaces", "stop", "dev")
    assert r.code == 1, r
    err = messages(r.err)
    assert err.startswith('error: stop workspace "dev"\r\n  | cause: ')
    assert "workspace is rebuilding" in err.split("\r\n")[1]
    assert err.endswith('  | \r\n  | hint: current workspace status is "ON"\r\n\nfatal: 1 failure emitted\r\n\n')


def test_stop_needs_a_name(jovix, fake):
    r = jovix.run("workspaces", "stop")
    assert r.code == 1, r
    assert "requires at least 1 arg(s), only received 0" in r.err


def test_lookup_failure_names_its_cause(jovix, fake):
    fake.add_override(method="GET", path="/api/v0/orgs", status=500,
                      body={"error": {"msg": "database unavailable", "code": "internal", "details": None}})
    r = jovix.run("workspaces", "stop", "dev")
    assert r.code == 1, r
    err = messages(r.err)
    lines = err.split("\r\n")
    assert lines[0] == "fatal: failed to find workspace"
    assert lines[1].startswith("  | cause: get workspaces: get orgs: ")
    assert "database unavailable" in lines[1]
    assert "not found in" not in err
    assert stops(fake) == []


def test_rm_asks_once_and_a_refusal_deletes_nothing(jovix, fake):
    for answer in (b"n\n", b"yes\n", b"\n", b""):
        r = jovix.run("workspaces", "rm", "dev", "docs-site", stdin=answer)
        assert r.code == 1, r
        assert r.out == 'Delete workspaces ["dev" "docs-site"]? (all data will be lost) [y/N]: \n'
        assert messages(r.err) == "fatal: failed to confirm deletion\r\n\n"
    assert fake.requests(method="DELETE") == []
    assert fake.requests(path="/api/v0/orgs") == []  # nothing looked up either


def test_rm_confirmed(jovix, fake):
    r = jovix.run("ws", "rm", "dev", "docs-site", stdin=b"Y\n")
    assert r.code == 0, r
    assert sorted(q["path"] for q in fake.requests(method="DELETE")) == [
        f"/api/v0/workspaces/{DEV}", f"/api/v0/workspaces/{DOCS}"]
    err = messages(r.err)
    assert 'success: deleted workspace "dev"\r\n' in err and 'success: deleted workspace "docs-site"\r\n' in err
    assert [w["name"] for w in fake.state()["workspaces"]] == ["protobuf-gen", "grace-notebook"]


def test_rm_forced_with_a_missing_name_and_a_refused_delete(jovix, fake):
    fake.add_override(method="DELETE", path=f"/api/v0/workspaces/{DOCS}", status=403,
                      body={"error": {"msg": "not yours", "code": "forbidden", "details": None}})
    r = jovix.run("workspaces", "rm", "-f", "nope", "dev", "docs-site")
    assert r.code == 1, r
    assert r.out == ""
    err = messages(r.err)
    # The tasks run side by side: "nope" may be looked up before or after "dev" is gone.
    assert (NOT_FOUND_NOPE in err
            or NOT_FOUND_NOPE.replace('["dev" "docs-site"', '["docs-site"') in err), err
    assert 'success: deleted workspace "dev"\r\n' in err
    assert 'error: failed to delete workspace "docs-site"\r\n  | cause: ' in err
    assert "not yours" in err
    assert err.endswith("fatal: 2 failures emitted\r\n\n")
    # Each message is printed whole: no block is cut by another.
    assert err.count("\r\n\n") == 3


def test_rebuild_of_a_stopped_workspace_asks_nothing(jovix, fake):
    r = jovix.run("workspaces", "rebuild", "docs-site")
    assert r.code == 0, r
    assert r.out == ""
    assert bodies(fake, f"/api/v0/workspaces/{DOCS}", "PATCH") == [ALL_NULL]
    assert messages(r.err) == (
        "success: successfully started rebuild\r\n"
        '  | tip: run "jovix workspaces watch-build docs-site" to follow the build logs\r\n')


def test_rebuild_of_a_running_workspace_asks(jovix, fake):
    r = jovix.run("workspaces", "rebuild", "dev", stdin=b"yes\n")
    assert r.code == 1, r
    assert r.out == ('Rebuild workspace "dev"? (will destroy any work outside of your home directory)'
                     " [y/N]: \n")
    assert messages(r.err) == (
        "fatal: failed to confirm prompt\r\n  | \r\n"
        '  | tip: use "--force" to rebuild without a confirmation prompt\r\n\n')
    assert fake.requests(method="PATCH") == []

    r = jovix.run("workspaces", "rebuild", "dev", stdin=b"y\n")
    assert r.code == 0, r
    r = jovix.run("workspaces", "rebuild", "dev", "--force")
    assert r.code == 0, r
    assert r.out == ""
    assert bodies(fake, f"/api/v0/workspaces/{DEV}", "PATCH") == [ALL_NULL, ALL_NULL]
    assert workspace(fake.state(), "dev")["rebuilds"] == 2


def test_rebuild_needs_one_argument(jovix, fake):
    r = jovix.run("workspaces", "rebuild")
    assert r.code == 1, r
    assert messages(r.err).startswith("error: accepts 1 arg(s), received 0\r\n")


def set_log(fake, sample_state, entries, ws_id=PROTO):
    state = copy.deepcopy(sample_state)
    state["build_logs"] = {ws_id: [{"msg": dict(id=f"l{i}", workspace_id=ws_id, build_id="b", time=t, type=k, msg=m)}
                                   for i, (t, k, m) in enumerate(entries)]}
    fake.set_state(state)


STAGES = [("2026-03-02T12:00:00Z", "start", "begin"),
          ("2026-03-02T12:00:01.750Z", "stage", "Pulling image"),
          ("2026-03-02T12:00:02Z", "substage", "Layer 1/3"),
          ("2026-03-02T12:00:05Z", "stage", "Starting"),
          ("2026-03-02T12:00:09Z", "done", "ready")]

FAILING = [("2026-03-02T12:00:00Z", "start", "begin"),
           ("2026-03-02T12:00:01Z", "stage", "Pulling image"),
           ("2026-03-02T12:00:04Z", "error", "pull failed"),
           ("2026-03-02T12:00:05Z", "done", "finished")]


def test_watch_build_plain_lines(jovix, fake, sample_state):
    set_log(fake, sample_state, STAGES)
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert r.code == 0, r
    assert r.out == "2026-03-02T12:00:01Z Pulling image\n2026-03-02T12:00:05Z Starting\n"
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "Asia/Kolkata"})
    assert r.code == 0, r
    assert r.out == "2026-03-02T17:30:01+05:30 Pulling image\n2026-03-02T17:30:05+05:30 Starting\n"
    assert fake.requests(path=f"/api/private/workspaces/{PROTO}/watch-update")


def test_watch_build_that_reports_an_error_fails(jovix, fake, sample_state):
    set_log(fake, sample_state, FAILING)
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert r.code == 1, r
    assert r.out == "2026-03-02T12:00:01Z Pulling image\n2026-03-02T12:00:04Z pull failed\n"
    assert messages(r.err) == "fatal: workspace build failed\r\n  | cause: pull failed\r\n\n"


def test_watch_build_unknown_type_and_done_alone(jovix, fake, sample_state):
    set_log(fake, sample_state, [("2026-03-02T12:00:00Z", "stage", "one"),
                                 ("2026-03-02T12:00:01Z", "warning", "odd"),
                                 ("2026-03-02T12:00:02Z", "done", "never reached")])
    r = jovix.run("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert r.code == 1, r
    assert r.out == "2026-03-02T12:00:00Z one\n"
    assert messages(r.err) == "fatal: unknown buildlog type: warning\r\n\n"

    set_log(fake, sample_state, [("2026-03-02T12:00:00Z", "done", "ready")])
    r = jovix.run("workspaces", "watch-build", "protobuf-gen")
    assert (r.code, r.out, messages(r.err)) == (0, "", ""), r


def test_watch_build_of_a_missing_workspace(jovix, fake):
    r = jovix.run("workspaces", "watch-build", "nope")
    assert r.code == 1, r
    assert messages(r.err) == NOT_FOUND_NOPE


def test_rebuild_follow_hands_over_to_the_build_log(jovix, fake, sample_state):
    set_log(fake, sample_state, STAGES, ws_id=DOCS)
    r = jovix.run("workspaces", "rebuild", "docs-site", "--follow", env={"TZ": "UTC"})
    assert r.code == 0, r
    assert r.out == "2026-03-02T12:00:01Z Pulling image\n2026-03-02T12:00:05Z Starting\n"
    assert "successfully started rebuild" not in r.err


def screen(text):
    """The console output with each spinner's redraws collapsed: what stays
    is the text after the last line erase of each line."""
    out = []
    for line in text.replace("\r\n", "\n").split("\n"):
        out.append(line.split("\r\x1b[K")[-1])
    return out


def test_console_spinners_leave_marked_lines(jovix, fake, sample_state):
    entries = list(STAGES)
    entries.insert(2, ("2026-03-02T12:00:01Z", "substage", "wait"))
    set_log(fake, sample_state, entries)
    # Hold the first stage long enough for the spinner to turn.
    state = fake.state()
    state["build_logs"][PROTO].insert(3, {"delay_ms": 350})
    fake.set_state(state)
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert p.wait() == 0, p.text
    text = p.text
    assert "⣾" in text and "⣽" in text and "⣻" in text
    assert "\x1b[37m⣾\x1b[0m  -- 2026-03-02T12:00:01Z Pulling image " in text
    lines = [line for line in screen(text) if line]
    assert lines[-2:] == ["✅ -- 2026-03-02T12:00:01Z Pulling image", "✅ -- 2026-03-02T12:00:05Z Starting"]


def test_console_error_marks_the_failed_stage_and_shows_the_error_in_red(jovix, fake, sample_state):
    set_log(fake, sample_state, FAILING)
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC"})
    assert p.wait() == 1, p.text
    lines = [line for line in screen(p.text) if line]
    i = lines.index("❌ -- 2026-03-02T12:00:01Z Pulling image")
    assert lines[i + 1] == "\x1b[31m❌ -- 2026-03-02T12:00:04Z pull failed\x1b[0m"
    assert "workspace build failed" in p.text


def test_console_error_first_shows_only_the_red_line(jovix, fake, sample_state):
    set_log(fake, sample_state, [("2026-03-02T12:00:00Z", "start", "begin"),
                                 ("2026-03-02T12:00:04Z", "error", "no space"),
                                 ("2026-03-02T12:00:05Z", "done", "finished")])
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC", "NO_COLOR": None})
    assert p.wait() == 1, p.text
    lines = [line for line in screen(p.text) if line]
    marked = [line for line in lines if "-- 2026" in line]
    assert marked == ["\x1b[31m❌ -- 2026-03-02T12:00:04Z no space\x1b[0m"]
    assert not re.search("✅", p.text)


def test_console_without_colour(jovix, fake, sample_state):
    set_log(fake, sample_state, FAILING)
    p = jovix.spawn_pty("workspaces", "watch-build", "protobuf-gen", env={"TZ": "UTC", "NO_COLOR": "1"})
    assert p.wait() == 1, p.text
    assert "\x1b[31m" not in p.text and "\x1b[37m" not in p.text
    lines = [line for line in screen(p.text) if line]
    assert "❌ -- 2026-03-02T12:00:04Z pull failed" in lines
