"""workspaces create-from-config, edit-from-config and policy-template
against the fake deployment: the parse request (file verbatim or repository
JSON, organization in the query), the workspace requests, organization
choice, template sources and the conflict report."""

import copy
import hashlib

import pytest

from wshelp import BUILT_IN, GRACE, bodies, messages, workspace

GRACE_ENV = {"JOVIX_TOKEN": GRACE}
PARSE = "/api/private/workspaces/template/parse"
POLICY = "/api/private/workspaces/template/policy"
DEV = "60a1b2c3d4e5f60718293a01"
PROTO = "60a1b2c3d4e5f60718293a03"
PLATFORM_ORG = "6f9d2b3a0c4e5f6a7b8c9d02"
TEMPLATE = "version: 0.2\nworkspace:\n  specs:\n    kubernetes:\n      image: ubuntu\n"
NO_CONFLICTS = "Summary:\nNo workspace conflicts\n\n"


def template_id(org_id):
    # What the fake answers for a parse request of that organization.
    return "tpl-" + hashlib.sha256(org_id.encode()).hexdigest()[:12]


@pytest.fixture
def tpl(tmp_path):
    path = tmp_path / "jovix.yaml"
    path.write_text(TEMPLATE)
    return str(path)


def parse_requests(fake):
    return fake.requests(path=PARSE, method="POST")


def header(req, name):
    return next((v for k, v in req["headers"] if k.lower() == name.lower()), None)


def created(fake):
    got = bodies(fake, "/api/v0/workspaces", "POST")
    assert len(got) == 1
    return got[0]


def tip(name):
    return ("success: creating workspace...\r\n  | \r\n"
            f'  | tip: run "jovix workspaces watch-build {name}" to see build logs\r\n')


def test_create_from_a_local_file(jovix, fake, tpl):
    r = jovix.run("workspaces", "create-from-config", "--name", "from-file", "-f", tpl,
                  "--repo-url", "https://git.example.com/ignored.git", "--ref", "ignored", env=GRACE_ENV)
    assert r.code == 0, r
    assert messages(r.err) == tip("from-file")
    [req] = parse_requests(fake)
    assert req["query"] == "org-id=default"
    assert req["body"] == TEMPLATE
    assert header(req, "Content-Type") == "application/octet-stream"
    assert created(fake) == {
        "name": "from-file", "image_id": "", "org_id": "default", "image_tag": "", "cpu_cores": 0,
        "memory_gb": 0, "disk_gb": 0, "gpus": 0, "use_container_vm": False, "resource_pool_id": BUILT_IN,
        "autostart_enabled": False, "workspace_auto_off_threshold": 0, "template_id": template_id("default")}
    assert "from-file" in [w["name"] for w in fake.state()["workspaces"]]


def test_create_from_a_repository(jovix, fake):
    r = jovix.run("ws", "create-from-config", "--name=dev-env", "-r", "https://git.example.com/t.git",
                  "--ref", "my-branch", "-o", "platform-team")
    assert r.code == 0, r
    assert bodies(fake, PARSE, "POST") == [
        {"repo_url": "https://git.example.com/t.git", "ref": "my-branch", "filepath": ".jovix/jovix.yaml"}]
    assert parse_requests(fake)[0]["query"] == f"org-id={PLATFORM_ORG}"
    body = created(fake)
    assert (body["org_id"], body["template_id"]) == (PLATFORM_ORG, template_id(PLATFORM_ORG))


def test_create_without_any_source_asks_for_master(jovix, fake):
    r = jovix.run("workspaces", "create-from-config", "--name", "x", env=GRACE_ENV)
    assert r.code == 0, r
    assert bodies(fake, PARSE, "POST") == [{"repo_url": "", "ref": "master", "filepath": ".jovix/jovix.yaml"}]


def test_create_on_a_named_provider(jovix, fake):
    r = jovix.run("workspaces", "create-from-config", "--name", "x", "--provider", "gpu-box", env=GRACE_ENV)
    assert r.code == 0, r
    assert created(fake)["resource_pool_id"] == "90d1e2f3a4b5c6d7e8f90a03"
    r = jovix.run("workspaces", "create-from-config", "--name", "y", "--provider", "nowhere", env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err) == "fatal: provider by name: resource not found\r\n\n"


