"""The fake deployment itself: authentication, REST state, error injection,
recording, the scripted streams, the exec socket, the archive, the broker and
the TURN relay. Other suites build on these behaviours."""

import asyncio
import http.client
import io
import json
import os
import socket
import ssl
import struct
import subprocess
import sys
import tarfile
import threading
import time
import urllib.error
import urllib.request

import aiohttp
import pytest

from conftest import FakeDeploymentError, header, process_alive, wait_until
import broker
import yamux

ADA = "5e8c1a2f9b3d4e6f7a8b9c01"
GRACE = "5e8c1a2f9b3d4e6f7a8b9c02"
DEV = "60a1b2c3d4e5f60718293a01"
BUILDING = "60a1b2c3d4e5f60718293a03"


def call(fake, method, path, body=None, token=True, headers=None, raw=None):
    """One HTTP request; returns (status, headers, body bytes)."""
    data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
    req = urllib.request.Request(fake.url + path, data=data, method=method)
    if token:
        req.add_header("Session-Token", fake.token if token is True else token)
    for k, v in (headers or {}).items():
        req.add_header(k, v)
    try:
        with urllib.request.urlopen(req, timeout=10) as resp:
            return resp.status, resp.headers, resp.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers, e.read()


def call_json(fake, method, path, body=None, **kw):
    status, _, data = call(fake, method, path, body, **kw)
    return status, (json.loads(data) if data else None)


def run(coro):
    return asyncio.run(asyncio.wait_for(coro, 30))


def ws_url(fake, path):
    return fake.url.replace("http://", "ws://") + path


# Authentication, versions, login -------------------------------------------------

@pytest.mark.parametrize("token", [False, "not-a-session"])
def test_api_refuses_missing_or_unknown_session(fake, token):
    status, body = call_json(fake, "GET", "/api/v0/users/me", token=token)
    assert status == 401
    assert set(body["error"]) == {"msg", "code", "details"} and body["error"]["msg"]


def test_me_is_the_session_owner(fake):
    assert call_json(fake, "GET", "/api/v0/users/me")[1]["email"] == "ada@example.com"
    assert call_json(fake, "GET", "/api/v0/users/me", token="sample-session-token-grace")[1]["id"] == GRACE


def test_version_probe_header_is_configurable_and_independent_of_status(fake_factory, sample_state):
    sample_state["api_version"] = "9.8.7"
    sample_state["api_status"] = 500
    fake = fake_factory(sample_state)
    status, headers, _ = call(fake, "GET", "/api", token=False)
    assert status == 500 and headers["jovix-version"] == "9.8.7"
    assert call_json(fake, "GET", "/api/private/version", token=False) == (200, {"version": "1.34.2"})
    sample_state["api_version"] = None
    fake.set_state(sample_state)
    assert "jovix-version" not in call(fake, "GET", "/api", token=False)[1]


def test_satellite_key_endpoint_is_open(fake, sample_state):
    assert call(fake, "GET", "/api/private/satellites/key", token=False)[0] == 404
    sample_state["satellite_key"] = {"key": "-----BEGIN PUBLIC KEY-----", "fingerprint": "ab:cd"}
    fake.set_state(sample_state)
    assert call_json(fake, "GET", "/api/private/satellites/key", token=False) == (200, sample_state["satellite_key"])


def test_password_login_and_browser_page(fake):
    status, body = call_json(fake, "POST", "/auth/basic/login",
                             {"email": "ada@example.com", "password": "correct horse battery staple"}, token=False)
    assert status == 200 and call_json(fake, "GET", "/api/v0/users/me", token=body["session_token"])[1]["id"] == ADA
    status, body = call_json(fake, "POST", "/auth/basic/login", {"email": "ada@example.com", "password": "x"}, token=False)
    assert status == 401 and "session_token" not in body
    _, _, page = call(fake, "GET", "/internal-auth?show_token=true", token=False)
    assert b"sample-session-token-ada" in page


# REST state ------------------------------------------------------------------------

def test_organizations_expand_members(fake):
    orgs = call_json(fake, "GET", "/api/v0/orgs")[1]
    default = next(o for o in orgs if o["id"] == "default")
    assert [m["id"] for m in default["members"]] == [ADA, GRACE, "5e8c1a2f9b3d4e6f7a8b9c03"]
    assert default["members"][1]["email"] == "grace@example.com"
    assert default["members"][0]["organization_roles"] == ["organization-admin"]
    assert default["workspace_count"] == 3


