"""workspaces ping: scheme checks, a stopped workspace, and probes of a running
one through an independent agent (aiortc) on the fake broker, inside a network
namespace (WebRTC ignores loopback)."""

import os
import re
import subprocess

import pytest

from test_tunnel import AGENT, AGENT_TOKEN

MARKER = "~proxyturnmarker~"


def test_unknown_scheme_fails(jovix, fake):
    r = jovix.run("workspaces", "ping", "dev", "--scheme", "STUN")
    assert r.code == 1, r
    assert 'scheme type "STUN" not recognized' in r.err, r


def test_no_server_with_the_schemes(jovix, fake):
    r = jovix.run("workspaces", "ping", "dev", "-s", "turn", timeout=30)
    assert r.code == 1, r
    assert "no ice servers match the schemes provided: turn" in r.err, r


def test_stopped_workspace_is_unreachable_every_probe(jovix, fake):
    r = jovix.run("workspaces", "ping", "docs-site", "--count", "2", timeout=30)
    assert r.code == 0, r
    assert r.out == "\u2014\u2014: workspace is unreachable (status=OFF)\n" * 2, r


@pytest.fixture
def agent_proc():
    procs = []

    def start(fake):
        p = subprocess.Popen(["/usr/bin/python3", AGENT, "--url", fake.url, "--token", AGENT_TOKEN],
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        procs.append(p)
        assert p.stdout.readline().strip() == b"ready", p.stderr.read().decode()

    yield start
    for p in procs:
        p.kill()
        p.wait()


def test_probes_a_running_workspace(jovix, netns, fake_factory, sample_state, agent_proc):
    sample_state["ice_servers"] = [
        {"urls": ["stun:10.77.0.1:3478"]},
        {"urls": ["turn:127.0.0.1:3478?transport=tcp"], "username": MARKER, "credential": MARKER},
    ]
    fake = fake_factory(sample_state)
    agent_proc(fake)
    os.makedirs(jovix.home, exist_ok=True)
    r = jovix.run("workspaces", "ping", "dev", "-c", "3", deployment=fake, timeout=90)
    assert r.code == 0, r
    lines = r.out.splitlines()
    # The first probe dials and pings; the other two ping only.
    assert len(lines) == 4, r
    host = fake.url.split("://", 1)[1]
    assert re.fullmatch(r"\u2014\u2014: connected in \d+\.\d\dms \(direct via STUN\) candidates="
                        + re.escape(f"stun:10.77.0.1:3478,turn:{host}"), lines[0]), r
    for line in lines[1:]:
        assert re.fullmatch(r"\d+\.\d\dms: you \u2194 workspace", line), r
