"""Whole-program tests of `ssh` (alias `sh`) up to the OpenSSH client: argument
handling, refusals, the key file and the command line handed to ssh. Most
tests run a stand-in ssh that records its arguments; one runs the real OpenSSH
client through the tunnel and a real agent to a real sshd, inside a network
namespace."""

import os
import shlex
import shutil
import socket
import stat
import subprocess

import pytest

from conftest import wait_until
from wshelp import messages


@pytest.fixture
def fake_ssh(tmp_path):
    """A folder with an "ssh" that writes its arguments, one a line, and exits
    with $SSH_STATUS."""
    d = tmp_path / "fakebin"
    d.mkdir()
    record = tmp_path / "ssh-args"
    script = d / "ssh"
    script.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" > {record}\nexit ${{SSH_STATUS:-0}}\n')
    script.chmod(0o755)
    return d, record


def env_with(fake_ssh, **extra):
    d, _ = fake_ssh
    return dict(extra, PATH=f"{d}:{os.environ['PATH']}")


def test_runs_ssh_with_key_and_proxy_command(jovix, fake, fake_ssh):
    _, record = fake_ssh
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run("ssh", "dev", "ls", "--help", "-la", env=env_with(fake_ssh))
    assert r.code == 0, r
    key = os.path.join(jovix.home, ".ssh", "jovix_enterprise")
    args = record.read_text().splitlines()
    assert args[0] == "-i" + key
    assert args[1].startswith("-oProxyCommand=") and args[1].endswith(" tunnel dev 12213 stdio")
    assert args[2:] == ["jovix.dev", "ls", "--help", "-la"]
    assert stat.S_IMODE(os.stat(key).st_mode) == 0o600
    with open(key) as f:
        assert f.read() == fake.state()["ssh_key"]["private_key"]


def test_alias_and_exit_status_taken_over(jovix, fake_ssh):
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run("sh", "dev", env=env_with(fake_ssh, SSH_STATUS="255"))
    assert r.code == 255
    assert r.out == ""
    assert "error" not in messages(r.err) and "fatal" not in messages(r.err)


def test_help_only_as_first_argument_and_only_with_a_session(jovix, fake):
    r = jovix.run("ssh", "-h")
    assert r.code == 0, r
    assert "Enter a shell or execute a command over SSH into a Jovix workspace" in r.out
    r = jovix.run("ssh", "--help", deployment=None)
    assert r.code == 1


def test_refusals(jovix, fake, sample_state, fake_ssh):
    # protobuf-gen runs, on the EC2 provider whose SSH is off.
    next(w for w in sample_state["workspaces"] if w["name"] == "protobuf-gen")["latest_stat"]["container_status"] = "ON"
    fake.set_state(sample_state)
    cases = [
        (["docs-site"], ['workspace not available', 'current status: "OFF"',
                         'use "jovix workspaces rebuild docs-site" to rebuild this workspace']),
        (["protobuf-gen"], ["SSH is disabled on this Workspace"]),
        (["nope"], ["failed to find workspace"]),
    ]
    for args, wants in cases:
        r = jovix.run("ssh", *args, env=env_with(fake_ssh))
        assert r.code == 1, (args, r)
        for want in wants:
            assert want in r.err, (args, r.err)


def test_missing_argument_lists_workspaces(jovix, fake):
    r = jovix.run("ssh")
    assert r.code == 1
    err = messages(r.err)
    assert "missing [workspace_name] argument" in err
    assert 'specify one of ["dev" "docs-site" "protobuf-gen"]' in err


def test_missing_ssh_folder_fails_the_key_write(jovix, fake_ssh):
    _, record = fake_ssh
    r = jovix.run("ssh", "dev", env=env_with(fake_ssh))
    assert r.code == 1
    assert "jovix_enterprise" in r.err
    assert not record.exists()


def test_unsafe_workspace_name_is_refused(jovix, fake, sample_state, fake_ssh):
    _, record = fake_ssh
    dev = next(w for w in sample_state["workspaces"] if w["name"] == "dev")
    dev["name"] = "dev;touch pwned"
    fake.set_state(sample_state)
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run("ssh", "dev;touch pwned", env=env_with(fake_ssh))
    assert r.code == 1
    assert "cannot be used with ssh" in r.err
    assert not record.exists()