@pytest.mark.parametrize("path,expect", [
    ("/api/v0/workspaces?orgs=default&users=me", ["dev", "docs-site"]),
    (f"/api/v0/workspaces?orgs=default&users={GRACE}", ["grace-notebook"]),
    ("/api/v0/workspaces", ["dev", "docs-site", "protobuf-gen", "grace-notebook"]),
    ("/api/private/resource-pools/90d1e2f3a4b5c6d7e8f90a01/workspaces", ["dev", "docs-site"]),
])
def test_workspace_listings_filter(fake, path, expect):
    status, body = call_json(fake, "GET", path)
    assert status == 200 and [w["name"] for w in body] == expect


@pytest.mark.parametrize("path,check", [
    ("/api/v0/images?org=default", lambda b: [i["repository"] for i in b] == ["jovix/ubuntu-dev"]),
    ("/api/v0/images/70b1c2d3e4f5061728394a01/tags", lambda b: [t["tag"] for t in b] == ["22.04", "20.04"]),
    ("/api/private/resource-pools", lambda b: [len(b[k]) for k in ("kubernetes", "ec2", "docker")] == [1, 1, 1]),
    ("/api/private/resource-pools/90d1e2f3a4b5c6d7e8f90a03", lambda b: b["name"] == "gpu-box"),
    ("/api/private/satellites", lambda b: b["data"][0]["name"] == "eu-satellite"),
    ("/api/private/webrtc/ice", lambda b: b["data"][0]["urls"] == ["stun:stun.example.com:3478"]),
    ("/api/v0/users/me/sshkey", lambda b: b["private_key"].startswith("-----BEGIN")),
    (f"/api/v0/api-keys/{ADA}", lambda b: [t["name"] for t in b] == ["ci"]),
    (f"/api/v0/workspaces/{DEV}/devurls", lambda b: b[0]["port"] == 3000),
    ("/api/v0/workspaces/config", lambda b: b["enable_container_vms"] is False),
    ("/api/private/config/setup-mode", lambda b: b == {"setup_mode": False}),
    ("/api/v0/orgs/nope", lambda b: b["error"]["code"] == "not_found"),
])
def test_reads(fake, path, check):
    status, body = call_json(fake, "GET", path)
    assert status in (200, 404) and check(body), body


def test_workspace_lifecycle(fake):
    status, ws = call_json(fake, "POST", "/api/v0/workspaces", {
        "name": "new-one", "image_id": "70b1c2d3e4f5061728394a01", "org_id": "default", "image_tag": "22.04",
        "cpu_cores": 2, "memory_gb": 4, "disk_gb": 10, "gpus": 0, "use_container_vm": False,
        "resource_pool_id": "", "autostart_enabled": False, "workspace_auto_off_threshold": 0})
    assert status == 201 and ws["user_id"] == ADA and ws["organization_id"] == "default"
    path = f"/api/v0/workspaces/{ws['id']}"
    assert call_json(fake, "POST", "/api/v0/workspaces", {"name": "new-one", "org_id": "default",
                                                           "image_id": "70b1c2d3e4f5061728394a01"})[0] == 409
    rebuild = dict.fromkeys(["image_id", "image_tag", "cpu_cores", "memory_gb", "disk_gb", "gpus", "template_id",
                             "workspace_auto_off_threshold"])
    assert call(fake, "PATCH", path, rebuild)[0] == 200
    assert call_json(fake, "GET", path)[1]["rebuilds"] == 1
    assert call(fake, "PATCH", path, {"cpu_cores": 6.5})[0] == 200
    assert call(fake, "PATCH", path, {"cpu_cores": "six"})[0] == 400
    assert call(fake, "PUT", path + "/stop")[0] == 200
    got = call_json(fake, "GET", path)[1]
    assert got["cpu_cores"] == 6.5 and got["latest_stat"]["container_status"] == "OFF"
    assert call(fake, "DELETE", path)[0] == 204
    assert call(fake, "GET", path)[0] == 404


def test_api_token_key_works_as_session_until_deleted(fake):
    status, body = call_json(fake, "POST", f"/api/v0/api-keys/{ADA}", {"name": "laptop"})
    assert status == 201
    assert call_json(fake, "GET", "/api/v0/users/me", token=body["key"])[1]["id"] == ADA
    token = next(t for t in call_json(fake, "GET", f"/api/v0/api-keys/{ADA}")[1] if t["name"] == "laptop")
    new_key = call_json(fake, "POST", f"/api/v0/api-keys/{ADA}/{token['id']}/regen")[1]["key"]
    assert call(fake, "GET", "/api/v0/users/me", token=body["key"])[0] == 401
    assert call(fake, "DELETE", f"/api/v0/api-keys/{ADA}/{token['id']}")[0] == 204
    assert call(fake, "GET", "/api/v0/users/me", token=new_key)[0] == 401


