"""agent start: its URL, token and log file settings, the broker connection it
keeps (and remakes), the signalling answers it gives a client over the broker,
and its stop on a signal."""

import asyncio
import json
import os
import signal
import subprocess
import sys

import aiohttp
import pytest

from conftest import catches_signal, wait_until

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from coturn import Coturn  # noqa: E402

AGENT_TOKEN = "sample-agent-token-dev"
WORKSPACE = "60a1b2c3d4e5f60718293a01"
KEYS = ["offer", "servers", "turn_proxy_url", "ports", "error", "answer", "candidate"]


class Agent:
    """A running `jovix agent start` with its standard error in a file."""

    def __init__(self, jovix, tmp_path, args=(), env=None, deployment=None):
        os.makedirs(jovix.home, exist_ok=True)
        self.log_path = tmp_path / f"agent-stderr-{os.getpid()}-{id(self)}.txt"
        self._log = open(self.log_path, "wb")
        full_env = jovix.env(deployment, env)
        self.proc = subprocess.Popen([jovix.binary, "agent", "start", *args], env=full_env, cwd=jovix.home,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._log,
                                     start_new_session=True)

    def log(self):
        return self.log_path.read_text(errors="replace")

    def wait_log(self, text, timeout=15):
        wait_until(lambda: text in self.log() or self.proc.poll() is not None, timeout=timeout)
        assert text in self.log(), self.log()

    def stop(self, sig=signal.SIGTERM):
        # The agent catches its stop signals only once it serves; one sent
        # before that ends it the default way.
        wait_until(lambda: catches_signal(self.proc.pid, sig) or self.proc.poll() is not None)
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(timeout=20)
        finally:
            self._log.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._log.close()


@pytest.fixture
def agent_factory(jovix, tmp_path):
    started = []

    def start(fake, args=(), env=None):
        env = {"JOVIX_AGENT_TOKEN": AGENT_TOKEN, **(env or {})}
        a = Agent(jovix, tmp_path, ["--jovix-url", fake.url, *args], env=env, deployment=None)
        started.append(a)
        return a

    yield start
    for a in started:
        a.kill()


def broker_session(fake, messages, until_closed=True, timeout=30):
    """Connects as a client, writes the messages, and reads the agent's
    messages until the broker closes the WebSocket."""

    async def run():
        url = f"{fake.url}/api/private/tavrun/{WORKSPACE}/connect?session_token={fake.token}"
        got = []
        async with aiohttp.ClientSession() as s:
            async with s.ws_connect(url) as ws:
                for m in messages:
                    await ws.send_bytes(json.dumps(m).encode())
                async for msg in ws:
                    if msg.type == aiohttp.WSMsgType.BINARY:
                        got.append(json.loads(msg.data))
                        if not until_closed:
                            break
        return got

    return asyncio.run(asyncio.wait_for(run(), timeout))


def message(**fields):
    m = {"offer": None, "servers": None, "turn_proxy_url": "", "ports": None, "error": "", "answer": None,
         "candidate": ""}
    m.update(fields)
    return m


# A syntactically sound offer: the agent only gets this far once its servers pass.
OFFER = {"type": "offer", "sdp": "v=0\r\n"}


def test_settings_failures(jovix, tmp_path):
    cases = [
        # (env, args, expected error)
        ({"JOVIX_AGENT_TOKEN": "t"}, [],
         "must login, pass --jovix-url flag, set JOVIX_AGENT_URL or the JOVIX_URL env variable"),
        ({"JOVIX_AGENT_URL": "http://127.0.0.1:1"}, [],
         "must pass --token or set the JOVIX_AGENT_TOKEN env variable"),
        ({"JOVIX_AGENT_URL": "http://[::1", "JOVIX_AGENT_TOKEN": "t"}, [], "parse url: "),
    ]
    for env, args, want in cases:
        r = jovix.run("agent", "start", *args, deployment=None, env=env)
        assert r.code == 1, r
        assert want in r.err, r


def test_empty_agent_url_wins_and_empty_token_is_a_token(jovix, fake, tmp_path):
    # An empty JOVIX_AGENT_URL beats the flag and JOVIX_URL: the broker URL has no host.
    r = jovix.run("agent", "start", "--jovix-url", fake.url, env={"JOVIX_AGENT_URL": "", "JOVIX_AGENT_TOKEN": "x"})
    assert r.code == 1 and "listen: " in r.err, r
    assert fake.requests(path="/api/private/tavrun/listen") == []
    # An empty token is no error of its own: the broker refuses it.
    r = jovix.run("agent", "start", "--jovix-url", fake.url, deployment=None, env={"JOVIX_AGENT_TOKEN": ""})
    assert r.code == 1, r
    assert "listen: invalid agent token" in r.err, r
    # The flag wins over the variable.
    r = jovix.run("agent", "start", "--jovix-url", fake.url, "--token", "nope", deployment=None,
                  env={"JOVIX_AGENT_TOKEN": AGENT_TOKEN})
    assert "listen: invalid agent token" in r.err, r
    assert "nope" not in r.err


