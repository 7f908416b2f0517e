"""Helpers of the command suites: stderr without the version warning, table
rows, the argument count error, and small edits of the sample state."""

import json
import re

VERSION_WARNING = re.compile(r"warning: version mismatch detected\r\n(  \|[^\n]*\n)*")


def messages(err):
    """stderr text with the version mismatch warning (if any) cut out."""
    return VERSION_WARNING.sub("", err)


def rows(out):
    """The lines of a table that ends in a newline, trailing blanks cut."""
    assert out.endswith("\n")
    return [line.rstrip(" ") for line in out[:-1].split("\n")]


def arg_count_error(want, got, usage):
    """stderr of a command given the wrong number of arguments; usage is the
    command line up to its flags ("jovix tokens rm [token_id]")."""
    return (f"error: accepts {want} arg(s), received {got}\r\n"
            f"  | usage: {usage} [flags]\r\n"
            "  | \r\n"
            '  | tip: use "--help" for more info\r\n\n')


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