def test_devurl_and_tag_writes(fake):
    base = f"/api/v0/workspaces/{DEV}/devurls"
    assert call(fake, "POST", base, {"workspace_id": DEV, "port": 8080, "access": "PRIVATE", "name": "api",
                                     "scheme": "http"})[0] == 201
    assert call(fake, "POST", base, {"workspace_id": DEV, "port": 70000, "access": "", "name": "", "scheme": ""})[0] == 400
    url = next(u for u in call_json(fake, "GET", base)[1] if u["name"] == "api")
    assert call(fake, "DELETE", f"{base}/{url['id']}", {"workspace_id": DEV, "url_id": url["id"]})[0] == 204
    tags = "/api/v0/images/70b1c2d3e4f5061728394a01/tags"
    status, tag = call_json(fake, "POST", tags, {"tag": "24.04", "default": True})
    assert status == 201 and tag["tag"] == "24.04"
    assert call_json(fake, "GET", "/api/v0/images/70b1c2d3e4f5061728394a01")[1]["default_tag"]["tag"] == "24.04"
    assert call(fake, "DELETE", tags + "/24.04")[0] == 204
    assert call(fake, "DELETE", tags + "/24.04")[0] == 404


@pytest.mark.parametrize("bad", [[], {"workspaces": {}}, {"users": [1]}, {"sessions": []}])
def test_bad_state_is_refused_and_the_old_one_kept(fake, bad):
    with pytest.raises(FakeDeploymentError, match="400"):
        fake.set_state(bad)
    assert call(fake, "GET", "/api/v0/users/me")[0] == 200


def test_state_can_be_replaced_and_read(fake, sample_state):
    sample_state["workspaces"] = sample_state["workspaces"][:1]
    fake.set_state(sample_state)
    assert [w["name"] for w in call_json(fake, "GET", "/api/v0/workspaces")[1]] == ["dev"]
    call(fake, "PUT", f"/api/private/users/{ADA}/ux-state", {"b": 1, "a": True})
    assert fake.state()["ux_state"][ADA] == {"b": 1, "a": True}


# Error injection and recording --------------------------------------------------

def test_override_applies_count_times_then_stops(fake):
    fake.add_override(method="GET", path="/api/v0/users/me", status=500, count=2,
                      body={"error": {"msg": "boom", "code": "verbose", "details": {"x": 1}}})
    for _ in range(2):
        status, body = call_json(fake, "GET", "/api/v0/users/me")
        assert status == 500 and body["error"]["msg"] == "boom"
    assert call(fake, "GET", "/api/v0/users/me")[0] == 200
    assert fake.overrides()[0]["applied"] == 2


def test_override_forms(fake):
    fake.add_override(path_prefix="/api/v0/orgs", headers={"X-Injected": "yes"})
    fake.add_override(method="POST", path="/api/private/metrics/usage/push", status=204)
    fake.add_override(path="/api/v0/images", query="org=default", status=200, body_text="not json")
    fake.add_override(path="/api/v0/users", delay_ms=300)
    status, headers, _ = call(fake, "GET", "/api/v0/orgs")
    assert status == 200 and headers["X-Injected"] == "yes"
    assert call(fake, "POST", "/api/private/metrics/usage/push", {"source": "x", "workspace_id": DEV})[0] == 204
    assert call(fake, "GET", "/api/v0/images?org=default")[2] == b"not json"
    start = time.monotonic()
    assert call(fake, "GET", "/api/v0/users")[0] == 200
    assert time.monotonic() - start >= 0.3
    fake.clear_overrides()
    assert call(fake, "POST", "/api/private/metrics/usage/push", {"source": "x", "workspace_id": DEV})[0] == 200


def test_override_can_drop_the_connection(fake):
    fake.add_override(path="/api/v0/orgs", drop=True, count=1)
    with pytest.raises((ConnectionError, http.client.RemoteDisconnected)):
        call(fake, "GET", "/api/v0/orgs")
    assert call(fake, "GET", "/api/v0/orgs")[0] == 200
    assert [r["status"] for r in fake.requests(path="/api/v0/orgs")] == ["dropped", 200]


def test_override_can_stall_the_body(fake):
    fake.add_override(path="/api/v0/orgs", status=403, body_text="x" * 2000, stall_after=1500, stall_ms=400)
    conn = http.client.HTTPConnection("127.0.0.1", fake.port, timeout=10)
    start = time.monotonic()
    conn.request("GET", "/api/v0/orgs")
    resp = conn.getresponse()
    first = resp.read(1500)
    rest = resp.read()
    assert resp.status == 403 and first + rest == b"x" * 2000
    assert time.monotonic() - start >= 0.4  # a lower bound only: the whole body waited for the pause


