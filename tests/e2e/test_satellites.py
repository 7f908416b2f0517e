"""satellites create/ls/rm: the key is fetched from the satellite itself
without the session token, shown, and registered only after a yes; listing
and removal by name."""

import hashlib
import json
import re

import pytest

from wshelp import arg_count_error, messages

KEY = "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEAexample\n-----END PUBLIC KEY-----"
FINGERPRINT = "SHA256:3b:9a:11"
KEY_PATH = "/api/private/satellites/key"
PROMPT = ("The following satellite will be created:\nName: eu-west\n\nPublic Key: \n" + KEY +
          "\n\nFingerprint:\n" + FINGERPRINT + "\n\nDo you wish to continue? (y/n)\n")


@pytest.fixture
def satellite(fake_factory, sample_state):
    """A second deployment that answers as the satellite being registered."""
    sample_state["satellite_key"] = {"key": KEY, "fingerprint": FINGERPRINT, "extra": 1}
    return fake_factory(sample_state)


def satellite_names(fake):
    return [s["name"] for s in fake.state()["satellites"]]


def test_create_after_yes_registers_the_fetched_key(jovix, fake, satellite):
    r = jovix.run("satellites", "create", "eu-west", satellite.url + "/ignored/path?region=eu#top",
                  stdin=b"Yes\n")
    assert r.code == 0, r
    assert r.out == PROMPT
    assert messages(r.err) == "success: satellite eu-west successfully created\r\n"

    asked = satellite.requests(path=KEY_PATH)
    assert len(asked) == 1 and asked[0]["method"] == "GET" and asked[0]["query"] == "region=eu"
    assert not [h for h, _ in asked[0]["headers"] if h.lower() in ("session-token", "authorization")]
    assert satellite.requests(path="/api/private/satellites") == []

    posted = fake.requests(path="/api/private/satellites", method="POST")
    assert [json.loads(q["body"]) for q in posted] == [{"name": "eu-west", "public_key": KEY}]
    made = fake.state()["satellites"][-1]
    assert (made["name"], made["fingerprint"]) == ("eu-west", hashlib.sha256(KEY.encode()).hexdigest())


@pytest.mark.parametrize("answer,message", [
    (b"n\n", "fatal: request canceled"),
    (b"yes please\n", "fatal: scan line: expected newline"),
    (b"\n", "fatal: scan line: unexpected newline"),
    (None, "fatal: scan line: EOF"),
])
def test_create_refused_or_unreadable_answer_creates_nothing(jovix, fake, satellite, answer, message):
    r = jovix.run("satellites", "create", "eu-west", satellite.url, stdin=answer)
    assert r.code == 1, r
    assert r.out == PROMPT
    assert messages(r.err) == message + "\r\n\n"
    assert fake.requests(path="/api/private/satellites", method="POST") == []
    assert satellite_names(fake) == ["eu-satellite"]


def test_create_against_a_satellite_without_a_key_fails_before_printing(jovix, fake):
    # The sample deployment has no satellite key: its key endpoint answers 404.
    r = jovix.run("satellites", "create", "eu-west", fake.url, stdin=b"y\n")
    assert r.code == 1, r
    assert r.stdout == b""
    err = messages(r.err)
    assert re.fullmatch(r"fatal: unexpected status code 404: \{Status:404 Not Found StatusCode:404 "
                        r"Header:map\[.*Content-Type:\[application/json; charset=utf-8\].*\] "
                        r"ContentLength:\d+\}\r\n\n", err), err
    assert fake.requests(path="/api/private/satellites", method="POST") == []


@pytest.mark.parametrize("answer,message", [
    ({"key": "", "fingerprint": "f"}, "key field empty in response"),
    ({"key": "k"}, "fingerprint field empty in response"),
    ({"fingerprint": ""}, "key field empty in response"),
])
def test_create_needs_key_and_fingerprint(jovix, fake, sample_state, answer, message):
    sample_state["satellite_key"] = answer
    fake.set_state(sample_state)
    r = jovix.run("satellites", "create", "eu-west", fake.url, stdin=b"y\n")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == f"fatal: {message}\r\n\n"


def test_create_with_an_undecodable_answer(jovix, fake):
    fake.add_override(method="GET", path=KEY_PATH, status=200, body_text="<html>",
                      content_type="text/html")
    r = jovix.run("satellites", "create", "eu-west", fake.url, stdin=b"y\n")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err).startswith("fatal: decode response body: ")


