"""workspaces create and edit against the fake deployment: the request
bodies, the image and disk rules, the organization check and the
confirmation."""

import copy

from wshelp import ADA_ID, BUILT_IN, GRACE, UBUNTU_IMAGE, bodies, messages, workspace

GRACE_ENV = {"JOVIX_TOKEN": GRACE}
NOTEBOOK = "60a1b2c3d4e5f60718293a04"


def created(fake):
    got = bodies(fake, "/api/v0/workspaces", "POST")
    assert len(got) == 1
    return got[0]


def test_create_fills_resources_from_the_image(jovix, fake):
    r = jovix.run("workspaces", "create", "fresh", "--image", "jovix/ubuntu-dev", env=GRACE_ENV)
    assert r.code == 0, r
    assert created(fake) == {
        "name": "fresh", "image_id": UBUNTU_IMAGE, "org_id": "default", "image_tag": "latest",
        "cpu_cores": 4, "memory_gb": 8, "disk_gb": 30, "gpus": 0, "use_container_vm": False,
        "resource_pool_id": BUILT_IN, "autostart_enabled": False, "workspace_auto_off_threshold": 0}
    assert messages(r.err) == (
        "success: creating workspace...\r\n  | \r\n"
        '  | tip: run "jovix workspaces watch-build fresh" to trail the build logs\r\n')
    assert "fresh" in [w["name"] for w in fake.state()["workspaces"]]


def test_create_overrides_and_flags(jovix, fake):
    r = jovix.run("ws", "create", "big", "-i", "jovix/ubuntu-dev", "--cpu", "8", "-t", "20.04", "-g", "2",
                  "--provider", "gpu-box", "--container-based-vm", "--enable-autostart", "--auto-off", "3h",
                  env=GRACE_ENV)
    assert r.code == 0, r
    body = created(fake)
    assert (body["cpu_cores"], body["memory_gb"], body["disk_gb"], body["gpus"]) == (8, 8, 30, 2)
    assert body["image_tag"] == "20.04"
    assert body["resource_pool_id"] == "90d1e2f3a4b5c6d7e8f90a03"
    assert body["use_container_vm"] is True and body["autostart_enabled"] is True
    assert body["workspace_auto_off_threshold"] == 3 * 3600 * 1000


def test_create_for_a_user_given_by_id(jovix, fake):
    r = jovix.run("workspaces", "create", "for-ada", "--image", "jovix/ubuntu-dev", "--user", ADA_ID, env=GRACE_ENV)
    assert r.code == 0, r
    assert created(fake)["for_user_id"] == ADA_ID
    assert ('tip: run "jovix workspaces watch-build for-ada --user ada@example.com" to trail the build logs'
            in r.err)
    fake.clear_requests()
    r = jovix.run("workspaces", "create", "mine", "--image", "jovix/ubuntu-dev", "--user", "me", env=GRACE_ENV)
    assert r.code == 0, r
    assert "for_user_id" not in created(fake)
    assert "--user" not in r.err


def test_create_refusals(jovix, fake):
    cases = [
        (["--image", "ubuntu"], GRACE_ENV,
         "fatal: image ubuntu not found\r\n  | hint: Did you mean?\r\n  |   jovix/ubuntu-dev\r\n\n"),
        (["--image", "centos"], GRACE_ENV,
         "fatal: image not found - did you forget to import this image?\r\n\n"),
        (["--image", ""], GRACE_ENV, "fatal: image unset\r\n\n"),
        (["--image", "jovix/ubuntu-dev"], None, "fatal: org is required for multi-org members\r\n\n"),
        (["--image", "jovix/ubuntu-dev", "--provider", "nowhere"], GRACE_ENV,
         "fatal: provider by name: resource not found\r\n\n"),
        (["--image", "jovix/ubuntu-dev", "--user", "nobody"], GRACE_ENV, None),
    ]
    for extra, env, want in cases:
        r = jovix.run("workspaces", "create", "x", *extra, env=env)
        assert r.code == 1, (extra, r)
        if want is not None:
            assert messages(r.err) == want, extra
        else:
            assert messages(r.err).startswith('fatal: the user "nobody" was not found: '), r
    assert fake.requests(path="/api/v0/workspaces", method="POST") == []


def test_create_needs_the_image_flag_and_one_name(jovix, fake):
    r = jovix.run("workspaces", "create", "x")
    assert r.code == 1, r
    assert 'required flag(s) "image" not set' in r.err
    r = jovix.run("workspaces", "create", "--image", "jovix/ubuntu-dev")
    assert r.code == 1, r
    assert messages(r.err).startswith("error: accepts 1 arg(s), received 0\r\n")


def test_create_with_org_for_a_multi_org_member(jovix, fake):
    r = jovix.run("workspaces", "create", "x", "--image", "platform/go-builder", "--org", "platform-team")
    assert r.code == 0, r
    body = created(fake)
    assert body["org_id"] == "6f9d2b3a0c4e5f6a7b8c9d02"
    assert (body["cpu_cores"], body["memory_gb"], body["disk_gb"]) == (2, 4.5, 20)