def test_key_file_is_replaced_private(jovix, fake, fake_ssh):
    # An older, readable key file gives way to the fetched key with mode 0600.
    ssh_dir = os.path.join(jovix.home, ".ssh")
    os.makedirs(ssh_dir)
    key = os.path.join(ssh_dir, "jovix_enterprise")
    with open(key, "w") as f:
        f.write("old key that is much longer than the new one " * 10)
    os.chmod(key, 0o644)
    r = jovix.run("ssh", "dev", env=env_with(fake_ssh))
    assert r.code == 0, r
    assert stat.S_IMODE(os.stat(key).st_mode) == 0o600
    with open(key) as f:
        assert f.read() == fake.state()["ssh_key"]["private_key"]
    assert sorted(os.listdir(ssh_dir)) == ["jovix_enterprise"]


def test_percent_in_the_key_path_reaches_openssh_unexpanded(jovix, fake, tmp_path):
    # The real OpenSSH client, in front of which a stand-in puts a
    # ProxyCommand that fails at once: the key path it loads is what counts.
    jovix.home = str(tmp_path / "ho%hme")
    ssh_dir = os.path.join(jovix.home, ".ssh")
    os.makedirs(ssh_dir)
    key = os.path.join(ssh_dir, "jovix_enterprise")
    d = tmp_path / "realbin"
    d.mkdir()
    (d / "ssh").write_text(f'#!/bin/sh\nexec {shutil.which("ssh")} -v -F /dev/null -oProxyCommand=false '
                           f'-oBatchMode=yes "$@"\n')
    (d / "ssh").chmod(0o755)
    r = jovix.run("ssh", "dev", "true", env={"PATH": f"{d}:{os.environ['PATH']}"})
    assert r.code == 255, r
    assert f"identity file {key} type " in r.err, r.err
    assert "not accessible" not in r.err, r.err


def proxy_words(record):
    """The ProxyCommand as the shell that OpenSSH starts would split it, after
    OpenSSH's own %% expansion."""
    args = record.read_text().splitlines()
    assert args[1].startswith("-oProxyCommand="), args
    return shlex.split(args[1][len("-oProxyCommand="):].replace("%%", "%"))


