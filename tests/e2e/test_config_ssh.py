"""Whole-program tests of config-ssh: the generated block in the ssh
configuration, its replacement and removal, the key file and the UX state."""

import os
import shutil
import stat
import subprocess
import tempfile

import pytest

from wshelp import ADA_ID, messages

START = "# ------------START-JOVIX-ENTERPRISE-----------"
END = "# ------------END-JOVIX-ENTERPRISE------------"


def paths(jovix):
    ssh = os.path.join(jovix.home, ".ssh")
    return os.path.join(ssh, "config"), os.path.join(ssh, "jovix_enterprise")


def read(p):
    with open(p) as f:
        return f.read()


def test_writes_block_key_and_ux_state(jovix, fake):
    config, key = paths(jovix)
    r = jovix.run("config-ssh")
    assert r.code == 0, r
    text = read(config)
    assert text.startswith("\n" + START + "\n")
    assert text.endswith("\n" + END + "\n")
    # Ada's workspaces: dev and docs-site on the built-in provider (SSH on),
    # protobuf-gen on the EC2 provider (SSH off).
    assert "Host jovix.dev\n\tHostName jovix.dev\n\tProxyCommand " in text
    assert "Host jovix.docs-site\n" in text
    assert "protobuf-gen" not in text
    assert f'\tIdentityFile="{key}"\n' in text
    assert stat.S_IMODE(os.stat(config).st_mode) == 0o600
    assert stat.S_IMODE(os.stat(key).st_mode) == 0o600
    assert read(key) == fake.state()["ssh_key"]["private_key"]
    assert r.out == (f'Your private ssh key was written to "{key}"\n'
                     f'An auto-generated ssh config was written to "{config}"\n'
                     "You should now be able to ssh into your workspace\n"
                     "For example, try running\n\n\t$ ssh jovix.dev\n\n")
    err = messages(r.err)
    assert 'warning: SSH is not enabled for workspace provider "aws-eu-west"' in err
    ux = fake.state()["ux_state"][ADA_ID]["cliSSHConfigured"]
    assert set(ux) == {w["id"] for w in fake.state()["workspaces"] if w["user_id"] == ADA_ID}
    assert all(v is True for v in ux.values())


def test_rerun_is_identical_and_remove_restores_user_text(jovix):
    config, key = paths(jovix)
    os.makedirs(os.path.dirname(config))
    user = "Host other\n\tUser me"  # no line end of its own
    with open(config, "w") as f:
        f.write(user)
    os.chmod(config, 0o640)
    assert jovix.run("config-ssh").code == 0
    first = read(config)
    assert first.startswith(user + "\n" + START)
    assert jovix.run("config-ssh").code == 0
    assert read(config) == first
    # An existing file keeps its mode.
    assert stat.S_IMODE(os.stat(config).st_mode) == 0o640

    r = jovix.run("config-ssh", "--remove")
    assert r.code == 0, r
    assert r.out == ""
    assert read(config) == user
    assert not os.path.exists(key)


def test_remove_without_block_fails_and_keeps_key(jovix):
    config, key = paths(jovix)
    os.makedirs(os.path.dirname(config))
    with open(config, "w") as f:
        f.write("Host other\n")
    with open(key, "w") as f:
        f.write("k")
    r = jovix.run("config-ssh", "--remove")
    assert r.code == 1
    assert "the Jovix ssh configuration section could not be safely deleted or does not exist" in r.err
    assert read(config) == "Host other\n"
    assert read(key) == "k"


def test_odd_program_path_is_one_word_for_the_shell(jovix, fake, tmp_path):
    # OpenSSH expands %-tokens in the line, then hands it to a shell.
    config, _ = paths(jovix)
    odd = tmp_path / "it's $HOME `id` 100% dir"
    odd.mkdir()
    program = str(odd / "jovix")
    shutil.copy(jovix.binary, program)
    os.makedirs(jovix.home, exist_ok=True)
    r = subprocess.run([program, "config-ssh"], env=jovix.env(fake), cwd=jovix.home, stdin=subprocess.DEVNULL,
                       capture_output=True, text=True, timeout=60)
    assert r.returncode == 0, r
    lines = [line for line in read(config).splitlines() if line.startswith("\tProxyCommand ")]
    assert lines, read(config)
    for line in lines:
        command = line[len("\tProxyCommand "):].replace("%%", "%")
        words = subprocess.run(["/bin/sh", "-c", "printf '%s\\n' " + command], capture_output=True, text=True,
                               check=True).stdout.splitlines()
        assert words[0] == program, line
        assert words[1] == "tunnel" and words[3:] == ["12213", "stdio"], line


