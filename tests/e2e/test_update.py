"""update against a fake release host: a copy of the built binary replaces
itself with the release matching the deployment's version or a named one,
and only after the archive's checksum matched and the new program ran."""

import hashlib
import io
import json
import os
import shutil
import subprocess
import tarfile
import urllib.request

import pytest

from conftest import REPO, wait_until

RELEASES = os.path.join(REPO, "tests", "fakedeploy", "releases.py")
ASSET = "jovix-cli-linux-amd64.tar.gz"


def new_program(version, marker):
    """A stand-in for the new release: notes that it ran and prints its version."""
    return f'#!/bin/sh\necho ran >> "{marker}"\necho "jovix version {version}"\n'


def tgz(files):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tar:
        for name, text in files.items():
            data = text.encode()
            info = tarfile.TarInfo(name)
            info.size = len(data)
            info.mode = 0o755
            tar.addfile(info, io.BytesIO(data))
    return buf.getvalue()


def release(tmp_path, tag, archive, digest=None):
    path = tmp_path / f"{tag}.tar.gz"
    path.write_bytes(archive)
    digest = digest or hashlib.sha256(archive).hexdigest()
    return {tag: [
        {"name": "jovix-cli-darwin-amd64.zip", "content": "not for this system"},
        {"name": ASSET, "path": str(path)},
        {"name": "checksums.txt", "content": f"{digest}  {ASSET}\n"},
    ]}


class Releases:
    def __init__(self, proc, url):
        self.proc = proc
        self.url = url

    def requests(self):
        with urllib.request.urlopen(self.url + "/__requests") as r:
            return [q["path"] for q in json.load(r)["requests"]]


@pytest.fixture
def releases(tmp_path):
    started = []

    def start(state):
        state_path = tmp_path / f"releases{len(started)}.json"
        state_path.write_text(json.dumps({"releases": state}))
        port_file = tmp_path / f"releases{len(started)}.port"
        proc = subprocess.Popen(["/usr/bin/python3", RELEASES, "--state", str(state_path),
                                 "--port-file", str(port_file)])
        started.append(proc)
        assert wait_until(lambda: port_file.exists() or proc.poll() is not None), "release host did not start"
        assert proc.poll() is None, "release host ended"
        return Releases(proc, f"http://127.0.0.1:{port_file.read_text()}")

    yield start
    for proc in started:
        proc.terminate()
        proc.wait(timeout=10)


@pytest.fixture
def program(jovix, tmp_path):
    """A copy of the built binary, which the tests update in place."""
    folder = tmp_path / "bin"
    folder.mkdir()
    path = folder / "jovix"
    shutil.copy2(jovix.binary, path)
    jovix.binary = str(path)
    return path


def build_version(jovix):
    r = jovix.run("--version", deployment=None)
    assert r.code == 0, r
    return r.out.split()[2]


def run_update(jovix, host, *args, stdin=None):
    return jovix.run("update", *args, deployment=None, stdin=stdin,
                     env={"JOVIX_TEST_RELEASES_API": host.url})


def test_installs_the_deployments_version(jovix, fake, sample_state, releases, program, tmp_path):
    state = dict(sample_state, version="v1.4.0+cli.2")
    fake.set_state(state)
    marker = tmp_path / "ran"
    host = releases(release(tmp_path, "v1.4.0+cli.2", tgz({"dist/jovix": new_program("v1.4.0", marker)})))
    # The deployment comes from the session file.
    config = tmp_path / "home" / ".config" / "jovix"
    os.makedirs(config, exist_ok=True)
    (config / "url").write_text(fake.url + "\n")
    jovix.home = str(tmp_path / "home")
    r = run_update(jovix, host, "--force")
    assert r.code == 0, r
    assert f'Jovix instance at "{fake.url}" reports version "1.4.0+cli.2"' in r.err, r
    assert 'updated binary reports "jovix version v1.4.0"' in r.err, r
    assert "Updated jovix CLI" in r.err, r
    assert program.read_text() == new_program("v1.4.0", marker)
    assert not os.path.exists(str(program) + ".new")
    assert "/repos/jovix/jovix-cli/releases/tags/v1.4.0+cli.2" in host.requests()
    assert fake.requests(path="/api/private/version", method="GET")


def test_up_to_date_and_refused(jovix, fake, releases, program, tmp_path):
    marker = tmp_path / "ran"
    host = releases(release(tmp_path, "v9.0.0", tgz({"jovix": new_program("v9.0.0", marker)})))
    original = program.read_bytes()

    r = run_update(jovix, host, "--version", build_version(jovix))
    assert r.code == 0, r
    assert "Up to date!" in r.err, r
    assert host.requests() == []

    # Without a terminal one plain answer line is read; only y accepts.
    r = run_update(jovix, host, "--version", "9", stdin=b"yes\n")
    assert r.code != 0, r
    assert "user canceled operation" in r.err, r
    assert 'use "--force" to update without confirmation' in r.err, r
    assert "Do you want to download version 9.0.0 instead" in r.out + r.err, r
    assert host.requests() == []
    assert program.read_bytes() == original


def test_version_flag_wins_over_deployment(jovix, fake, releases, program, tmp_path):
    marker = tmp_path / "ran"
    host = releases(release(tmp_path, "v9.0.0", tgz({"jovix": new_program("v9.0.0", marker)})))
    r = run_update(jovix, host, "--force", "--jovix", fake.url, "--version", "v9.0+commit.abc")
    assert r.code == 0, r
    assert f'ignoring the version reported by "{fake.url}"' in r.err, r
    assert not fake.requests(path="/api/private/version")
    assert marker.read_text() == "ran\n"


def test_nothing_unchecked_runs(jovix, fake, releases, program, tmp_path):
    marker = tmp_path / "ran"
    original = program.read_bytes()
    archive = tgz({"jovix": new_program("v9.0.0", marker)})
    host = releases(release(tmp_path, "v9.0.0", archive, digest="0" * 64))
    r = run_update(jovix, host, "--force", "--version", "9.0.0")
    assert r.code != 0, r
    assert "failed to verify downloaded release" in r.err, r
    assert program.read_bytes() == original
    assert not marker.exists()
    assert not os.path.exists(str(program) + ".new")

    # No release for the tag: the host's error document has no assets.
    r = run_update(jovix, host, "--force", "--version", "9.1.0")
    assert r.code != 0, r
    assert "failed to query github assets url" in r.err, r
    assert "could not find release for ostype linux" in r.err, r
    assert program.read_bytes() == original
