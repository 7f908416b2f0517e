"""tags ls, create and rm against the fake deployment."""

import json

import pytest

from wshelp import bodies, messages

UBUNTU = "70b1c2d3e4f5061728394a01"
TAGS = f"/api/v0/images/{UBUNTU}/tags"


def test_ls_table_and_json(jovix, fake):
    r = jovix.run("tags", "ls", "--image", "jovix/ubuntu-dev", "--org", "default")
    assert r.code == 0, r
    assert [line.rstrip(" ") for line in r.out.splitlines()] == [
        "Tag      OS                    UpdatedAt",
        "22.04    Ubuntu 22.04.4 LTS    2026-03-01 00:00:00 +0000 UTC",
        "20.04    Ubuntu 20.04.6 LTS    2025-12-01 00:00:00 +0000 UTC",
    ]
    r = jovix.run("tags", "ls", "-i", "jovix/ubuntu-dev", "--org", "default", "--output", "json")
    assert r.code == 0, r
    assert r.stdout.endswith(b"]\n") and b"\n" not in r.stdout[:-1]
    assert [t["tag"] for t in json.loads(r.stdout)] == ["22.04", "20.04"]


def test_ls_unknown_output_value_is_an_error_message(jovix, fake):
    r = jovix.run("tags", "ls", "--image", "jovix/ubuntu-dev", "--org", "default", "--output", "yaml")
    assert r.code != 0
    assert r.out == ""
    assert messages(r.err) == "error: unknown --output value\r\n\n"


def test_create_sends_the_tag_and_default_flag(jovix, fake):
    r = jovix.run("tags", "create", "stable", "--default", "-i", "jovix/ubuntu-dev", "-o", "default")
    assert r.code == 0, r
    assert r.out == ""
    assert "created new tag" in messages(r.err)
    assert bodies(fake, TAGS, "POST") == [{"tag": "stable", "default": True}]


def test_create_failures_are_wrapped(jovix, fake):
    r = jovix.run("tags", "create", "x", "--image", "nope", "--org", "default")
    assert r.code != 0
    assert messages(r.err).startswith("fatal: find image: ")
    r = jovix.run("tags", "create", "22.04", "--image", "jovix/ubuntu-dev", "--org", "default")
    assert r.code != 0
    assert messages(r.err).startswith("fatal: create image tag: ")


def test_rm_deletes_the_tag(jovix, fake):
    r = jovix.run("tags", "rm", "20.04", "--image", "jovix/ubuntu-dev", "--org", "default")
    assert r.code == 0, r
    assert "removed tag" in messages(r.err)
    assert fake.requests(path=f"{TAGS}/20.04", method="DELETE")
    r = jovix.run("tags", "ls", "--image", "jovix/ubuntu-dev", "--org", "default", "--output", "json")
    assert [t["tag"] for t in json.loads(r.stdout)] == ["22.04"]


@pytest.mark.parametrize("args", [
    ["tags", "create", "stable", "--image", "jovix/ubuntu-dev"],
    ["tags", "create", "stable", "--org", "default"],
    ["tags", "rm", "stable", "--org", "default"],
    ["tags", "ls", "--image", "jovix/ubuntu-dev"],
    ["tags", "create", "--image", "jovix/ubuntu-dev", "--org", "default"],
    ["tags", "rm", "a", "b", "--image", "jovix/ubuntu-dev", "--org", "default"],
])
def test_refused_before_any_request(jovix, fake, args):
    before = len(fake.requests())
    r = jovix.run(*args)
    assert r.code != 0
    assert r.out == ""
    assert len(fake.requests()) == before


def test_tags_is_hidden_from_help(jovix, fake):
    r = jovix.run("--help")
    assert r.code == 0
    assert "images" in r.out and "users" in r.out
    assert "tags" not in r.out
