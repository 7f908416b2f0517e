"""The name lookups behind the workspace commands, seen through the
commands: workspaces by exact name across organizations, images by
repository with near matches, providers by name in kind order; and the
command tree itself."""

import copy

from wshelp import GRACE, bodies, messages, workspace

DEV = "60a1b2c3d4e5f60718293a01"
PROTO = "60a1b2c3d4e5f60718293a03"


def rebuilt(fake):
    return [r["path"] for r in fake.requests(method="PATCH")]


def test_a_name_in_two_organizations_finds_the_first_organizations(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    workspace(state, "protobuf-gen")["name"] = "dev"
    fake.set_state(state)
    r = jovix.run("workspaces", "rebuild", "dev", "--force")
    assert r.code == 0, r
    assert rebuilt(fake) == [f"/api/v0/workspaces/{DEV}"]

    state["organizations"].reverse()
    fake.set_state(state)
    fake.clear_requests()
    r = jovix.run("workspaces", "rebuild", "dev", "--force")
    assert r.code == 0, r
    assert rebuilt(fake) == [f"/api/v0/workspaces/{PROTO}"]


def test_names_match_exactly(jovix, fake):
    for name in ("Dev", "dev ", "de"):
        r = jovix.run("workspaces", "rebuild", name, "--force")
        assert r.code == 1, r
        assert f'workspace "{name}" not found in ["dev" "docs-site" "protobuf-gen"]' in r.err
    assert rebuilt(fake) == []


def test_a_user_in_no_organization(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    for org in state["organizations"]:
        org["members"] = [m for m in org["members"] if (m if isinstance(m, str) else m["id"]) != "5e8c1a2f9b3d4e6f7a8b9c02"]
    fake.set_state(state)
    env = {"JOVIX_TOKEN": GRACE}
    r = jovix.run("workspaces", "ls", "-o", "json", env=env)
    assert (r.code, r.out) == (0, "[]\n"), r
    r = jovix.run("workspaces", "stop", "anything", env=env)
    assert 'workspace "anything" not found in []' in r.err
    r = jovix.run("workspaces", "create", "x", "--image", "jovix/ubuntu-dev", env=env)
    assert r.code == 1, r
    assert messages(r.err) == 'fatal: org name "" not found\r\n\n'


def test_image_near_matches_in_order_and_the_exact_match_wins(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    base = next(i for i in state["images"] if i["repository"] == "jovix/ubuntu-dev")
    state["images"].append(dict(base, id="img-my-ubuntu", repository="my-ubuntu"))
    fake.set_state(state)
    env = {"JOVIX_TOKEN": GRACE}
    r = jovix.run("workspaces", "create", "x", "--image", "ubuntu", env=env)
    assert r.code == 1, r
    assert messages(r.err) == (
        "fatal: image ubuntu not found\r\n  | hint: Did you mean?\r\n"
        "  |   jovix/ubuntu-dev\r\n  |   my-ubuntu\r\n\n")

    state["images"].append(dict(base, id="img-ubuntu", repository="ubuntu"))
    fake.set_state(state)
    fake.clear_requests()
    r = jovix.run("workspaces", "create", "x", "--image", "ubuntu", env=env)
    assert r.code == 0, r
    assert bodies(fake, "/api/v0/workspaces", "POST")[0]["image_id"] == "img-ubuntu"


def test_providers_with_one_name_are_taken_in_kind_order(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    # Docker listed first in the answer still comes after EC2.
    providers = state["providers"]
    state["providers"] = {"docker": providers["docker"], "ec2": providers["ec2"],
                          "kubernetes": providers["kubernetes"]}
    state["providers"]["docker"][0]["name"] = "dup"
    state["providers"]["ec2"][0]["name"] = "dup"
    fake.set_state(state)
    r = jovix.run("workspaces", "ls", "--provider", "dup", "-o", "json")
    assert r.code == 0, r
    assert [q["path"] for q in fake.requests() if q["path"].endswith("/workspaces")
            and q["path"].startswith("/api/private/resource-pools/")] == [
        "/api/private/resource-pools/90d1e2f3a4b5c6d7e8f90a02/workspaces"]

    state["providers"]["kubernetes"][0]["name"] = "dup"
    fake.set_state(state)
    fake.clear_requests()
    r = jovix.run("workspaces", "create", "x", "--image", "jovix/ubuntu-dev", "--provider", "dup",
                  env={"JOVIX_TOKEN": GRACE})
    assert r.code == 0, r
    assert bodies(fake, "/api/v0/workspaces", "POST")[0]["resource_pool_id"] == "90d1e2f3a4b5c6d7e8f90a01"


def test_no_built_in_provider(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["providers"]["kubernetes"][0]["built_in"] = False
    fake.set_state(state)
    r = jovix.run("workspaces", "create", "x", "--image", "jovix/ubuntu-dev", env={"JOVIX_TOKEN": GRACE})
    assert r.code == 1, r
    assert messages(r.err) == "fatal: default workspace provider: resource not found\r\n\n"


def test_unreachable_deployment_keeps_the_header_and_says_why(jovix, fake):
    fake.add_override(path="/api/v0/users/me", drop=True)
    r = jovix.run("workspaces", "watch-build", "dev")
    assert r.code == 1, r
    lines = messages(r.err).split("\r\n")
    assert lines[0] == "fatal: failed to find workspace"
    assert lines[1].startswith("  | cause: get workspaces: get user: ")
    assert lines[3] == '  | tip: run "jovix workspaces ls" to view your workspaces'


def test_tree_and_deprecated_envs(jovix, fake):
    r = jovix.run("workspaces", "--help")
    assert r.code == 0, r
    listed = [line.split()[0] for line in r.out.split("Available Commands:\n")[1].split("\n\n")[0].splitlines()]
    assert listed == sorted(listed)
    assert {"create", "edit", "ls", "rebuild", "rm", "stop", "watch-build"} <= set(listed)
    assert "workspaces, ws" in r.out

    r = jovix.run("envs")
    assert r.code == 0, r
    assert r.err.startswith('Command "envs" is deprecated, use "workspaces" instead\n')
    assert "jovix envs [command]" in r.out and "Aliases" not in r.out

    r = jovix.run("--help")
    assert "  workspaces " in r.out and "envs" not in r.out
