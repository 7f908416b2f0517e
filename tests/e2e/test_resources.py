"""resources top against the fake deployment: only running workspaces count,
groups by user, organization or provider, filters, sorting, the verbose
per-workspace lines and the failures of each fetch."""

import pytest

from wshelp import UBUNTU_IMAGE, messages, workspace

NO_GROUPS = ("info: no groups for the given filters exist with active workspaces\r\n"
             '  | tip: run "--show-empty" to see groups with no resources.\r\n')


def top(jovix, *args, **kw):
    r = jovix.run("resources", "top", *args, **kw)
    assert r.code == 0, r
    return r


def test_by_user_counts_only_running_workspaces(jovix, fake):
    r = top(jovix)
    # docs-site (OFF) and protobuf-gen (CREATING) are left out.
    assert r.out == ("Grace Hopper    (grace@example.com)    [cpu: 8.0]    [mem: 16.0 GB]\n"
                     "Ada Lovelace    (ada@example.com)      [cpu: 4.0]    [mem: 8.0 GB]\n")
    assert messages(r.err) == ""
    for path in ("/api/v0/workspaces", "/api/v0/users", "/api/v0/orgs", "/api/private/resource-pools",
                 f"/api/v0/images/{UBUNTU_IMAGE}"):
        assert len(fake.requests(path=path, method="GET")) == 1, path


def test_by_org_verbose_with_empty_groups(jovix, fake):
    r = top(jovix, "--group", "org", "--verbose", "--show-empty")
    assert r.out == (
        "default    (3 members)    [cpu: 12.0]    [mem: 24.0 GB]\n"
        "    grace-notebook    [cpu: 8.0]    [mem: 16.0 GB]    [img: jovix/ubuntu-dev:22.04]    "
        "[user: grace@example.com]    [provider: gpu-box]\n"
        "    dev               [cpu: 4.0]    [mem: 8.0 GB]     [img: jovix/ubuntu-dev:22.04]    "
        "[user: ada@example.com]      [provider: built-in]\n"
        "\n"
        "platform-team    (1 member)    [cpu: 0.0]    [mem: 0.0 GB]\n")


def test_by_provider_sorted_by_memory_ignores_the_user_filter(jovix, fake, sample_state):
    workspace(sample_state, "dev")["memory_gb"] = 32
    fake.set_state(sample_state)
    plain = top(jovix, "--group", "provider", "--sort-by", "memory")
    # A provider's line has an empty second cell.
    assert plain.out == ("built-in        [cpu: 4.0]    [mem: 32.0 GB]\n"
                         "gpu-box         [cpu: 8.0]    [mem: 16.0 GB]\n")
    filtered = top(jovix, "--group", "provider", "--sort-by", "memory", "--user", "nobody@example.com",
                   "--org", "nowhere")
    assert filtered.out == plain.out
    only = top(jovix, "--group", "provider", "--provider", "gpu-box", "-v")
    assert only.out == ("gpu-box        [cpu: 8.0]    [mem: 16.0 GB]\n"
                        "    grace-notebook    [cpu: 8.0]    [mem: 16.0 GB]    [img: jovix/ubuntu-dev:22.04]    "
                        "[user: grace@example.com]\n"
                        "\n")


def test_by_user_with_org_filter_and_long_names(jovix, fake, sample_state):
    sample_state["users"][0]["name"] = "Augusta Ada King, Countess of Lovelace"
    workspace(sample_state, "protobuf-gen")["latest_stat"]["container_status"] = "ON"
    fake.set_state(sample_state)
    r = top(jovix, "--org", "platform-team", "-v")
    assert r.out == ("Augusta Ada King,...    (ada@example.com)    [cpu: 1.5]    [mem: 4.5 GB]\n"
                     "    protobuf-gen    [cpu: 1.5]    [mem: 4.5 GB]    [img: platform/go-builder:latest]    "
                     "[provider: aws-eu-west]    [org: platform-team]\n"
                     "\n")
    r = top(jovix, "--org", "platform-team", "--show-empty")
    assert [line.split("    ")[0] for line in r.out.splitlines()] == [
        "Augusta Ada King,...", "Grace Hopper", "Linus Pauling"]
    r = top(jovix, "--user", "grace@example.com")
    assert r.out == "Grace Hopper    (grace@example.com)    [cpu: 8.0]    [mem: 16.0 GB]\n"


def test_nothing_running(jovix, fake, sample_state):
    for ws in sample_state["workspaces"]:
        ws["latest_stat"]["container_status"] = "OFF"
    fake.set_state(sample_state)
    r = top(jovix, "--group", "org")
    assert r.stdout == b""
    assert messages(r.err) == NO_GROUPS
    r = top(jovix, "--group", "provider", "--show-empty")
    assert r.out == ("built-in           [cpu: 0.0]    [mem: 0.0 GB]\n"
                     "aws-eu-west        [cpu: 0.0]    [mem: 0.0 GB]\n"
                     "gpu-box            [cpu: 0.0]    [mem: 0.0 GB]\n")
    assert messages(r.err) == ""


@pytest.mark.parametrize("flags,message", [
    (["--group", "organization"], 'unknown --group "organization"'),
    (["--sort-by", "mem"], 'unknown --sort-by value of "mem"'),
])
def test_unknown_values_fail_after_every_request(jovix, fake, flags, message):
    r = jovix.run("resources", "top", *flags)
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err) == f"fatal: {message}\r\n\n"
    assert fake.requests(path="/api/private/resource-pools", method="GET")


@pytest.mark.parametrize("path,prefix", [
    ("/api/v0/workspaces", "fatal: get workspaces unexpected status code 500: "),
    ("/api/v0/users", "fatal: get users: unexpected status code 500: "),
    ("/api/v0/orgs", "fatal: get organizations: unexpected status code 500: "),
    ("/api/private/resource-pools", "fatal: get workspace providers: unexpected status code 500: "),
])
def test_fetch_failures(jovix, fake, path, prefix):
    fake.add_override(method="GET", path=path, status=500, body={"error": {"msg": "boom"}})
    r = jovix.run("resources", "top")
    assert r.code == 1, r
    assert r.stdout == b""
    assert messages(r.err).startswith(prefix), r


def test_image_failure_is_reported_and_ends_the_report(jovix, fake):
    fake.add_override(method="GET", path=f"/api/v0/images/{UBUNTU_IMAGE}", status=500,
                      body={"error": {"msg": "boom"}})
    r = jovix.run("resources", "top")
    assert r.code == 1, r
    assert r.stdout == b""
    assert "boom" in r.err
    assert messages(r.err).endswith("fatal: 1 failure emitted\r\n\n")


def test_takes_no_arguments(jovix, fake):
    r = jovix.run("resources", "top", "extra")
    assert r.code == 1, r
    assert r.err.startswith("error: accepts 0 arg(s), received 1\r\n")
    assert fake.requests() == []
