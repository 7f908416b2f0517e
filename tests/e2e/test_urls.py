"""urls ls/create/rm against the fake deployment: the table and JSON forms,
port, access level and name checks before any request, update of the
DevURL already on a port, and removal by port."""

import copy
import json

import pytest

from wshelp import GRACE, arg_count_error, bodies, messages, rows

DEV = "60a1b2c3d4e5f60718293a01"
DOCS = "60a1b2c3d4e5f60718293a02"
URLS = f"/api/v0/workspaces/{DEV}/devurls"
WEBAPP = {"id": "c0a1b2c3d4e5", "url": "webapp--dev.devurl.example.com", "port": 3000,
          "access": "ORG", "name": "webapp", "scheme": "https"}


def devurl_requests(fake):
    return [r for r in fake.requests() if "/devurls" in r["path"]]


def with_devurls(fake, sample_state, urls):
    state = copy.deepcopy(sample_state)
    state["devurls"] = {DEV: urls}
    fake.set_state(state)


def test_ls_human_and_json(jovix, fake):
    r = jovix.run("urls", "ls", "dev")
    assert r.code == 0, r
    assert rows(r.out) == [
        "URL                               Port    Access    Name      Scheme",
        "webapp--dev.devurl.example.com    3000    ORG       webapp    https",
    ]
    assert messages(r.err) == ""
    r = jovix.run("urls", "ls", "dev", "-o", "json")
    assert r.code == 0, r
    assert r.stdout == (b'[{"id":"c0a1b2c3d4e5","url":"webapp--dev.devurl.example.com","port":3000,'
                        b'"access":"ORG","name":"webapp","scheme":"https"}]\n')


def test_ls_empty(jovix, fake):
    r = jovix.run("urls", "ls", "docs-site")
    assert (r.code, r.stdout) == (0, b""), r
    assert messages(r.err) == 'info: no devURLs found for workspace "docs-site"\r\n'
    r = jovix.run("urls", "ls", "docs-site", "--output", "json")
    assert (r.code, r.stdout) == (0, b"[]\n"), r


def test_ls_unknown_output_after_fetching(jovix, fake):
    r = jovix.run("urls", "ls", "dev", "-o", "yaml")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == 'fatal: unknown --output value "yaml"\r\n\n'
    assert len(fake.requests(path=URLS, method="GET")) == 1


def test_only_the_callers_workspaces(jovix, fake):
    # grace-notebook is Grace's; Ada cannot reach it by name.
    for args in (["ls", "grace-notebook"], ["create", "grace-notebook", "80"], ["rm", "grace-notebook", "80"]):
        r = jovix.run("urls", *args)
        assert r.code == 1, (args, r)
        assert messages(r.err).startswith("fatal: failed to find workspace"), (args, r)
    assert devurl_requests(fake) == []
    r = jovix.run("urls", "ls", "grace-notebook", env={"JOVIX_TOKEN": GRACE})
    assert r.code == 0, r


def test_create_sends_the_five_fields(jovix, fake):
    r = jovix.run("urls", "create", "dev", "8080", "--access", "Public", "--name", "api", "--scheme", "https")
    assert r.code == 0, r
    assert messages(r.err) == "success: created devurl for port 8080\r\n"
    assert bodies(fake, URLS, "POST") == [
        {"workspace_id": DEV, "port": 8080, "access": "PUBLIC", "name": "api", "scheme": "https"}]
    r = jovix.run("urls", "ls", "dev", "-o", "json")
    assert [u["port"] for u in json.loads(r.stdout)] == [3000, 8080]


def test_create_defaults_and_the_edit_alias(jovix, fake):
    r = jovix.run("urls", "edit", "docs-site", "9000")
    assert r.code == 0, r
    assert messages(r.err) == "success: created devurl for port 9000\r\n"
    # The scheme is passed on unchecked; an empty name is sent as empty text.
    r = jovix.run("urls", "create", "docs-site", "9001", "--scheme", "gopher")
    assert r.code == 0, r
    assert bodies(fake, f"/api/v0/workspaces/{DOCS}/devurls", "POST") == [
        {"workspace_id": DOCS, "port": 9000, "access": "PRIVATE", "name": "", "scheme": "http"},
        {"workspace_id": DOCS, "port": 9001, "access": "PRIVATE", "name": "", "scheme": "gopher"}]


@pytest.mark.parametrize("verb", ["create", "edit"])
def test_a_port_with_a_devurl_is_updated(jovix, fake, sample_state, verb):
    with_devurls(fake, sample_state, [
        dict(WEBAPP, id="first", port=8080, name="one"),
        dict(WEBAPP, id="second", port=8080, name="two"),
        WEBAPP])
    r = jovix.run("urls", verb, "dev", "08080", "--access", "authed", "--name", "renamed")
    assert r.code == 0, r
    # The port is shown as typed and matched by its number.
    assert messages(r.err) == "success: patched devurl for port 08080\r\n"
    assert bodies(fake, f"{URLS}/first", "PUT") == [
        {"workspace_id": DEV, "port": 8080, "access": "AUTHED", "name": "renamed", "scheme": "http"}]
    assert [r["method"] for r in devurl_requests(fake)] == ["GET", "PUT"]