def test_requests_are_recorded_exactly(fake):
    fake.clear_requests()
    call(fake, "POST", "/api/private/workspaces/template/parse?org-id=default&x=a%20b", raw=b"\x00\xffbinary",
         headers={"Content-Type": "application/octet-stream", "X-Dup": "1"})
    call(fake, "DELETE", f"/api/v0/workspaces/{DEV}/devurls/c0a1b2c3d4e5", {"workspace_id": DEV, "url_id": "c0a1b2c3d4e5"})
    first, second = fake.requests()
    assert first["method"] == "POST" and first["query"] == "org-id=default&x=a%20b"
    assert first["body_bytes"] == b"\x00\xffbinary" and first["body"] is None
    assert header(first, "session-token") == ["sample-session-token-ada"]
    assert header(first, "Content-Type") == ["application/octet-stream"]
    assert json.loads(second["body"]) == {"workspace_id": DEV, "url_id": "c0a1b2c3d4e5"}
    assert second["status"] == 204
    assert fake.requests(path="/api/v0/users/me") == []
    fake.clear_requests()
    assert fake.requests() == []


# Scripted streams ------------------------------------------------------------------

async def read_all(url, token, **kw):
    out = []
    async with aiohttp.ClientSession() as s:
        async with s.ws_connect(url, headers={"Session-Token": token}, **kw) as ws:
            async for msg in ws:
                out.append(msg.data)
            return out, ws.close_code


def test_build_log_plays_its_script(fake):
    msgs, code = run(read_all(ws_url(fake, f"/api/private/workspaces/{BUILDING}/watch-update"), fake.token))
    assert [json.loads(m)["type"] for m in msgs] == ["start", "stage", "substage", "done"]
    assert code == 1000


def test_build_log_bad_json_and_early_close(fake, sample_state):
    sample_state["build_logs"][DEV] = [{"msg": {"type": "start"}}, {"raw": "{not json"}, {"delay_ms": 20},
                                       {"close": {"code": 4001, "reason": "gone"}}, {"msg": {"type": "done"}}]
    fake.set_state(sample_state)
    msgs, code = run(read_all(ws_url(fake, f"/api/private/workspaces/{DEV}/watch-update"), fake.token))
    assert msgs == ['{"type":"start"}', "{not json"] and code == 4001


def test_streams_refuse_like_rest(fake):
    fake.add_override(path=f"/api/private/workspaces/{DEV}/watch-update", status=403,
                      body={"error": {"msg": "no", "code": "", "details": None}})

    async def dial(path, token):
        async with aiohttp.ClientSession() as s:
            try:
                async with s.ws_connect(ws_url(fake, path), headers={"Session-Token": token}):
                    return 101
            except aiohttp.WSServerHandshakeError as e:
                return e.status

    assert run(dial(f"/api/private/workspaces/{DEV}/watch-update", fake.token)) == 403
    assert run(dial(f"/api/private/workspaces/{DEV}/watch-stats", "wrong")) == 401
    assert run(dial("/api/private/workspaces/nope/watch-stats", fake.token)) == 404


# Exec socket --------------------------------------------------------------------------

def start_msg(command, args=(), tty=False, stdin=False, env=None, working_dir=""):
    return json.dumps({"type": "start", "command": {
        "command": command, "args": list(args), "stdin": stdin, "tty": tty, "uid": 0, "gid": 0,
        "env": env, "working_dir": working_dir}}).encode()


def split(data):
    head, _, body = data.partition(b"\n")
    return json.loads(head), body


class ExecSession:
    """The client side of the exec framing over an aiohttp WebSocket."""

    def __init__(self, ws):
        self.ws = ws
        self.out = {"stdout": b"", "stderr": b""}
        self.types = []

    async def start(self, *a, **kw):
        await self.ws.send_bytes(start_msg(*a, **kw))
        msg = await self.ws.receive()
        head, _ = split(msg.data)
        self.types.append(head["type"])
        return head["pid"]

    async def stdin(self, data):
        await self.ws.send_bytes(b'{"type":"stdin"}\n' + data)

    async def close_stdin(self):
        await self.ws.send_bytes(b'{"type":"close_stdin"}\n')

    async def until(self, predicate=None):
        """Reads output until predicate(self) holds or the exit code arrives."""
        async for msg in self.ws:
            head, body = split(msg.data)
            self.types.append(head["type"])
            if head["type"] == "exit_code":
                return head["exit_code"]
            self.out[head["type"]] += body
            assert len(msg.data) <= 64000
            if predicate and predicate(self):
                return None
        return None


