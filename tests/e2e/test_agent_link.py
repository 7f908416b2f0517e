"""agent start serving an independent WebRTC client (aiortc) through the fake
deployment's broker, everything inside a network namespace of its own (the
WebRTC stack ignores loopback): the signalling order, the control echo, TCP
and UDP proxy channels, and the answers for refused and malformed addresses."""

import json
import os
import subprocess
import sys

from conftest import jovix_binary

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tools"))
from netns import NetnsPair  # noqa: E402

CLIENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "agent_link_client.py")


def run_client(tmp_path):
    with NetnsPair() as net:
        r = net.run("a", ["/usr/bin/python3", CLIENT, "--jovix", jovix_binary(), "--workdir", str(tmp_path)],
                    capture_output=True, text=True, timeout=180)
    assert r.returncode == 0, r.stderr
    return json.loads(r.stdout.strip().splitlines()[-1])


def test_agent_serves_a_client_through_the_broker(tmp_path):
    out = run_client(tmp_path)
    log = out.get("agent_log", "")
    assert "failure" not in out, f"{out.get('failure')}\n{log}"
    assert out["keys"] == ["offer", "servers", "turn_proxy_url", "ports", "error", "answer", "candidate"]
    # Candidates gathered before the answer come first, then the answer.
    assert "answer" in out["signalling"], out["signalling"]
    assert out["echo"] == ["a", "b"]

    # tcp:localhost is permitted by a policy for 127.0.0.1.
    assert out["tcp"]["answer"] == {"Code": "", "Err": "", "Net": "", "Op": ""}
    assert out["tcp"]["got"][0] == "hello" and len(out["tcp"]["got"][1]) == 40000
    assert out["udp"]["ordered"] is False
    assert out["udp"]["answer"]["Err"] == ""
    assert out["udp"]["got"] == ["one", "two"]

    refused = out["refused"]["answer"]
    assert refused == {"Code": "permission_error", "Net": "", "Op": "",
                       "Err": 'connections are not permitted to "tcp:127.0.0.1:1" by policy'}
    assert out["refused"]["closed"]
    assert out["bad"]["answer"]["Code"] == "bad_address_error"
    assert out["bad"]["answer"]["Err"] == "invalid dial address: tcp:nohostport"

    assert out["agent_status"] == 0, log
    for text in ["accepted new session from broker connection, negotiating", '"ice_proto": "stun"',
                 "data channel initialized, tunneling", "closing data channel due to error",
                 "listener closed"]:
        assert text in log, log
