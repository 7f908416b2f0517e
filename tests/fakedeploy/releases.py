"""A fake of the program's release host: the release-by-tag lookup and the
asset downloads, on a server of its own (no authentication).

    /usr/bin/python3 tests/fakedeploy/releases.py --state releases.json --port-file F

The state is {"releases": {tag: [asset, ...]}}; an asset is
{"name": ..., "path": file} or {"name": ..., "content": text}, optionally
with "status" (the download's answer status). Routes:

    GET /repos/{owner}/{repo}/releases/tags/{tag}  -> {"tag_name", "assets": [{"name", "browser_download_url"}]}
                                                      or 404 {"message": "Not Found"}
    GET /download/{tag}/{name}                     -> the asset's bytes
    GET /__requests                                -> {"requests": [{"method", "path"}]}
"""

import argparse
import json
import os
import signal
import sys

from aiohttp import web


def find_asset(state, tag, name):
    for asset in state.get("releases", {}).get(tag, []):
        if asset["name"] == name:
            return asset
    return None


async def release_by_tag(request):
    state = request.app["state"]
    tag = request.match_info["tag"]
    assets = state.get("releases", {}).get(tag)
    if assets is None:
        return web.json_response({"message": "Not Found"}, status=404)
    base = f"{request.scheme}://{request.host}"
    return web.json_response({
        "tag_name": tag,
        "assets": [{"name": a["name"], "browser_download_url": f"{base}/download/{tag}/{a['name']}",
                    "size": 0} for a in assets],
    })


async def download(request):
    asset = find_asset(request.app["state"], request.match_info["tag"], request.match_info["name"])
    if asset is None:
        return web.Response(status=404, text="Not Found")
    if "path" in asset:
        with open(asset["path"], "rb") as f:
            body = f.read()
    else:
        body = asset.get("content", "").encode()
    return web.Response(status=asset.get("status", 200), body=body, content_type="application/octet-stream")


async def requests(request):
    return web.json_response({"requests": request.app["requests"]})


@web.middleware
async def record(request, handler):
    if request.path != "/__requests":
        request.app["requests"].append({"method": request.method, "path": request.path_qs,
                                        "user_agent": request.headers.get("User-Agent")})
    return await handler(request)


def make_app(state):
    app = web.Application(middlewares=[record])
    app["state"] = state
    app["requests"] = []
    app.router.add_get("/repos/{owner}/{repo}/releases/tags/{tag}", release_by_tag)
    app.router.add_get("/download/{tag}/{name}", download)
    app.router.add_get("/__requests", requests)
    return app


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--state", required=True)
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args(argv)
    with open(args.state) as f:
        state = json.load(f)

    async def start(app):
        site = web.TCPSite(runner, "127.0.0.1", 0)
        await site.start()
        port = site._server.sockets[0].getsockname()[1]
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.replace(tmp, args.port_file)

    import asyncio

    app = make_app(state)
    runner = web.AppRunner(app)
    loop = asyncio.new_event_loop()
    loop.run_until_complete(runner.setup())
    loop.run_until_complete(start(app))
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    loop.run_until_complete(stop.wait())
    loop.run_until_complete(runner.cleanup())


if __name__ == "__main__":
    main(sys.argv[1:])