async def with_exec(fake, workspace, fn):
    async with aiohttp.ClientSession() as s:
        async with s.ws_connect(ws_url(fake, f"/api/v0/workspaces/{workspace}/proxy/wsep"),
                                headers={"Session-Token": fake.token}, max_msg_size=64001) as ws:
            result = await fn(ExecSession(ws))
            return result, ws


def test_exec_runs_a_real_process(fake):
    async def body(ex):
        pid = await ex.start("sh", ["-c", "echo hi; echo err >&2; exit 3"])
        code = await ex.until()
        rest = await ex.ws.receive()
        return pid, code, rest

    (pid, code, rest), ws = run(with_exec(fake, DEV, body))
    assert pid > 0 and code == 3
    assert rest.type == aiohttp.WSMsgType.CLOSE and ws.close_code == 1000


def test_exec_streams_and_message_order(fake):
    async def body(ex):
        await ex.start("sh", ["-c", "echo hi; echo err >&2; exit 3"])
        code = await ex.until()
        return ex, code

    (ex, code), _ = run(with_exec(fake, DEV, body))
    assert ex.out == {"stdout": b"hi\n", "stderr": b"err\n"} and code == 3
    assert ex.types[0] == "pid" and ex.types[-1] == "exit_code"


def test_exec_large_output_on_both_streams(fake):
    async def body(ex):
        await ex.start("sh", ["-c", "head -c 300000 /dev/zero; head -c 200000 /dev/zero | tr '\\0' e >&2; echo end"])
        return await ex.until(), ex

    (code, ex), _ = run(with_exec(fake, DEV, body))
    assert code == 0
    assert ex.out["stdout"] == b"\0" * 300000 + b"end\n" and ex.out["stderr"] == b"e" * 200000


def test_exec_stdin_round_trip_with_largest_chunks(fake):
    payload = os.urandom(63983) + b"tail"

    async def body(ex):
        await ex.start("cat", stdin=True)
        await ex.stdin(payload[:63983])
        await ex.stdin(payload[63983:])
        await ex.stdin(b"")
        await ex.close_stdin()
        return await ex.until(), ex.out["stdout"]

    (code, out), _ = run(with_exec(fake, DEV, body))
    assert code == 0 and out == payload
    inbound = fake.requests(path=f"/api/v0/workspaces/{DEV}/proxy/wsep")[0]["ws_in"]
    assert [m["len"] for m in inbound] == [len(start_msg("cat", stdin=True)), 64000, 21, 17, 23]


def test_exec_tty_and_resize(fake):
    async def body(ex):
        await ex.start("sh", ["-c", "stty size; read x; stty size; tty"], tty=True, stdin=True)
        await ex.until(lambda e: b"24 80" in e.out["stdout"])
        await ex.ws.send_bytes(json.dumps({"type": "resize", "rows": 40, "cols": 100}).encode())
        await ex.stdin(b"\n")
        return await ex.until(), ex

    (code, ex), _ = run(with_exec(fake, DEV, body))
    assert code == 0 and b"40 100" in ex.out["stdout"] and b"/dev/pts/" in ex.out["stdout"]
    assert ex.out["stderr"] == b""


def test_exec_folder_env_and_failed_start(fake, sample_state, tmp_path):
    folder = tmp_path / "ws"
    (folder / "sub").mkdir(parents=True)
    sample_state["exec_dirs"] = {DEV: str(folder)}
    fake.set_state(sample_state)

    async def body(ex):
        await ex.start("sh", ["-c", 'pwd; echo "$GREETING"'], env=["GREETING=hello there"], working_dir="sub")
        return await ex.until(), ex.out["stdout"]

    (code, out), _ = run(with_exec(fake, DEV, body))
    assert code == 0 and out == f"{folder}/sub\nhello there\n".encode()

    async def missing(ex):
        await ex.ws.send_bytes(start_msg("/no/such/program"))
        return await ex.ws.receive()

    msg, ws = run(with_exec(fake, DEV, missing))
    assert msg.type == aiohttp.WSMsgType.CLOSE and ws.close_code == 1011


