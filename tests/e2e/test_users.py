"""users ls against the fake deployment: the table, the JSON and the
output value check."""

import json

from wshelp import messages


def test_table_lists_every_account(jovix, fake):
    r = jovix.run("users", "ls", "extra", "args")
    assert r.code == 0, r
    assert [line.rstrip(" ") for line in r.out.splitlines()] == [
        "Email                Username    Name             CreatedAt",
        "ada@example.com      ada         Ada Lovelace     2025-11-04 08:00:00 +0000 UTC",
        "grace@example.com    grace       Grace Hopper     2025-12-01 10:30:00 +0000 UTC",
        "linus@example.com    linus       Linus Pauling    2026-02-20 16:40:00 +0000 UTC",
    ]
    assert messages(r.err) == ""


def test_json_is_one_compact_array(jovix, fake, sample_state):
    r = jovix.run("users", "ls", "-o", "json")
    assert r.code == 0, r
    assert r.stdout.endswith(b"]\n") and b"\n" not in r.stdout[:-1]
    assert [u["email"] for u in json.loads(r.stdout)] == [u["email"] for u in sample_state["users"]]


def test_unknown_output_value_fails_after_the_fetch(jovix, fake):
    r = jovix.run("users", "ls", "--output", "text")
    assert r.code != 0
    assert r.out == ""
    assert messages(r.err) == "fatal: unknown value for --output\r\n\n"
    assert fake.requests(path="/api/v0/users", method="GET")


def test_server_failure_is_wrapped(jovix, fake):
    fake.add_override(method="GET", path="/api/v0/users", status=500)
    r = jovix.run("users", "ls")
    assert r.code != 0
    assert messages(r.err).startswith("fatal: get users: ")