def test_create_refusals(jovix, fake, sample_state, tmp_path):
    lone = copy.deepcopy(sample_state)
    # Grace's only organization, no longer the default one.
    lone["organizations"][0]["default"] = False
    cases = [
        # (arguments, environment, state, expected messages)
        ([], GRACE_ENV, None,
         "error: Must provide a workspace name.\r\n  | \r\n"
         "  | tip: Use --name=<workspace-name> to name your workspace\r\n\n"),
        (["--name", "x"], None, None, "fatal: org is required for multi-org members\r\n\n"),
        (["--name", "x", "--org", "nope"], None, None, "fatal: Unable to locate org 'nope'\r\n\n"),
        (["--name", "x", "--org", "Platform-Team"], None, None, "fatal: Unable to locate org 'Platform-Team'\r\n\n"),
        (["--name", "x"], GRACE_ENV, lone, "fatal: Unable to locate a default organization for the user\r\n\n"),
        (["--name", "x", "--ref", ""], GRACE_ENV, None,
         "error: Must specify a configuration source\r\n"
         "  | A template source is either sourced from a local file (-f) or from a git repository "
         "(--repo-url and --ref)\r\n\n"),
        (["--name", "x", "-f", str(tmp_path / "missing.yaml")], GRACE_ENV, None,
         f"fatal: read local file: open {tmp_path / 'missing.yaml'}: no such file or directory\r\n\n"),
    ]
    for args, env, state, want in cases:
        fake.set_state(state or sample_state)
        r = jovix.run("workspaces", "create-from-config", *args, env=env)
        assert r.code == 1, (args, r)
        assert r.stdout == b""
        assert messages(r.err) == want, args
        assert parse_requests(fake) == []
        assert fake.requests(path="/api/v0/workspaces", method="POST") == []


def test_template_errors_are_shown_as_the_deployment_reports_them(jovix, fake, tpl):
    fake.add_override(method="POST", path=PARSE, status=400, body={"error": {
        "msg": "template is invalid", "code": "wac_template",
        "details": {"error_type": "Template validation failed", "messages": ["bad key: foo", "missing image"]}}})
    r = jovix.run("workspaces", "create-from-config", "--name", "x", "-f", tpl, env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err) == ("error: Template validation failed\r\n"
                               "  | bad key: foo\r\n  | missing image\r\n\n")
    assert fake.requests(path="/api/v0/workspaces", method="POST") == []


def test_create_failure_goes_through_the_error_translation(jovix, fake):
    fake.add_override(method="POST", path="/api/v0/workspaces", status=409, body={"error": {
        "msg": "exists", "code": "verbose", "details": {"verbose": "a workspace named x already exists"}}})
    r = jovix.run("workspaces", "create-from-config", "--name", "x", env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err) == ("error: unexpected status code 409: exists\r\n"
                               "  | a workspace named x already exists\r\n\n")