def test_exec_script_replaces_the_process(fake, sample_state):
    sample_state["exec_scripts"] = {DEV: [{"raw": "not a pid", "binary": True},
                                          {"raw": '{"type":"stdout"}\n', "binary": True},
                                          {"raw": '{"type":"exit_code","exit_code":2}', "binary": True}]}
    fake.set_state(sample_state)

    async def body(ex):
        await ex.ws.send_bytes(start_msg("ignored"))
        return [m.data async for m in ex.ws]

    msgs, ws = run(with_exec(fake, DEV, body))
    assert msgs == [b"not a pid", b'{"type":"stdout"}\n', b'{"type":"exit_code","exit_code":2}']
    assert ws.close_code == 1000
    assert json.loads(fake.requests(path=f"/api/v0/workspaces/{DEV}/proxy/wsep")[0]["ws_in"][0]["text"])["type"] == "start"


@pytest.mark.parametrize("ending", ["client_close", "oversize_message"])
def test_exec_process_ends_with_the_connection(fake, ending):
    async def body(ex):
        pid = await ex.start("sleep", ["30"], stdin=True)
        if ending == "client_close":
            await ex.ws.close()
        else:
            await ex.ws.send_bytes(b'{"type":"stdin"}\n' + b"x" * 64000)
            await ex.ws.receive()
        return pid

    pid, ws = run(with_exec(fake, DEV, body))
    if ending == "oversize_message":
        assert ws.close_code == 1009
    assert wait_until(lambda: not process_alive(pid)), "process outlived its exec socket"


# Archive -------------------------------------------------------------------------------

def test_tavpack_archive(fake, sample_state, tmp_path):
    fake.set_state(sample_state)
    status, headers, data = call(fake, "GET", "/downloads/tavpack")
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
        assert status == 200 and "plexide/bin/plexide" in tar.getnames()
        assert tar.getmember("tavrun").mode & 0o111
    src = tmp_path / "pack"
    (src / "bin").mkdir(parents=True)
    (src / "bin" / "tool").write_text("#!/bin/sh\n")
    sample_state["tavpack"] = {"dir": str(src)}
    fake.set_state(sample_state)
    with tarfile.open(fileobj=io.BytesIO(call(fake, "GET", "/downloads/tavpack")[2]), mode="r:gz") as tar:
        assert tar.extractfile("bin/tool").read() == b"#!/bin/sh\n"
    assert call(fake, "GET", "/downloads/tavpack", token=False)[0] == 401


# Broker ---------------------------------------------------------------------------------

class FakeAgent:
    """An agent end: a broker WebSocket carrying a yamux server session."""

    def __init__(self, ws):
        self.ws = ws
        self.session = yamux.Session(ws.send_bytes, is_server=True)
        self.reader = asyncio.ensure_future(self._read())

    async def _read(self):
        async for msg in self.ws:
            await self.session.feed(msg.data)
            assert len(msg.data) <= 32768
        self.session.shutdown()


async def read_exactly(stream, n):
    data = b""
    while len(data) < n:
        chunk = await stream.read()
        if not chunk:
            break
        data += chunk
    return data


def test_broker_relays_both_ways_in_order(fake):
    big = json.dumps({"candidate": "x" * 20000}).encode()

    async def scenario():
        async with aiohttp.ClientSession() as s:
            agent_ws = await s.ws_connect(ws_url(fake, "/api/private/tavrun/listen?service_token=sample-agent-token-dev"))
            agent = FakeAgent(agent_ws)
            client = await s.ws_connect(ws_url(fake, f"/api/private/tavrun/{DEV}/connect?session_token={fake.token}"))
            stream = await agent.session.accept_stream()
            sent = [b'{"offer":{"type":"offer","sdp":"v=0"},"servers":[]}', b'{"candidate":"a"}{"candidate":"b"}']
            sent += [big] * 20  # more than one receive window
            for m in sent:
                await client.send_bytes(m)
            got = await read_exactly(stream, sum(map(len, sent)))
            await stream.write(b'{"candidate":"c1"}{"answer":{"type":"answer","sdp":"v=0"}}')
            await stream.write(b'{"error":"half')
            await stream.write(b' of it"}')
            replies = [(await client.receive()).data for _ in range(3)]
            await client.close()
            eof = await stream.read()
            await agent_ws.close()
            return got, sent, replies, eof

    got, sent, replies, eof = run(scenario())
    assert got == b"".join(sent)
    assert replies == [b'{"candidate":"c1"}', b'{"answer":{"type":"answer","sdp":"v=0"}}', b'{"error":"half of it"}']
    assert eof == b""


