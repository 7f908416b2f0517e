"""providers ls/rm/cordon/uncordon/rename against the fake deployment:
tables and JSON by type, removal by name in parallel tasks, and which of
several same-named providers each verb acts on."""

import json

import pytest

from wshelp import BUILT_IN, arg_count_error, messages, rows

EC2_ID = "90d1e2f3a4b5c6d7e8f90a02"
DOCKER_ID = "90d1e2f3a4b5c6d7e8f90a03"
PROVIDERS_PATH = "/api/private/resource-pools"


def provider_names(fake):
    p = fake.state()["providers"]
    return {kind: [x["name"] for x in p[kind]] for kind in ("kubernetes", "ec2", "docker")}


def test_ls_tables_by_type(jovix, fake):
    r = jovix.run("providers", "ls", "ignored")
    assert r.code == 0, r
    assert rows(r.out) == [
        "Name           Type          Status",
        "built-in       kubernetes    ready",
        "aws-eu-west    ec2           ready",
        "gpu-box        docker        cordoned",
    ]
    assert messages(r.err) == ""

    r = jovix.run("providers", "ls", "--type=ec2")
    assert r.code == 0, r
    assert rows(r.out) == [
        "Name           Type    Status    Region       AZ            VPC ID      Subnet ID      "
        "Root Volume Size    Docker Volume Size    Privileged    External Connect",
        "aws-eu-west    ec2     ready     eu-west-1    eu-west-1a    vpc-0123    subnet-4567    "
        "30                  100                   false         false",
    ]

    r = jovix.run("providers", "ls", "-t", "kubernetes")
    assert r.code == 0, r
    assert rows(r.out) == [
        "Name        Type          Status    Cluster Address          Namespace    Storage Class    "
        "Cluster Domain Suffix    External Connect",
        "built-in    kubernetes    ready     https://10.0.0.1:6443    jovix        standard         "
        ".svc.cluster.local       true",
    ]


def test_ls_json_by_type(jovix, fake, sample_state):
    r = jovix.run("providers", "ls", "--output=json")
    assert r.code == 0, r
    assert r.stdout.endswith(b"}\n") and b"\n" not in r.stdout[:-1]
    doc = json.loads(r.stdout)
    assert list(doc) == ["kubernetes", "ec2", "docker"]
    assert [p["name"] for p in doc["docker"]] == ["gpu-box"]
    assert doc["ec2"][0]["config"] == sample_state["providers"]["ec2"][0]["config"]

    r = jovix.run("providers", "ls", "-o", "json", "-t", "ec2")
    assert r.code == 0, r
    doc = json.loads(r.stdout)
    assert isinstance(doc, list) and [p["name"] for p in doc] == ["aws-eu-west"]


def test_ls_empty_kind_prints_null_or_nothing(jovix, fake, sample_state):
    sample_state["providers"]["ec2"] = None
    fake.set_state(sample_state)
    r = jovix.run("providers", "ls", "-o", "json", "-t", "ec2")
    assert (r.code, r.stdout) == (0, b"null\n"), r
    r = jovix.run("providers", "ls", "-t", "ec2")
    assert (r.code, r.stdout) == (0, b""), r


@pytest.mark.parametrize("flags,message", [
    (["--type", "docker"], 'fatal: unknown --type value "docker"'),
    (["--type", "All"], 'fatal: unknown --type value "All"'),
    (["--output", "yaml"], 'fatal: unknown --output value "yaml"'),
    (["-t", "ec2", "-o", "table"], 'fatal: unknown --output value "table"'),
])
def test_ls_unknown_values_fail_after_fetching(jovix, fake, flags, message):
    r = jovix.run("providers", "ls", *flags)
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == message + "\r\n\n"
    assert len(fake.requests(path=PROVIDERS_PATH, method="GET")) == 1


def test_ls_fetch_failure_is_wrapped(jovix, fake):
    fake.add_override(method="GET", path=PROVIDERS_PATH, status=500, body={"error": {"msg": "boom"}})
    r = jovix.run("providers", "ls")
    assert r.code == 1, r
    assert messages(r.err).startswith("fatal: list workspace providers: ")
    assert "boom" in r.err


def test_rm_without_names_does_nothing(jovix, fake):
    r = jovix.run("providers", "rm")
    assert (r.code, r.stdout, messages(r.err)) == (0, b"", ""), r
    assert fake.requests(method="DELETE") == []


def test_rm_removes_known_names_and_reports_unknown_ones(jovix, fake):
    r = jovix.run("providers", "rm", "gpu-box", "nope")
    assert r.code == 1, r
    assert r.stdout == b""
    err = messages(r.err)
    assert 'success: removed workspace provider with name "gpu-box"\r\n' in err
    assert ('error: failed to remove workspace provider "nope"\r\n'
            '  | cause: no workspace provider found by name "nope"\r\n\n') in err
    assert err.endswith("fatal: 1 failure emitted\r\n\n")
    assert provider_names(fake)["docker"] == []
    assert [q["path"] for q in fake.requests(method="DELETE")] == [f"{PROVIDERS_PATH}/{DOCKER_ID}"]