def edited(fake, ws_id=NOTEBOOK):
    got = bodies(fake, f"/api/v0/workspaces/{ws_id}", "PATCH")
    assert len(got) == 1
    return got[0]


def test_edit_keeps_the_disk_and_sends_nulls(jovix, fake):
    r = jovix.run("workspaces", "edit", "grace-notebook", "--disk", "5", "--force", env=GRACE_ENV)
    assert r.code == 0, r
    assert edited(fake) == {
        "image_id": UBUNTU_IMAGE, "image_tag": "latest", "cpu_cores": 8, "memory_gb": 16, "disk_gb": 50,
        "gpus": None, "template_id": None, "workspace_auto_off_threshold": None}
    assert messages(r.err) == (
        "warning: disk can not be shrunk\r\n  | keeping workspace disk at 50 GB\r\n"
        "success: applied changes to the workspace, rebuilding...\r\n  | \r\n"
        '  | tip: run "jovix workspaces watch-build grace-notebook" to trail the build logs\r\n')


def test_edit_with_an_image_whose_default_disk_is_smaller(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    ws = workspace(state, "grace-notebook")
    ws["cpu_cores"], ws["memory_gb"] = 16, 32
    fake.set_state(state)
    r = jovix.run("workspaces", "edit", "grace-notebook", "-i", "jovix/ubuntu-dev", "-t", "20.04", "--gpu", "1",
                  "--auto-off", "0s", "--force", env=GRACE_ENV)
    assert r.code == 0, r
    body = edited(fake)
    # The image's defaults replace the workspace's resources, but not its disk.
    assert (body["cpu_cores"], body["memory_gb"], body["disk_gb"]) == (4, 8, 50)
    assert (body["image_tag"], body["gpus"], body["workspace_auto_off_threshold"]) == ("20.04", 1, 0)
    assert "disk can not be shrunk" in r.err


def test_edit_grows_the_disk_and_an_empty_tag_is_latest(jovix, fake):
    r = jovix.run("workspaces", "edit", "grace-notebook", "--disk", "80", "--cpu", "2.5", "--tag", "",
                  "--auto-off", "90m", "--force", env=GRACE_ENV)
    assert r.code == 0, r
    body = edited(fake)
    assert (body["disk_gb"], body["cpu_cores"], body["image_tag"]) == (80, 2.5, "latest")
    assert body["workspace_auto_off_threshold"] == 90 * 60 * 1000
    assert "disk can not be shrunk" not in r.err


def test_edit_of_a_running_workspace_asks(jovix, fake):
    r = jovix.run("workspaces", "edit", "grace-notebook", "--cpu", "2", stdin=b"n\n", env=GRACE_ENV)
    assert r.code == 1, r
    assert r.out.startswith('Rebuild workspace "grace-notebook"? (will destroy any work outside of your home '
                            "directory) [y/N]: ")
    assert messages(r.err) == (
        "fatal: failed to confirm prompt\r\n  | \r\n"
        '  | tip: use "--force" to rebuild without a confirmation prompt\r\n\n')
    assert fake.requests(method="PATCH") == []
    r = jovix.run("workspaces", "edit", "grace-notebook", "--cpu", "2", stdin=b"y\n", env=GRACE_ENV)
    assert r.code == 0, r
    assert edited(fake)["cpu_cores"] == 2


def test_edit_on_a_terminal_prompt(jovix, fake):
    p = jovix.spawn_pty("workspaces", "edit", "grace-notebook", "--cpu", "3", env=GRACE_ENV)
    p.expect(r"\[y/N\]: ")
    p.write("n\x7fy\r")
    assert p.wait() == 0, p.text
    assert edited(fake)["cpu_cores"] == 3


def test_edit_refusals(jovix, fake):
    r = jovix.run("workspaces", "edit", "dev", "--cpu", "2", "--force")
    assert r.code == 1, r
    assert messages(r.err) == "fatal: org is required for multi-org members\r\n\n"
    r = jovix.run("workspaces", "edit", "nope", env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err).startswith("fatal: failed to find workspace\r\n")
    fake.add_override(method="PATCH", path=f"/api/v0/workspaces/{NOTEBOOK}", status=400,
                      body={"error": {"msg": "bad tag", "code": "bad_request", "details": None}})
    r = jovix.run("workspaces", "edit", "grace-notebook", "--force", env=GRACE_ENV)
    assert r.code == 1, r
    assert messages(r.err).startswith('fatal: failed to apply changes to workspace "grace-notebook": ')
    assert "bad tag" in r.err


def test_edit_of_a_stopped_workspace_asks_nothing(jovix, fake, sample_state):
    state = copy.deepcopy(sample_state)
    workspace(state, "grace-notebook")["latest_stat"]["container_status"] = "OFF"
    fake.set_state(state)
    r = jovix.run("workspaces", "edit", "grace-notebook", "--memory", "12", env=GRACE_ENV)
    assert r.code == 0, r
    assert r.out == ""
    assert edited(fake)["memory_gb"] == 12