def test_program_path_in_the_proxy_command(jovix, fake_ssh, tmp_path):
    # Where $PATH finds the program decides between its base name and its
    # full path; a path with blanks, quotes, "$" or "%" stays one word.
    _, record = fake_ssh
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    odd = tmp_path / "it's $HOME 100%"
    odd.mkdir()
    shutil.copy(jovix.binary, odd / "jovix")
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    os.symlink(jovix.binary, elsewhere / "jovix")
    cases = [
        # (program run, extra $PATH folder, ProxyCommand program, warning)
        (jovix.binary, None, jovix.binary, "The current executable is not in $PATH."),
        (jovix.binary, os.path.dirname(jovix.binary), "jovix", None),
        (jovix.binary, str(elsewhere), "jovix",
         "The current executable path does not match the executable path found in $PATH."),
        (str(odd / "jovix"), None, str(odd / "jovix"), "The current executable is not in $PATH."),
    ]
    d, _ = fake_ssh
    for program, folder, want, warning in cases:
        path = f"{d}:{folder}:{os.environ['PATH']}" if folder else f"{d}:{os.environ['PATH']}"
        r = subprocess.run([program, "ssh", "dev"], env=jovix.env(extra={"PATH": path}), cwd=jovix.home,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        assert r.returncode == 0, (program, folder, r.stderr)
        assert proxy_words(record) == [want, "tunnel", "dev", "12213", "stdio"], (program, folder)
        err = messages(r.stderr.decode())
        if warning:
            assert err.startswith("warning: " + warning), (program, folder, err)
        else:
            assert err == "", (program, folder, err)


@pytest.mark.parametrize("config,shown", [
    ({"ssh_enabled": "yes"}, True),
    (None, True),   # no configuration at all cannot be read either
    ({}, False),    # readable, SSH simply off
])
def test_provider_configuration_that_cannot_be_read(jovix, fake, sample_state, fake_ssh, config, shown):
    _, record = fake_ssh
    grace = next(w for w in sample_state["workspaces"] if w["name"] == "grace-notebook")
    grace["user_id"] = next(w for w in sample_state["workspaces"] if w["name"] == "dev")["user_id"]
    provider = sample_state["providers"]["docker"][0]
    if config is None:
        provider.pop("config", None)
    else:
        provider["config"] = config
    fake.set_state(sample_state)
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run("ssh", "grace-notebook", env=env_with(fake_ssh))
    assert r.code == 1, r
    err = messages(r.err)
    header = f"Could not determine whether SSH is enabled for the workspace provider {provider['name']}"
    assert (header in err) == shown, err
    if shown:
        assert "cause: " in err
    assert "SSH is disabled on this Workspace" in err
    assert not record.exists()


def test_missing_argument_without_a_session(jovix):
    r = jovix.run("ssh", deployment=None)
    assert r.code == 1
    assert messages(r.err) == "error: missing [workspace_name] argument\r\n\n"


@pytest.fixture
def workspace_sshd(tmp_path):
    """A real sshd on the workspace's SSH port 127.0.0.1:12213 (of the
    namespace the test is in), accepting one generated key pair."""
    os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # its privilege separation folder
    d = tmp_path / "sshd"
    d.mkdir()
    for name in ("host", "user"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", str(d / name)], check=True)
    shutil.copy(d / "user.pub", d / "authorized_keys")
    (d / "config").write_text(
        "Port 12213\nListenAddress 127.0.0.1\n"
        f"HostKey {d}/host\nAuthorizedKeysFile {d}/authorized_keys\n"
        "StrictModes no\nUsePAM no\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
        "PidFile none\n")
    log = open(d / "log", "wb")
    p = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", str(d / "config")], stdin=subprocess.DEVNULL,
                         stdout=log, stderr=log)

    def listening():
        try:
            socket.create_connection(("127.0.0.1", 12213), timeout=1).close()
            return True
        except OSError:
            return p.poll() is not None
    wait_until(listening, timeout=20)
    assert p.poll() is None, (d / "log").read_text()
    yield {"public_key": (d / "user.pub").read_text(), "private_key": (d / "user").read_text()}
    p.kill()
    p.wait()
    log.close()


def test_session_through_the_tunnel_to_a_real_sshd(jovix, netns, workspace_sshd, fake_factory, sample_state,
                                                   own_agent, tmp_path):
    # OpenSSH through this program's tunnel, the fake broker and the agent
    # to the sshd in the "workspace".
    sample_state["ssh_key"] = workspace_sshd
    sample_state["ice_servers"] = []  # host candidates on the veth link suffice
    fake = fake_factory(sample_state)
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    agent = own_agent(fake)
    # Options after the host name are still OpenSSH's own; none of them
    # touches the real user's files.
    opts = ["-F", "/dev/null", "-oStrictHostKeyChecking=no", f"-oUserKnownHostsFile={tmp_path}/known_hosts",
            "-oBatchMode=yes", "-oIdentitiesOnly=yes", "-oLogLevel=ERROR"]
    r = jovix.run("ssh", "dev", *opts, "echo", "hello from", "$((6*7))", deployment=fake, timeout=120)
    assert r.code == 0, (r, agent.log())
    assert r.out == "hello from 42\n"
    r = jovix.run("sh", "dev", *opts, "exit 3", deployment=fake, timeout=120)
    assert r.code == 3, (r, agent.log())


def test_ssh_that_cannot_run_or_is_killed(jovix, fake, tmp_path):
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    empty = tmp_path / "empty"
    empty.mkdir()
    r = jovix.run("ssh", "dev", env={"PATH": str(empty)})
    assert r.code == 1, r
    assert 'exec: "ssh": executable file not found in $PATH' in r.err

    # Killed by a signal, ssh has no exit status to hand on.
    killed = tmp_path / "killed"
    killed.mkdir()
    (killed / "ssh").write_text("#!/bin/sh\nkill -9 $$\n")
    (killed / "ssh").chmod(0o755)
    r = jovix.run("ssh", "dev", env={"PATH": f"{killed}:{os.environ['PATH']}"})
    assert r.code == 255, r
    assert "error" not in messages(r.err) and "fatal" not in messages(r.err)