def test_without_a_default_provider(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    for kind in state["providers"].values():
        for p in kind:
            p["built_in"] = False
    fake.set_state(state)
    r = jovix.run("workspaces", "create-from-config", "--name", "x", env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err) == "fatal: default workspace provider: resource not found\r\n\n"
    assert fake.requests(path="/api/v0/workspaces", method="POST") == []


def test_create_and_follow_the_build_log(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    fake.set_state(state)
    r = jovix.run("workspaces", "create-from-config", "--name", "x", "--follow", env=GRACE_ENV)
    # The new workspace has no build-log script: the stream ends at once.
    assert messages(r.err).startswith("success: creating workspace...\r\n"), r
    new_id = next(w["id"] for w in fake.state()["workspaces"] if w["name"] == "x")
    assert fake.requests(path=f"/api/private/workspaces/{new_id}/watch-update")


def test_edit_from_a_local_file_uses_the_workspaces_organization(jovix, fake, tpl):
    # Ada is in two organizations; the workspace names its own.
    r = jovix.run("workspaces", "edit-from-config", "protobuf-gen", "-f", tpl)
    assert r.code == 0, r
    assert messages(r.err) == tip("protobuf-gen")
    [req] = parse_requests(fake)
    assert (req["query"], req["body"]) == (f"org-id={PLATFORM_ORG}", TEMPLATE)
    assert bodies(fake, f"/api/v0/workspaces/{PROTO}", "PATCH") == [{
        "image_id": None, "image_tag": None, "cpu_cores": None, "memory_gb": None, "disk_gb": None,
        "gpus": None, "template_id": template_id(PLATFORM_ORG), "workspace_auto_off_threshold": None}]


def test_edit_from_a_repository_and_follow(jovix, fake):
    r = jovix.run("workspaces", "edit-from-config", "protobuf-gen", "--repo-url", "https://git.example.com/t.git",
                  "--ref", "main", "--follow")
    assert r.code == 0, r
    assert messages(r.err) == "success: creating workspace...\r\n"
    assert "Pulling image" in r.out
    assert bodies(fake, PARSE, "POST") == [
        {"repo_url": "https://git.example.com/t.git", "ref": "main", "filepath": ".jovix/jovix.yaml"}]
    assert fake.requests(path=f"/api/private/workspaces/{PROTO}/watch-update")


def test_edit_refusals(jovix, fake, tmp_path):
    cases = [
        (["dev"], "error: Must specify a configuration source\r\n"
                  "  | A template source is either sourced from a local file (-f) or from a git repository "
                  "(--repo-url and --ref)\r\n\n"),
        (["dev", "-f", str(tmp_path)], f"fatal: read local file: read {tmp_path}: is a directory\r\n\n"),
        ([], "fatal: accepts 1 arg(s), received 0\r\n\n"),
        (["a", "b"], "fatal: accepts 1 arg(s), received 2\r\n\n"),
    ]
    for args, want in cases:
        r = jovix.run("workspaces", "edit-from-config", *args)
        assert r.code == 1, (args, r)
        assert messages(r.err) == want, args
    r = jovix.run("workspaces", "edit-from-config", "grace-notebook", "-f", str(tmp_path))
    assert r.code == 1, r
    assert messages(r.err).startswith("fatal: failed to find workspace"), r
    assert parse_requests(fake) == []
    assert fake.requests(method="PATCH") == []


def test_policy_template_from_a_file(jovix, fake, tpl):
    r = jovix.run("workspaces", "policy-template", "-f", tpl)
    assert r.code == 0, r
    assert r.out == NO_CONFLICTS
    [req] = parse_requests(fake)
    assert (req["query"], req["body"]) == ("org-id=SKIP_ORG", TEMPLATE)
    assert bodies(fake, POLICY, "POST") == [{"template_id": template_id("SKIP_ORG"), "type": "site"}]
    assert fake.state()["policy_template"] == {"template_id": template_id("SKIP_ORG"), "type": "site"}


def test_policy_template_default_and_dry_run(jovix, fake, tpl):
    r = jovix.run("workspaces", "policy-template", "--default", "--dry-run")
    assert (r.code, r.out) == (0, NO_CONFLICTS), r
    assert parse_requests(fake) == []
    [req] = fake.requests(path=POLICY, method="POST")
    assert req["query"] == "dry-run=true"
    assert bodies(fake, POLICY, "POST") == [{"template_id": "", "type": "site"}]
    assert "policy_template" not in fake.state()
    # A file wins over --default.
    fake.clear_requests()
    r = jovix.run("workspaces", "policy-template", "--default", "-f", tpl)
    assert r.code == 0, r
    assert bodies(fake, POLICY, "POST") == [{"template_id": template_id("SKIP_ORG"), "type": "site"}]


def test_policy_template_refusals(jovix, fake, tmp_path):
    missing = str(tmp_path / "missing.yaml")
    cases = [
        (["--scope", "org", "-f", missing], "error: Invalid 'scope' value\r\n  | Valid scope values: site\r\n\n"),
        (["--scope", "Site", "--default"], "error: Invalid 'scope' value\r\n  | Valid scope values: site\r\n\n"),
        ([], "error: Missing required parameter --filepath or --default\r\n  | Must specify a template to set\r\n\n"),
        (["--dry-run"], "error: Missing required parameter --filepath or --default\r\n"
                        "  | Must specify a template to set\r\n\n"),
        (["-f", missing], f"fatal: read local file: open {missing}: no such file or directory\r\n\n"),
    ]
    for args, want in cases:
        r = jovix.run("workspaces", "policy-template", *args)
        assert r.code == 1, (args, r)
        assert (r.out, messages(r.err)) == ("", want), args
    assert fake.requests(path=POLICY) == []
    assert parse_requests(fake) == []


def test_policy_template_client_failure_comes_before_the_scope(jovix, fake):
    r = jovix.run("workspaces", "policy-template", "--scope", "org", env={"JOVIX_URL": "", "JOVIX_TOKEN": ""})
    assert r.code == 1, r
    assert "Invalid 'scope' value" not in r.err
    assert "failed to read session credentials" in r.err


def test_policy_template_conflict_report(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    state["merge_conflicts"] = [
        {"workspace_id": DEV, "current_template_warnings": ["cpu lowered to 2"], "current_template_errors": None,
         "latest_template_warnings": None, "latest_template_errors": {"messages": ["image not allowed"]},
         "current_template_is_latest": False, "message": "dev is affected\n"},
        None,
        {"workspace_id": "gone-workspace", "current_template_warnings": None, "current_template_errors": None,
         "latest_template_warnings": None, "latest_template_errors": None,
         "current_template_is_latest": True, "message": ""},
    ]
    fake.set_state(state)
    r = jovix.run("workspaces", "policy-template", "--default")
    assert r.code == 0, r
    assert r.out == (
        'Workspace "dev" in organization "default":\n'
        "dev is affected\n"
        "Warnings: \ncpu lowered to 2\n"
        "If workspace is updated to the latest template:\n"
        "Errors: \nimage not allowed\n"
        "\n"
        'Workspace "gone-workspace":\n'
        "No workspace conflicts\n"
        "\n"
        "Summary:\n"
        "1 workspaces will not be able to be rebuilt if updated to the latest version\n"
        "1 workspaces will be impacted\n"
        "\n")
    assert [q["path"] for q in fake.requests(method="GET") if q["path"].startswith("/api/v0/workspaces/")] == [
        f"/api/v0/workspaces/{DEV}", "/api/v0/workspaces/gone-workspace"]


def test_policy_template_failure_goes_through_the_error_translation(jovix, fake):
    fake.add_override(method="POST", path=POLICY, status=403, body={"error": {
        "msg": "forbidden", "code": "precondition",
        "details": {"error": "not admin", "message": "site admins only", "solution": "ask an admin"}}})
    r = jovix.run("workspaces", "policy-template", "--default")
    assert r.code == 1, r
    assert r.out == ""
    assert messages(r.err) == ("error: Precondition Error : Status Code=403\r\n"
                               "  | site admins only\r\n  | \r\n  | tip: ask an admin\r\n\n")
