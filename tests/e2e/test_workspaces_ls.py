"""workspaces ls against the fake deployment: the table, the JSON bytes, the
list choice (--all, --provider, --user) and its failures."""

import copy
import json

from wshelp import GO_IMAGE, UBUNTU_IMAGE, messages, rows, workspace

SAMPLE_TABLE = [
    "Name            Image                         vCPU    MemoryGB    DiskGB    Status      Provider       CVM",
    "dev             jovix/ubuntu-dev:22.04        4       8           30        ON          built-in       true",
    "docs-site       jovix/ubuntu-dev:20.04        2       4           10        OFF         built-in       false",
    "protobuf-gen    platform/go-builder:latest    1.5     4.5         20        CREATING    aws-eu-west    false",
]


def test_human_table_of_the_callers_workspaces(jovix, fake):
    r = jovix.run("workspaces", "ls")
    assert r.code == 0, r
    assert rows(r.out) == SAMPLE_TABLE
    assert messages(r.err) == ""
    # Two workspaces on one image: one request per distinct image.
    assert len(fake.requests(path=f"/api/v0/images/{UBUNTU_IMAGE}")) == 1
    assert len(fake.requests(path=f"/api/v0/images/{GO_IMAGE}")) == 1


def test_the_image_column_uses_the_workspace_tag_and_the_alias_and_envs_work(jovix, fake):
    for args in (["ws", "ls"], ["envs", "ls"], ["workspaces", "ls", "--output", "human"]):
        r = jovix.run(*args)
        assert r.code == 0, r
        assert rows(r.out) == SAMPLE_TABLE
        assert "deprecated" not in r.err


def test_json_is_the_records_compact_with_escapes_and_zero_values(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    ws = workspace(state, "docs-site")
    ws["name"] = "a<b>&c"
    ws["gpus"] = 0
    ws["rebuild_messages"] = []
    state["workspaces"] = [ws]
    fake.set_state(state)
    r = jovix.run("workspaces", "ls", "-o", "json")
    assert r.code == 0, r
    assert r.stdout.endswith(b"]\n") and b"\n" not in r.stdout[:-1]
    assert b'"name":"a\\u003cb\\u003e\\u0026c"' in r.stdout
    assert b'"gpus":0,"updating":false,' in r.stdout
    assert b'"rebuild_messages":[],' in r.stdout
    assert b'"last_connection_at":"0001-01-01T00:00:00Z"' in r.stdout
    back = json.loads(r.stdout)
    assert back[0]["name"] == "a<b>&c"
    assert list(back[0]) == list(ws)  # keys in record order, nothing left out


def test_json_keeps_every_field_of_the_sample(jovix, fake):
    r = jovix.run("workspaces", "ls", "-o", "json")
    assert r.code == 0, r
    got = json.loads(r.stdout)
    want = [w for w in fake.state()["workspaces"] if w["name"] != "grace-notebook"]
    assert [w["name"] for w in got] == ["dev", "docs-site", "protobuf-gen"]
    for g, w in zip(got, want):
        assert g == w
    # The JSON form asks for no images or providers.
    assert fake.requests(path="/api/private/resource-pools") == []
    assert not [q for q in fake.requests() if q["path"].startswith("/api/v0/images")]


def test_empty_list(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["workspaces"] = []
    fake.set_state(state)
    r = jovix.run("workspaces", "ls", "-o", "json")
    assert (r.code, r.stdout) == (0, b"[]\n"), r
    assert messages(r.err) == "info: no workspaces found\r\n"
    r = jovix.run("workspaces", "ls")
    assert (r.code, r.stdout) == (0, b""), r
    assert messages(r.err) == "info: no workspaces found\r\n"


def test_unknown_output_after_the_list_was_fetched(jovix, fake):
    for value in ("yaml", "JSON", ""):
        fake.clear_requests()
        r = jovix.run("workspaces", "ls", "-o", value)
        assert r.code == 1, r
        assert r.stdout == b""
        assert messages(r.err) == f'fatal: unknown --output value "{value}"\r\n\n'
        assert fake.requests(path="/api/v0/workspaces", method="GET")


def test_all_lists_every_workspace_and_ignores_provider_and_user(jovix, fake):
    for extra in ([], ["--provider", "gpu-box"], ["--user", "nobody@example.com"]):
        r = jovix.run("workspaces", "ls", "--all", "-o", "json", *extra)
        assert r.code == 0, r
        assert [w["name"] for w in json.loads(r.stdout)] == ["dev", "docs-site", "protobuf-gen", "grace-notebook"]


def test_provider_filter_and_user(jovix, fake):
    r = jovix.run("workspaces", "ls", "-p", "aws-eu-west", "-o", "json")
    assert r.code == 0, r
    assert [w["name"] for w in json.loads(r.stdout)] == ["protobuf-gen"]
    r = jovix.run("workspaces", "ls", "--provider", "gpu-box", "--user", "grace@example.com", "-o", "json")
    assert r.code == 0, r
    assert [w["name"] for w in json.loads(r.stdout)] == ["grace-notebook"]
    r = jovix.run("workspaces", "ls", "--provider", "no-such-provider")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: resource not found\r\n\n"


def test_other_user_and_unknown_user(jovix, fake):
    r = jovix.run("workspaces", "ls", "--user", "grace@example.com")
    assert r.code == 0, r
    assert [line.split()[0] for line in rows(r.out)] == ["Name", "grace-notebook"]
    r = jovix.run("workspaces", "ls", "--user", "nobody@example.com")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: get user: resource not found\r\n\n"


def test_missing_provider_fails_the_table_but_not_the_json(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    workspace(state, "dev")["resource_pool_id"] = "gone"
    fake.set_state(state)
    r = jovix.run("workspaces", "ls")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == "fatal: fetch workspace workspace provider: resource not found\r\n\n"
    r = jovix.run("workspaces", "ls", "-o", "json")
    assert r.code == 0, r


def test_failed_image_fetch_is_printed_and_counted(jovix, fake):
    fake.add_override(method="GET", path=f"/api/v0/images/{GO_IMAGE}", status=500,
                      body={"error": {"msg": "image store down", "code": "internal", "details": None}})
    r = jovix.run("workspaces", "ls")
    assert r.code == 1, r
    assert r.stdout == b""
    err = messages(r.err)
    assert "image store down" in err
    assert err.endswith("fatal: 1 failure emitted\r\n\n")


def test_image_requests_in_flight_are_bounded(jovix, fake, sample_state):
    # 40 workspaces on 40 images, each image answer held back: the 17th
    # request can only start once one of the first 16 has been answered.
    state = copy.deepcopy(sample_state)
    base_img = next(i for i in state["images"] if i["id"] == UBUNTU_IMAGE)
    base_ws = workspace(state, "dev")
    state["images"], state["workspaces"] = [], []
    for n in range(40):
        img = dict(base_img, id=f"img{n:02d}", repository=f"repo{n:02d}")
        ws = dict(base_ws, id=f"ws{n:02d}", name=f"ws{n:02d}", image_id=img["id"])
        state["images"].append(img)
        state["workspaces"].append(ws)
    fake.set_state(state)
    fake.add_override(method="GET", path_prefix="/api/v0/images/img", delay_ms=400)
    r = jovix.run("workspaces", "ls")
    assert r.code == 0, r
    assert len(rows(r.out)) == 41
    assert rows(r.out)[40].split()[:2] == ["ws39", "repo39:22.04"]
    times = sorted(q["time"] for q in fake.requests() if q["path"].startswith("/api/v0/images/img"))
    assert len(times) == 40
    assert times[16] - times[0] >= 0.35, times[:17]
