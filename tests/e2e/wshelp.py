"""Helpers of the workspace command suites: stderr without the version
warning, and small edits of the sample state."""

import json
import re

VERSION_WARNING = re.compile(r"warning: version mismatch detected\r\n(  \|[^\n]*\n)*")


def messages(err):
    """stderr text with the version mismatch warning (if any) cut out."""
    return VERSION_WARNING.sub("", err)


def bodies(fake, path, method):
    return [json.loads(r["body"]) if r["body"] else None for r in fake.requests(path=path, method=method)]


def workspace(state, name):
    return next(w for w in state["workspaces"] if w["name"] == name)


GRACE = "sample-session-token-grace"
ADA_ID = "5e8c1a2f9b3d4e6f7a8b9c01"
GRACE_ID = "5e8c1a2f9b3d4e6f7a8b9c02"
UBUNTU_IMAGE = "70b1c2d3e4f5061728394a01"
GO_IMAGE = "70b1c2d3e4f5061728394a02"
BUILT_IN = "90d1e2f3a4b5c6d7e8f90a01"