NOBODY = 65534


def test_read_only_key_file_is_kept(jovix, fake):
    # Run as an ordinary user: root may write to any file.
    home = tempfile.mkdtemp(prefix="config-ssh-home-")
    try:
        ssh = os.path.join(home, ".ssh")
        os.mkdir(ssh, 0o700)
        key = os.path.join(ssh, "jovix_enterprise")
        with open(key, "w") as f:
            f.write("old key")
        os.chmod(key, 0o400)
        for p in (home, ssh, key):
            os.chown(p, NOBODY, NOBODY)
        env = jovix.env(fake, {"HOME": home, "XDG_CONFIG_HOME": os.path.join(home, ".config")})
        r = subprocess.run(["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", jovix.binary,
                            "config-ssh"], env=env, cwd=home, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=60)
        assert r.returncode == 0, r
        assert r.stdout.startswith(f'Your private ssh key already exists at "{key}"\n'
                                   "You may need to remove the existing private key file and re-run this command\n\n"
                                   f'An auto-generated ssh config was written to "{ssh}/config"\n'), r
        assert read(key) == "old key"
        assert stat.S_IMODE(os.stat(key).st_mode) == 0o400
        assert START in read(os.path.join(ssh, "config"))
    finally:
        shutil.rmtree(home)


def test_options_and_custom_path(jovix):
    target = os.path.join(jovix.home, "deep", "er", "cfg")
    args = ("config-ssh", "--filepath", "~/deep/er/cfg", "-o", "ControlPath=none", "-o", "User a,Port 22")
    # Without ~/.ssh the key cannot be written; the configuration already is.
    r = jovix.run(*args)
    assert r.code == 1, r
    assert "write ssh key: " in r.err
    assert os.path.exists(target)
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run(*args)
    assert r.code == 0, r
    text = read(target)
    assert ("Host jovix.dev\n\t# Custom options. Duplicated values will always prefer the first!\n"
            "\tControlPath=none\n\tUser a\n\tPort 22\n\t# End custom options.\n\tHostName jovix.dev\n") in text
    assert stat.S_IMODE(os.stat(os.path.dirname(target)).st_mode) == 0o700


def test_linked_config_is_written_through_the_link(jovix, tmp_path):
    config, _ = paths(jovix)
    os.makedirs(os.path.dirname(config))
    real = tmp_path / "dotfiles-ssh-config"
    real.write_text("Host mine\n")
    os.symlink(real, config)
    assert jovix.run("config-ssh").code == 0
    assert os.path.islink(config)
    assert real.read_text().startswith("Host mine\n\n" + START)


def test_link_to_a_missing_file_is_kept_and_the_file_made(jovix, tmp_path):
    config, _ = paths(jovix)
    os.makedirs(os.path.dirname(config))
    (tmp_path / "dotfiles").mkdir()
    os.symlink(os.path.join("..", "..", "dotfiles", "ssh-config"), config)
    os.symlink(config, config + "-alias")  # a chain: alias -> config -> dotfiles/ssh-config
    real = str(tmp_path / "dotfiles" / "ssh-config")
    r = jovix.run("config-ssh", "--filepath", config + "-alias")
    assert r.code == 0, r
    assert os.path.islink(config) and os.path.islink(config + "-alias")
    assert read(real).startswith("\n" + START)
    assert stat.S_IMODE(os.stat(real).st_mode) == 0o600
    assert jovix.run("config-ssh", "--remove", "--filepath", config).code == 0
    assert os.path.islink(config) and read(real) == ""


def test_stray_start_marker_in_user_text_survives_runs_and_removal(jovix, fake):
    config, _ = paths(jovix)
    os.makedirs(os.path.dirname(config))
    user = "Host mine\n" + START + "\n  User me\n"
    with open(config, "w") as f:
        f.write(user)
    for _ in range(2):
        assert jovix.run("config-ssh").code == 0
        text = read(config)
        assert text.startswith(user) and text.count(END) == 1, text
    assert jovix.run("config-ssh", "--remove").code == 0
    assert read(config) == user