def test_refusal_without_envelope_masks_the_token(jovix, fake):
    # The error then shows the broker URL; the token in it stays masked.
    fake.add_override(path="/api/private/tavrun/listen", status=502, body_text="bad gateway", count=1)
    r = jovix.run("agent", "start", "--jovix-url", fake.url, "--token", "secret-agent-token", deployment=None)
    assert r.code == 1, r
    assert "listen: " in r.err and "502 Bad Gateway" in r.err, r
    assert "service_token=" in r.err and "secret-agent-token" not in r.err, r


def test_log_file_warning_comes_first(jovix, tmp_path):
    missing = tmp_path / "no-such-dir" / "agent.log"
    r = jovix.run("agent", "start", "--log-file", str(missing), deployment=None, env={"JOVIX_AGENT_TOKEN": "t"})
    assert r.code == 1, r
    warn = r.err.find("failed to open log file")
    assert warn >= 0 and "no such file or directory" in r.err, r
    assert warn < r.err.find("must login"), r


def test_runs_until_terminated_with_a_truncated_log_file(jovix, fake, agent_factory, tmp_path):
    log_file = tmp_path / "agent.log"
    log_file.write_text("old contents that must go\n" * 100)
    a = agent_factory(fake, ["--log-file", str(log_file)])
    fake.wait_agent(WORKSPACE)
    a.wait_log("broker connection established")
    assert a.stop() == 0
    err = a.log()
    for text in ["starting wsnet listener", "connecting to broker", "broker connection established",
                 "closing wsnet listener", "listener closed"]:
        assert text in err, err
    assert AGENT_TOKEN not in err, err
    copy = log_file.read_text()
    assert "old contents" not in copy
    assert "broker connection established" in copy and "listener closed" in copy
    (req,) = fake.requests(path="/api/private/tavrun/listen")
    assert req["query"] == f"service_token={AGENT_TOKEN}"


def test_new_log_file_is_private(jovix, fake, agent_factory, tmp_path):
    log_file = tmp_path / "new.log"
    a = agent_factory(fake, ["--log-file", str(log_file)])
    a.wait_log("broker connection established")
    assert os.stat(log_file).st_mode & 0o777 == 0o600
    assert a.stop(signal.SIGINT) == 0


def test_reconnects_after_the_broker_drops_it(jovix, fake, agent_factory):
    a = agent_factory(fake)
    fake.wait_agent(WORKSPACE)
    fake.reset()  # sends the agent away with 1001
    # The next two attempts are refused, the third gets through.
    fake.add_override(path="/api/private/tavrun/listen", status=503, body={"error": {"msg": "busy"}}, count=2)
    a.wait_log("reconnected to broker", timeout=30)
    fake.wait_agent(WORKSPACE)
    err = a.log()
    assert err.count("disconnected from broker, reconnecting") == 1, err
    # Each refused attempt is one warning (the override may come too late for the first).
    refused = sum(o.get("applied", 0) for o in fake.overrides())
    assert err.count("connecting to broker failed, retrying") == refused, err
    assert a.stop() == 0


def test_signalling_failures_are_answered_on_the_stream(jovix, fake, agent_factory, tmp_path):
    with Coturn(users={"alice": "s3cret"}, tls=False) as turn:
        a = agent_factory(fake)
        fake.wait_agent(WORKSPACE)
        a.wait_log("broker connection established")
        turn_url = f"turn:127.0.0.1:{turn.port}"
        marker = {"urls": ["turn:127.0.0.1:3478?transport=tcp"], "username": "~proxyturnmarker~",
                  "credential": "~proxyturnmarker~"}
        cases = [
            # Servers are required with an offer.
            ([message(offer=OFFER)], "ICEServers must be provided"),
            # Each server is checked; the pseudo server of the TURN proxy is not.
            ([message(offer=OFFER, servers=[marker, {"urls": [turn_url], "username": "alice",
                                                      "credential": "wrong-password"}])],
             f"dial server [{turn_url}]: allocate: error 401"),
            ([message(offer=OFFER, servers=[{"urls": [turn_url], "username": "alice", "credential": 5}])],
             f"dial server [{turn_url}]: server credential is float64, expected a string"),
            # A candidate before the offer is held, not refused.
            ([message(candidate="candidate:1 1 udp 1 10.0.0.1 9 typ host"),
              message(offer=OFFER, servers=[marker], turn_proxy_url="http://[::1")],
             "parse turn proxy url: "),
            ([message(offer={"type": "offer", "sdp": "not sdp"}, servers=[])], "apply offer: "),
        ]
        for sent, want in cases:
            got = broker_session(fake, sent)
            assert len(got) == 1, (sent, got)
            (reply,) = got
            assert list(reply) == KEYS, reply
            assert reply["error"].startswith(want), (sent, reply)
            assert {k: v for k, v in reply.items() if k != "error"} == {
                "offer": None, "servers": None, "turn_proxy_url": "", "ports": None, "answer": None, "candidate": ""}
        a.stop()
        err = a.log()
        assert "wrong-password" not in err and '"credential": "~proxyturnmarker~"' not in err, err
        assert 'accepted new session from broker connection, negotiating' in err
        # Sessions are numbered in the order they came.
        for n in range(1, len(cases) + 1):
            assert f'"conn_id": {n}' in err or f'"conn_id":{n}' in err, err
