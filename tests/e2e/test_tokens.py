"""tokens ls/create/rm/regen against the fake deployment: the printed key is
the only output and really authenticates; failures print no key."""

import copy
import json

import pytest

from wshelp import ADA_ID, arg_count_error, bodies, messages, rows

TABLE = [
    "ID            Name    Application    UserID                      LastUsed",
    f"b0f1a2b3c4    ci      false          {ADA_ID}    2026-03-01 22:10:00 +0000 UTC",
]


def test_ls_human_and_json(jovix, fake):
    r = jovix.run("tokens", "ls")
    assert r.code == 0, r
    assert rows(r.out) == TABLE
    assert messages(r.err) == ""
    r = jovix.run("tokens", "ls", "ignored", "args", "-o", "json")
    assert r.code == 0, r
    assert r.stdout == (b'[{"id":"b0f1a2b3c4","name":"ci","application":false,'
                        b'"user_id":"' + ADA_ID.encode() + b'","last_used":"2026-03-01T22:10:00Z"}]\n')
    assert fake.requests(path="/api/v0/api-keys/me", method="GET")


def test_ls_empty(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["api_tokens"] = []
    fake.set_state(state)
    r = jovix.run("tokens", "ls")
    assert (r.code, r.stdout, messages(r.err)) == (0, b"", ""), r
    r = jovix.run("tokens", "ls", "-o", "json")
    assert (r.code, r.stdout) == (0, b"[]\n"), r


def test_ls_unknown_output_after_fetching(jovix, fake):
    r = jovix.run("tokens", "ls", "--output", "yaml")
    assert r.code == 1, r
    assert r.out == ""
    assert messages(r.err) == 'fatal: unknown --output value "yaml"\r\n\n'
    assert len(fake.requests(path="/api/v0/api-keys/me", method="GET")) == 1


def test_create_prints_only_the_key_and_the_key_works(jovix, fake):
    r = jovix.run("tokens", "create", "ci-bot")
    assert r.code == 0, r
    assert messages(r.err) == ""
    assert r.out.endswith("\n") and r.out.count("\n") == 1
    key = r.out[:-1]
    assert key
    assert bodies(fake, "/api/v0/api-keys/me", "POST") == [{"name": "ci-bot"}]
    assert [t["name"] for t in fake.state()["api_tokens"]] == ["ci", "ci-bot"]
    # The key alone authenticates the CLI.
    r = jovix.run("tokens", "ls", "-o", "json", env={"JOVIX_TOKEN": key})
    assert r.code == 0, r
    assert [t["name"] for t in json.loads(r.stdout)] == ["ci", "ci-bot"]


def test_regen_replaces_the_key(jovix, fake):
    first = jovix.run("tokens", "regen", "b0f1a2b3c4")
    assert first.code == 0, first
    assert messages(first.err) == ""
    assert first.out.count("\n") == 1 and len(first.out) > 1
    second = jovix.run("tokens", "regen", "b0f1a2b3c4")
    assert second.code == 0, second
    assert second.out != first.out
    # The replaced key no longer authenticates; the new one does.
    old = jovix.run("tokens", "ls", env={"JOVIX_TOKEN": first.out[:-1]})
    assert old.code == 1 and old.out == "", old
    new = jovix.run("tokens", "ls", env={"JOVIX_TOKEN": second.out[:-1]})
    assert new.code == 0, new


def test_rm_prints_nothing(jovix, fake):
    r = jovix.run("tokens", "rm", "b0f1a2b3c4")
    assert (r.code, r.stdout, messages(r.err)) == (0, b"", ""), r
    assert fake.state()["api_tokens"] == []
    assert fake.requests(path="/api/v0/api-keys/me/b0f1a2b3c4", method="DELETE")


@pytest.mark.parametrize("verb", ["regen", "rm"])
def test_unknown_identifier_fails_with_the_deployments_message(jovix, fake, verb):
    r = jovix.run("tokens", verb, "nope")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == "fatal: unexpected status code 404: api token not found\r\n\n"


def test_create_failure_prints_no_key(jovix, fake):
    r = jovix.run("tokens", "create", "")
    assert r.code == 1, r
    assert r.stdout == b""
    assert "name is required" in messages(r.err)
    assert [t["name"] for t in fake.state()["api_tokens"]] == ["ci"]


@pytest.mark.parametrize("verb,arg", [("create", "token_name"), ("rm", "token_id"), ("regen", "token_id")])
@pytest.mark.parametrize("args", [[], ["a", "b"]])
def test_exactly_one_argument(jovix, fake, verb, arg, args):
    r = jovix.run("tokens", verb, *args)
    assert r.code == 1, r
    assert r.stdout == b""
    assert r.err == arg_count_error(1, len(args), f"jovix tokens {verb} [{arg}]")
    assert fake.requests(path="/api/v0/api-keys/me") == []


@pytest.mark.parametrize("answer", ["{}", '{"key":""}', '{"id":"b0f1a2b3c4","name":"ci"}'])
def test_answer_without_a_key_fails(jovix, fake, answer):
    for args, path in ((("create", "ci-bot"), "/api/v0/api-keys/me"),
                       (("regen", "b0f1a2b3c4"), "/api/v0/api-keys/me/b0f1a2b3c4/regen")):
        fake.add_override(method="POST", path=path, status=200, body_text=answer, content_type="application/json")
        r = jovix.run("tokens", *args)
        assert (r.code, r.stdout) == (1, b""), (args, r)
        assert messages(r.err) == "fatal: the deployment returned no key\r\n\n", (args, r)
        fake.clear_overrides()