def test_broker_agent_stream_end_closes_client_and_no_agent_refuses(fake, sample_state):
    sample_state["broker_agent_wait_ms"] = 100
    fake.set_state(sample_state)

    async def scenario():
        async with aiohttp.ClientSession() as s:
            url = ws_url(fake, f"/api/private/tavrun/{DEV}/connect?session_token={fake.token}")
            with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
                await s.ws_connect(url)
            with pytest.raises(aiohttp.WSServerHandshakeError) as bad_agent:
                await s.ws_connect(ws_url(fake, "/api/private/tavrun/listen?service_token=wrong"))
            agent = FakeAgent(await s.ws_connect(ws_url(fake, "/api/private/tavrun/listen?service_token=sample-agent-token-dev")))
            assert fake.agents() == {DEV: 1}
            client = await s.ws_connect(url)
            stream = await agent.session.accept_stream()
            await stream.write(b'{"error":"EOF"}')
            await stream.close()
            msgs = [m async for m in client]
            await agent.ws.close()
            return refused.value.status, bad_agent.value.status, [m.data for m in msgs], client.close_code

    refused, bad_agent, msgs, code = run(scenario())
    assert (refused, bad_agent) == (503, 401)
    assert msgs == [b'{"error":"EOF"}'] and code == 1000


def test_reset_sends_agents_away(fake):
    async def scenario():
        async with aiohttp.ClientSession() as s:
            ws = await s.ws_connect(ws_url(fake, "/api/private/tavrun/listen?service_token=sample-agent-token-dev"))
            await asyncio.get_running_loop().run_in_executor(None, fake.wait_agent, DEV)
            await asyncio.get_running_loop().run_in_executor(None, fake.reset)
            msg = await ws.receive()
            return msg.type, msg.data, msg.extra

    assert run(scenario()) == (aiohttp.WSMsgType.CLOSE, 1001, "fake reset")
    assert fake.agents() == {}


@pytest.mark.parametrize("chunks,values", [
    ([b'{"a":1}{"b":[1,{"c":"}"}]}'], [b'{"a":1}', b'{"b":[1,{"c":"}"}]}']),
    ([b'{"a":"x\\"', b'}"}', b' \n{"z":2}'], [b'{"a":"x\\"}"}', b'{"z":2}']),
    ([b'{"k":"\xc3', b'\xa9"}'], [b'{"k":"\xc3\xa9"}']),
    ([b'  {"open":'], []),
])
def test_json_splitter(chunks, values):
    s = broker.JSONSplitter()
    assert [v for c in chunks for v in s.feed(c)] == values


# TURN relay --------------------------------------------------------------------------

def test_turn_proxy_relays_to_the_tcp_server(fake, sample_state):
    server = socket.create_server(("127.0.0.1", 0))
    port = server.getsockname()[1]

    def echo():
        conn, _ = server.accept()
        with conn:
            while data := conn.recv(65536):
                conn.sendall(data)

    t = threading.Thread(target=echo)
    t.start()
    sample_state["turn"] = {"address": f"127.0.0.1:{port}"}
    fake.set_state(sample_state)
    payload = os.urandom(100000)

    async def scenario():
        async with aiohttp.ClientSession() as s:
            with pytest.raises(aiohttp.WSServerHandshakeError) as refused:
                await s.ws_connect(ws_url(fake, "/api/private/turn"))
            ws = await s.ws_connect(ws_url(fake, "/api/private/turn"),
                                    headers={"Session-Token": "sample-agent-token-dev"})
            await ws.send_bytes(payload)
            got = b""
            while len(got) < len(payload):
                msg = await ws.receive()
                assert len(msg.data) <= 32768
                got += msg.data
            await ws.close()
            return refused.value.status, got

    try:
        status, got = run(scenario())
    finally:
        t.join(10)
        server.close()
    assert status == 401 and got == payload


def test_base_path_serves_rest_below_it(fake, sample_state):
    sample_state["base_path"] = "/x/"
    fake.set_state(sample_state)
    status, body = call_json(fake, "GET", "/x/api/v0/workspaces?orgs=default&users=me")
    assert status == 200 and [w["name"] for w in body] == ["dev", "docs-site"]
    assert call_json(fake, "GET", "/x/api/v0/users/me", token="bad")[0] == 401
    assert call_json(fake, "GET", "/api/v0/users/me")[0] == 200
    assert [r["path"] for r in fake.requests()][-3:] == ["/x/api/v0/workspaces", "/x/api/v0/users/me", "/api/v0/users/me"]