def test_rm_refused_by_the_deployment_shows_its_text(jovix, fake):
    r = jovix.run("providers", "rm", "built-in", "aws-eu-west")
    assert r.code == 1, r
    err = messages(r.err)
    assert ('error: failed to remove workspace provider "built-in"\r\n'
            "  | cause: unexpected status code 400: the built-in workspace provider cannot be deleted\r\n\n") in err
    assert 'success: removed workspace provider with name "aws-eu-west"\r\n' in err
    assert err.endswith("fatal: 1 failure emitted\r\n\n")
    assert provider_names(fake) == {"kubernetes": ["built-in"], "ec2": [], "docker": ["gpu-box"]}


def test_rm_failures_are_counted(jovix, fake):
    r = jovix.run("providers", "rm", "a", "b")
    assert r.code == 1, r
    assert messages(r.err).endswith("fatal: 2 failures emitted\r\n\n")


def test_rm_takes_the_last_of_same_named_providers_others_the_first(jovix, fake, sample_state):
    sample_state["providers"]["docker"][0]["name"] = "aws-eu-west"
    fake.set_state(sample_state)

    r = jovix.run("providers", "cordon", "aws-eu-west", "--reason", "quota")
    assert r.code == 0, r
    assert [q["path"] for q in fake.requests(method="POST")] == [f"{PROVIDERS_PATH}/{EC2_ID}/cordon"]

    r = jovix.run("providers", "rm", "aws-eu-west")
    assert r.code == 0, r
    assert [q["path"] for q in fake.requests(method="DELETE")] == [f"{PROVIDERS_PATH}/{DOCKER_ID}"]
    assert provider_names(fake) == {"kubernetes": ["built-in"], "ec2": ["aws-eu-west"], "docker": []}


def test_cordon_uncordon_and_rename(jovix, fake):
    r = jovix.run("providers", "cordon", "aws-eu-west", "--reason", "limit cloud cost")
    assert (r.code, r.stdout) == (0, b""), r
    assert messages(r.err) == ('success: provider "aws-eu-west" successfully cordoned - you can no longer '
                               "create workspaces on this provider without uncordoning first\r\n")
    ec2 = fake.state()["providers"]["ec2"][0]
    assert (ec2["status"], ec2["cordon_reason"]) == ("cordoned", "limit cloud cost")
    req = fake.requests(path=f"{PROVIDERS_PATH}/{EC2_ID}/cordon", method="POST")
    assert [json.loads(q["body"]) for q in req] == [{"reason": "limit cloud cost"}]

    r = jovix.run("providers", "uncordon", "aws-eu-west")
    assert r.code == 0, r
    assert messages(r.err) == ('success: provider "aws-eu-west" successfully uncordoned - you can now '
                               "create workspaces on this provider\r\n")
    assert fake.state()["providers"]["ec2"][0]["status"] == "ready"

    r = jovix.run("providers", "rename", "built-in", "us-east-1")
    assert r.code == 0, r
    assert messages(r.err) == "success: provider built-in successfully renamed to us-east-1\r\n"
    assert provider_names(fake)["kubernetes"] == ["us-east-1"]
    req = fake.requests(path=f"/api/private/workspace-providers/{BUILT_IN}", method="PUT")
    assert [json.loads(q["body"]) for q in req] == [{"name": "us-east-1"}]


@pytest.mark.parametrize("args", [
    ["cordon", "nope", "--reason", "x"],
    ["uncordon", "nope"],
    ["rename", "nope", "other"],
])
def test_unknown_provider_is_not_found(jovix, fake, args):
    r = jovix.run("providers", *args)
    assert r.code == 1, r
    assert messages(r.err) == "fatal: resource not found\r\n\n"
    assert fake.requests(method="POST") == [] and fake.requests(method="PUT") == []


def test_cordon_requires_a_reason_before_any_request(jovix, fake):
    r = jovix.run("providers", "cordon", "aws-eu-west")
    assert r.code == 1, r
    assert 'required flag(s) "reason" not set' in r.err
    assert fake.requests() == []


@pytest.mark.parametrize("verb,usage,want,args", [
    ("cordon", "cordon [workspace_provider_name]", 1, []),
    ("cordon", "cordon [workspace_provider_name]", 1, ["a", "b"]),
    ("uncordon", "uncordon [workspace_provider_name]", 1, []),
    ("rename", "rename [old_name] [new_name]", 2, ["a"]),
    ("rename", "rename [old_name] [new_name]", 2, ["a", "b", "c"]),
])
def test_exact_argument_counts(jovix, fake, verb, usage, want, args):
    extra = ["--reason", "r"] if verb == "cordon" else []
    r = jovix.run("providers", verb, *args, *extra)
    assert r.code == 1, r
    assert r.err == arg_count_error(want, len(args), f"jovix providers {usage}")
    assert fake.requests() == []


def test_providers_is_hidden(jovix, fake):
    r = jovix.run("--help")
    assert r.code == 0, r
    assert "providers" not in r.out and "resources" not in r.out
    assert "satellites" in r.out
