"""Response helpers shared by the fake deployment's routes."""

import json

from aiohttp import web


def dumps(value):
    return json.dumps(value, separators=(",", ":"))


def ok(value, status=200):
    return web.Response(status=status, text=dumps(value), content_type="application/json")


def no_content():
    return web.Response(status=204)


def error(status, msg, code="", details=None):
    """The deployment's error envelope."""
    body = {"error": {"msg": msg, "code": code, "details": details}}
    return web.Response(status=status, text=dumps(body), content_type="application/json")


class Fail(Exception):
    """Raised by a route to answer with the error envelope."""

    def __init__(self, status, msg, code="", details=None):
        super().__init__(msg)
        self.response = error(status, msg, code, details)


def not_found(what):
    return Fail(404, f"{what} not found", "not_found")


def found(rec, what):
    """rec itself, or the 404 answer when there is no such what."""
    if rec is None:
        raise not_found(what)
    return rec


async def json_body(request, kind=dict, required=True):
    raw = await request.read()
    if not raw:
        if required:
            raise Fail(400, "request body is required", "bad_request")
        return None
    try:
        value = json.loads(raw)
    except ValueError as e:
        raise Fail(400, f"invalid JSON body: {e}", "bad_request")
    if kind is not None and not isinstance(value, kind):
        raise Fail(400, f"request body must be a JSON {kind.__name__}", "bad_request")
    return value


def check_kinds(body, kinds):
    """Refuses a body whose known keys have a wrong JSON kind (null allowed)."""
    for key, kind in kinds.items():
        if key in body and body[key] is not None:
            value = body[key]
            good = isinstance(value, kind) and not (kind in (int, float, (int, float)) and isinstance(value, bool))
            if not good:
                raise Fail(400, f"field {key!r} has the wrong type", "bad_request")