def test_create_with_an_unreachable_or_malformed_url(jovix, fake):
    r = jovix.run("satellites", "create", "eu-west", "http://user:secret@127.0.0.1:1/x", stdin=b"y\n")
    assert r.code == 1, r
    err = messages(r.err)
    assert err.startswith('fatal: doing satellite request: Get "http://user:xxxxx@127.0.0.1:1'
                          '/api/private/satellites/key": '), err
    assert "secret" not in err

    r = jovix.run("satellites", "create", "eu-west", "http://[::1", stdin=b"y\n")
    assert r.code == 1, r
    assert messages(r.err).startswith("fatal: parsing satellite access url: ")
    assert fake.requests(path="/api/private/satellites", method="POST") == []


def test_create_failure_of_the_registration_is_wrapped(jovix, fake, satellite):
    fake.add_override(method="POST", path="/api/private/satellites", status=409,
                      body={"error": {"msg": "satellite exists", "code": "conflict"}})
    r = jovix.run("satellites", "create", "eu-west", satellite.url, stdin=b"y\n")
    assert r.code == 1, r
    assert messages(r.err) == ("fatal: making create satellite request: unexpected status code 409: "
                               "satellite exists\r\n\n")


def test_create_without_a_session_is_wrapped(jovix, fake, satellite):
    r = jovix.run("satellites", "create", "eu-west", satellite.url, stdin=b"y\n", deployment=None)
    assert r.code == 1, r
    assert r.stdout == b""
    assert "failed to read session credentials" in r.err
    assert satellite.requests(path=KEY_PATH) == []


def test_ls_table(jovix, fake, sample_state):
    sample_state["satellites"].append({"id": "s2", "name": "us-east", "fingerprint": "aa"})
    fake.set_state(sample_state)
    r = jovix.run("satellites", "ls", "extra")
    assert r.code == 0, r
    assert [line.rstrip(" ") for line in r.out.splitlines()] == [
        "ID                          Name            Fingerprint",
        "a0e1f2a3b4c5d6e7f8091a01    eu-satellite    b2:7c:41:9e:0d:55",
        "s2                          us-east         aa",
    ]
    assert messages(r.err) == ""


def test_ls_has_no_json_form(jovix, fake):
    r = jovix.run("satellites", "ls", "-o", "json")
    assert r.code == 1, r
    assert r.stdout == b""


def test_ls_empty_fails(jovix, fake, sample_state):
    sample_state["satellites"] = []
    fake.set_state(sample_state)
    r = jovix.run("satellites", "ls")
    assert (r.code, r.stdout) == (1, b""), r
    assert messages(r.err) == "fatal: no satellites found\r\n\n"


def test_ls_failure_is_wrapped(jovix, fake):
    fake.add_override(method="GET", path="/api/private/satellites", status=500,
                      body={"error": {"msg": "down"}})
    r = jovix.run("satellites", "ls")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: get satellites request: unexpected status code 500: down\r\n\n"


def test_rm_removes_the_first_with_that_name(jovix, fake, sample_state):
    sample_state["satellites"].append({"id": "s2", "name": "eu-satellite", "fingerprint": "aa"})
    fake.set_state(sample_state)
    r = jovix.run("satellites", "rm", "eu-satellite")
    assert (r.code, r.stdout) == (0, b""), r
    assert messages(r.err) == "success: satellite eu-satellite successfully deleted\r\n"
    assert [s["id"] for s in fake.state()["satellites"]] == ["s2"]
    assert [q["path"] for q in fake.requests(method="DELETE")] == ["/api/private/satellites/a0e1f2a3b4c5d6e7f8091a01"]


def test_rm_unknown_name(jovix, fake):
    r = jovix.run("satellites", "rm", "EU-satellite")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: no satellite found by name 'EU-satellite'\r\n\n"
    assert fake.requests(method="DELETE") == []


def test_rm_failure_is_wrapped(jovix, fake):
    fake.add_override(method="DELETE", path_prefix="/api/private/satellites/", status=500,
                      body={"error": {"msg": "nope"}})
    r = jovix.run("satellites", "rm", "eu-satellite")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: delete satellites request: unexpected status code 500: nope\r\n\n"


@pytest.mark.parametrize("verb,usage,want,args", [
    ("create", "create [name] [satellite_access_url]", 2, ["eu-west"]),
    ("create", "create [name] [satellite_access_url]", 2, ["a", "b", "c"]),
    ("rm", "rm [satellite_name]", 1, []),
])
def test_exact_argument_counts(jovix, fake, verb, usage, want, args):
    r = jovix.run("satellites", verb, *args)
    assert r.code == 1, r
    assert r.err == arg_count_error(want, len(args), f"jovix satellites {usage}")
    assert fake.requests() == []