@pytest.mark.parametrize("args,printed,fatal", [
    (["0"], "", "Port must be > 0"),
    (["65536"], "error: invalid port\r\n\n", 'strconv.ParseUint: parsing "65536": value out of range'),
    (["abc"], "error: invalid port\r\n\n", 'strconv.ParseUint: parsing "abc": invalid syntax'),
    (["--", "-80"], "error: invalid port\r\n\n", 'strconv.ParseUint: parsing "-80": invalid syntax'),
    (["80", "--access", "team"], "error: invalid access level\r\n\n", 'invalid access level "TEAM"'),
    (["80", "--name", "1st"], "",
     'invalid devurl name "1st": names must begin with a letter, followed by zero or more letters, digits, '
     "hyphens, or underscores, and end with a letter or digit, and be a maximum of 43 characters in length."),
    (["80", "--name", "a" * 44], "", None),
    (["80", "--name", "web-"], "", None),
    (["80", "--name", "web_"], "", None),
])
def test_create_refusals_before_any_request(jovix, fake, args, printed, fatal):
    r = jovix.run("urls", "create", "no-such-workspace", *args)
    assert r.code == 1, r
    assert r.stdout == b""
    err = messages(r.err)
    assert err.startswith(printed), r
    rest = err[len(printed):]
    if fatal is not None:
        assert rest == f"fatal: {fatal}\r\n\n", r
    else:
        assert rest.startswith("fatal: invalid devurl name "), r
    assert fake.requests() == []


def test_create_accepts_the_longest_name_and_the_highest_port(jovix, fake):
    name = "a" + "b" * 41 + "9"
    r = jovix.run("urls", "create", "dev", "65535", "--name", name)
    assert r.code == 0, r
    assert bodies(fake, URLS, "POST")[0]["name"] == name
    assert bodies(fake, URLS, "POST")[0]["port"] == 65535


def test_create_failure_is_wrapped(jovix, fake):
    r = jovix.run("urls", "create", "dev", "8080", "--name", "webapp")
    assert r.code == 1, r
    assert messages(r.err) == (
        "fatal: insert DevURL: unexpected status code 409: devurl named 'webapp' already exists\r\n\n")
    fake.add_override(method="PUT", path=f"{URLS}/c0a1b2c3d4e5", status=500,
                      body={"error": {"msg": "boom", "code": "internal"}})
    r = jovix.run("urls", "create", "dev", "3000")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: update DevURL: unexpected status code 500: boom\r\n\n"


def test_rm_by_port(jovix, fake):
    r = jovix.run("urls", "rm", "dev", "3000")
    assert r.code == 0, r
    assert (r.stdout, messages(r.err)) == (b"", "info: deleting devurl for port 3000\r\n")
    assert fake.requests(path=f"{URLS}/c0a1b2c3d4e5", method="DELETE")
    assert fake.state()["devurls"][DEV] == []


def test_rm_refusals(jovix, fake):
    cases = [
        (["dev", "3001"], "fatal: No devurl found for port 3001\r\n\n"),
        (["dev", "03001"], "fatal: No devurl found for port 03001\r\n\n"),
        (["dev", "0"], "fatal: validate port: Port must be > 0\r\n\n"),
        (["dev", "x"], 'error: invalid port\r\n\nfatal: validate port: strconv.ParseUint: parsing "x": invalid syntax\r\n\n'),
    ]
    for args, want in cases:
        r = jovix.run("urls", "rm", *args)
        assert r.code == 1, (args, r)
        assert messages(r.err) == want, args
    assert fake.requests(method="DELETE") == []


def test_rm_failure_is_wrapped(jovix, fake):
    fake.add_override(method="DELETE", path=f"{URLS}/c0a1b2c3d4e5", status=500,
                      body={"error": {"msg": "boom", "code": "internal"}})
    r = jovix.run("urls", "rm", "dev", "3000")
    assert r.code == 1, r
    assert messages(r.err) == ("info: deleting devurl for port 3000\r\n"
                               "fatal: delete DevURL: unexpected status code 500: boom\r\n\n")


@pytest.mark.parametrize("verb,use,count,args", [
    ("ls", "ls [workspace_name]", 1, []),
    ("ls", "ls [workspace_name]", 1, ["a", "b"]),
    ("create", "create [workspace_name] [port]", 2, ["a"]),
    ("create", "create [workspace_name] [port]", 2, ["a", "1", "2"]),
])
def test_argument_counts_with_usage(jovix, fake, verb, use, count, args):
    r = jovix.run("urls", verb, *args)
    assert r.code == 1, r
    assert r.err == arg_count_error(count, len(args), f"jovix urls {use}")
    assert fake.requests() == []


@pytest.mark.parametrize("args", [["dev"], ["dev", "1", "2"]])
def test_rm_argument_count_is_the_plain_message(jovix, fake, args):
    r = jovix.run("urls", "rm", *args)
    assert r.code == 1, r
    assert r.err == f"fatal: accepts 2 arg(s), received {len(args)}\r\n\n"
    assert fake.requests() == []