def test_tls_and_all_interfaces(fake_factory, tmp_path):
    cert, key = tmp_path / "cert.pem", tmp_path / "key.pem"
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=localhost",
                    "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", str(key), "-out", str(cert)],
                   check=True, capture_output=True)
    fake = fake_factory(None, host="0.0.0.0", url_host="127.0.0.1", tls=(cert, key))
    assert fake.url.startswith("https://127.0.0.1:")
    req = urllib.request.Request(fake.url + "/api/v0/users/me", headers={"Session-Token": fake.token})
    with urllib.request.urlopen(req, context=ssl.create_default_context(cafile=str(cert)), timeout=10) as resp:
        assert json.loads(resp.read())["id"] == ADA
    assert fake.requests()[0]["path"] == "/api/v0/users/me"


def test_chunked_request_body_is_recorded_whole(fake):
    conn = http.client.HTTPConnection("127.0.0.1", fake.port, timeout=10)
    conn.request("POST", "/api/private/workspaces/template/parse?org-id=default", body=iter([b"part1-", b"part2"]),
                 headers={"Session-Token": fake.token, "Content-Type": "application/octet-stream"},
                 encode_chunked=True)
    assert conn.getresponse().status == 200
    rec = fake.requests()[0]
    assert rec["body_bytes"] == b"part1-part2" and header(rec, "Transfer-Encoding") == ["chunked"]


def test_broker_credits_the_agents_window_and_answers_pings(fake):
    values = [json.dumps({"candidate": str(i) * 40000}).encode() for i in range(10)]

    async def scenario():
        async with aiohttp.ClientSession() as s:
            agent = FakeAgent(await s.ws_connect(ws_url(fake, "/api/private/tavrun/listen?service_token=sample-agent-token-dev")))
            await agent.session.ping(timeout=5)
            client = await s.ws_connect(ws_url(fake, f"/api/private/tavrun/{DEV}/connect?session_token={fake.token}"))
            stream = await agent.session.accept_stream()
            await asyncio.wait_for(stream.write(b"".join(values)), 10)  # 400 kB: needs window updates
            got = [(await client.receive()).data for _ in values]
            await client.close()
            await agent.ws.close()
            return got

    assert run(scenario()) == values


def test_turn_proxy_reaches_a_real_coturn(fake, sample_state):
    sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
    from coturn import Coturn

    def stun_request(method, txid):
        return struct.pack(">HHI", method, 0, 0x2112A442) + txid

    async def exchange(request):
        async with aiohttp.ClientSession() as s:
            ws = await s.ws_connect(ws_url(fake, "/api/private/turn"), headers={"Session-Token": fake.token})
            await ws.send_bytes(request)
            got = b""
            while len(got) < 20 or len(got) < 20 + struct.unpack(">H", got[2:4])[0]:
                got += (await ws.receive()).data
            await ws.close()
            return got

    with Coturn(users={"alice": "secret"}, tls=False) as turn:
        sample_state["turn"] = {"address": f"127.0.0.1:{turn.port}"}
        fake.set_state(sample_state)
        binding = run(exchange(stun_request(0x0001, b"binding-0001")))
        allocate = run(exchange(stun_request(0x0003, b"allocate-001")))
    assert struct.unpack(">H", binding[:2])[0] == 0x0101 and binding[8:20] == b"binding-0001"
    assert struct.unpack(">H", allocate[:2])[0] == 0x0113 and allocate[8:20] == b"allocate-001"


def test_sample_state_is_consistent_for_the_workspace_listing(fake):
    """The sample answers the listing's road: me, my organizations, my workspaces
    in each, their images and the providers, with every reference resolving."""
    me = call_json(fake, "GET", "/api/v0/users/me")[1]
    orgs = [o for o in call_json(fake, "GET", "/api/v0/orgs")[1] if me["id"] in [m["id"] for m in o["members"]]]
    assert [o["name"] for o in orgs] == ["default", "platform-team"]
    providers = call_json(fake, "GET", "/api/private/resource-pools")[1]
    provider_ids = {p["id"] for kind in providers.values() for p in kind}
    mine = []
    for org in orgs:
        status, wss = call_json(fake, "GET", f"/api/v0/workspaces?orgs={org['id']}&users={me['id']}")
        assert status == 200
        mine += wss
    assert [w["name"] for w in mine] == ["dev", "docs-site", "protobuf-gen"]
    for ws in call_json(fake, "GET", "/api/v0/workspaces")[1]:
        status, image = call_json(fake, "GET", f"/api/v0/images/{ws['image_id']}")
        assert status == 200 and image["organization_id"] == ws["organization_id"]
        assert call(fake, "GET", f"/api/v0/images/{ws['image_id']}/tags/{ws['image_tag']}")[0] == 200
        assert ws["resource_pool_id"] in provider_ids
        assert call(fake, "GET", f"/api/v0/users/{ws['user_id']}")[0] == 200
