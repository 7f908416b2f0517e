"""A peer-to-peer link for the data-path suites: the fake deployment in the
test's namespace, an agent (ours or the pion peer) and a dialer (our tunnel or
the pion peer) forwarding a local port to a service run by the test, directly
or through a TURN relay (coturn over UDP, or the deployment's TURN proxy)."""

import os
import subprocess

import pytest

from conftest import AGENT_TOKEN, WORKSPACE_DEV, build_dir, wait_until
from coturn import Coturn
from sockets import free_port, listening

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PION_SOURCE = os.path.join(REPO, "tests", "interop", "pion")
MARKER = "~proxyturnmarker~"
RELAYS = ["direct", "turn-udp", "turn-proxy"]


def pion_binary():
    """The pion peer from the build folder, built there first when missing."""
    out = os.path.join(build_dir(), "tests", "interop", "pion", "pionpeer")
    if not os.access(out, os.X_OK):
        r = subprocess.run(["sh", os.path.join(PION_SOURCE, "build.sh"), out, os.path.dirname(out) + "/gopath"],
                           capture_output=True, text=True, timeout=600)
        if r.returncode != 0:
            pytest.fail(f"building the pion peer failed:\n{r.stderr}")
    return out


class Link:
    def __init__(self, jovix, fake_factory, sample_state, netns, own_agent, tmp_path):
        self.jovix, self.fake_factory, self.state = jovix, fake_factory, sample_state
        self.net, self.own_agent, self.tmp = netns, own_agent, tmp_path
        self.procs, self.turns, self.fake, self.agent = [], [], None, None

    def deployment(self, relay):
        """The fake deployment whose ICE servers make the peers use the relay."""
        ip = self.net.ip_a  # coturn refuses loopback peers
        if relay == "direct":
            self.state["ice_servers"] = []
        elif relay == "turn-udp":
            turn = self._turn({"jx": "secret"})
            self.state["ice_servers"] = [{"urls": [f"turn:{ip}:{turn.port}"], "username": "jx", "credential": "secret"}]
        elif relay == "turn-proxy":
            turn = self._turn({MARKER: MARKER})
            self.state["turn"] = {"address": f"{ip}:{turn.port}"}
            self.state["ice_servers"] = [{"urls": ["turn:127.0.0.1:3478?transport=tcp"], "username": MARKER,
                                          "credential": MARKER}]
        else:
            raise ValueError(relay)
        self.fake = self.fake_factory(self.state)
        return self.fake

    def _turn(self, users):
        turn = Coturn(users=users, tls=False, listen_ip=self.net.ip_a).start()
        self.turns.append(turn)
        return turn

    def start_agent(self, kind):
        if kind == "ours":
            self.agent = self.own_agent(self.fake)
            return self.agent
        log_path = self.tmp / "pion-agent.log"
        with open(log_path, "wb") as log:
            p = subprocess.Popen([pion_binary(), "agent", "--url", self.fake.url, "--token", AGENT_TOKEN],
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log)
        p.log = lambda: log_path.read_text(errors="replace")
        self.procs.append(p)
        assert p.stdout.readline().strip() == b"ready", p.log()
        self.fake.wait_agent(WORKSPACE_DEV, timeout=20)
        self.agent = p
        return p

    def start_dialer(self, kind, service_port):
        """Starts a dialer forwarding a new local port to the service; returns the port once it listens."""
        local = free_port()
        n = len(self.procs)
        if kind == "ours":
            argv = [self.jovix.binary, "tunnel", "dev", str(service_port), str(local)]
            env = self.jovix.env(self.fake)
        else:
            argv = [pion_binary(), "tunnel", "--url", self.fake.url, "--token", self.fake.token,
                    "--workspace", WORKSPACE_DEV, str(service_port), str(local)]
            env = None
        log_path = self.tmp / f"dialer-{n}.log"
        os.makedirs(self.jovix.home, exist_ok=True)
        with open(log_path, "wb") as log:
            p = subprocess.Popen(argv, env=env, cwd=self.jovix.home, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=log)
        p.log = lambda: log_path.read_text(errors="replace")
        self.procs.append(p)
        if not wait_until(lambda: listening(local) or p.poll() is not None, timeout=40):
            pytest.fail(f"{kind} dialer never listened\n{p.log()}\n--- agent ---\n{self.agent.log()}")
        assert p.poll() is None, p.log()
        return local

    def relayed(self):
        """Whether the peers' traffic went through the relay of the scenario."""
        if not self.turns:
            return True
        log = self.turns[0].log(whole=True)
        return "ALLOCATE processed, success" in log and "CHANNEL_BIND processed, success" in log

    def stacks(self):
        """Every thread's stack of our running processes (for a stalled transfer)."""
        out = []
        ours = [p for p in self.procs if p.args[0] == self.jovix.binary]
        if self.agent is not None and self.agent not in self.procs:
            ours.append(self.agent)
        for p in ours:
            if p.poll() is not None:
                continue
            try:
                r = subprocess.run(["gdb", "-p", str(p.pid), "-batch", "-ex", "thread apply all bt 16"],
                                   capture_output=True, text=True, timeout=90)
                text = "\n".join(line for line in r.stdout.splitlines() if line.startswith(("#", "Thread")))
            except (OSError, subprocess.TimeoutExpired) as e:
                text = f"no stacks: {e!r}"
            out.append(f"--- stacks of {' '.join(map(str, p.args[1:3]))} (pid {p.pid})\n{text}")
        return "\n".join(out)

    def logs(self):
        text = [f"--- {p.args[0]} {p.args[1]}\n{p.log()[-3000:]}" for p in self.procs if hasattr(p, "log")]
        if self.agent is not None and self.agent not in self.procs:
            text.append(f"--- our agent\n{self.agent.log()[-3000:]}")
        return "\n".join(text)

    def close(self):
        for p in self.procs:
            if p.poll() is None:
                p.kill()
            p.wait()
        for t in self.turns:
            t.stop()


@pytest.fixture
def link(jovix, fake_factory, sample_state, netns, own_agent, tmp_path):
    lk = Link(jovix, fake_factory, sample_state, netns, own_agent, tmp_path)
    yield lk
    lk.close()