def test_no_provider_allows_ssh(jovix, fake, sample_state):
    for p in sample_state["providers"]["kubernetes"]:
        p["config"]["ssh_enabled"] = False
    fake.set_state(sample_state)
    config, _ = paths(jovix)
    r = jovix.run("config-ssh")
    assert r.code == 1
    assert "SSH is disabled or not available for any workspaces in your Jovix deployment." in r.err
    assert not os.path.exists(config)


def test_unsafe_workspace_name_gets_no_entry(jovix, fake, sample_state):
    dev = next(w for w in sample_state["workspaces"] if w["name"] == "dev")
    dev["name"] = "dev;touch pwned"
    fake.set_state(sample_state)
    config, _ = paths(jovix)
    r = jovix.run("config-ssh")
    assert r.code == 0, r
    text = read(config)
    assert "pwned" not in text
    assert "Host jovix.docs-site\n" in text
    assert 'workspace name "dev;touch pwned" cannot be used in an ssh configuration' in r.err


def test_unreadable_config_fails(jovix):
    config, _ = paths(jovix)
    os.makedirs(config)  # a folder where the file should be
    r = jovix.run("config-ssh")
    assert r.code == 1
    assert f'read ssh config file "{config}": ' in r.err


# What --filepath names stays what it was: a device is written into (never
# turned into a file), hard links stay one file, another user's file stays
# theirs with its mode.
@pytest.mark.parametrize("kind", ["device", "hard link", "another user's file"])
def test_existing_config_keeps_its_kind_links_and_owner(jovix, tmp_path, kind):
    config = tmp_path / "config"
    if kind == "device":
        try:
            os.mknod(config, stat.S_IFCHR | 0o666, os.makedev(1, 3))  # the null device's numbers
        except PermissionError:
            pytest.skip("mknod is not permitted here")
        before = os.lstat(config)
    else:
        config.write_text("Host mine\n")
        os.chmod(config, 0o644)
        if kind == "hard link":
            os.link(config, tmp_path / "other-name")
        else:
            if os.geteuid() != 0:
                pytest.skip("only root may give a file to another user")
            os.chown(config, NOBODY, NOBODY)
    os.makedirs(os.path.join(jovix.home, ".ssh"))
    r = jovix.run("config-ssh", "--filepath", config)
    assert r.code == 0, r
    after = os.lstat(config)
    if kind == "device":
        assert stat.S_ISCHR(after.st_mode) and after.st_rdev == before.st_rdev
        assert after.st_mode == before.st_mode
    else:
        assert read(config).startswith("Host mine\n\n" + START)
        assert stat.S_IMODE(after.st_mode) == 0o644
        if kind == "hard link":
            assert after.st_nlink == 2 and os.path.samefile(config, tmp_path / "other-name")
        else:
            assert (after.st_uid, after.st_gid) == (NOBODY, NOBODY)
    assert sorted(os.listdir(tmp_path)) == sorted(["config", "home"] + (["other-name"] if kind == "hard link" else []))


def test_percent_in_the_key_path_reaches_openssh_unexpanded(jovix, fake, tmp_path):
    # OpenSSH expands %-tokens in IdentityFile ("%h" is the host name).
    jovix.home = str(tmp_path / "ho%hme")
    config, key = paths(jovix)
    os.makedirs(os.path.dirname(config))
    r = jovix.run("config-ssh")
    assert r.code == 0, r
    shown = subprocess.run(["ssh", "-G", "-F", config, "jovix.dev"], capture_output=True, text=True, timeout=30)
    assert shown.returncode == 0, shown
    assert "hostname jovix.dev\n" in shown.stdout and "identitiesonly yes\n" in shown.stdout, shown.stdout
    # The expanded path shows once ssh loads the key; the connection itself
    # is cut short.
    tried = subprocess.run(["ssh", "-v", "-F", config, "-oProxyCommand=false", "-oBatchMode=yes", "jovix.dev", "true"],
                           capture_output=True, text=True, timeout=30)
    assert f"identity file {key} type " in tried.stderr, tried.stderr
