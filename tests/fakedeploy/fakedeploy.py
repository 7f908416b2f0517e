#!/usr/bin/python3
"""Runs the fake deployment: serves the state file's records on a loopback port
and announces the port on standard output ("FAKEDEPLOY_PORT=<port>") and, when
asked, in a file written once the server listens."""

import argparse
import asyncio
import os
import signal
import ssl
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from aiohttp import web  # noqa: E402

from app import build_app  # noqa: E402
from state import State  # noqa: E402


def parse_args(argv):
    p = argparse.ArgumentParser(description="fake deployment for tests")
    p.add_argument("--state", help="state file (JSON); empty state when absent")
    p.add_argument("--host", default="127.0.0.1", help="address to listen on")
    p.add_argument("--port", type=int, default=0, help="port to listen on; 0 picks a free one")
    p.add_argument("--port-file", help="file that receives the port once listening")
    p.add_argument("--tls-cert", help="serve HTTPS with this certificate (PEM)")
    p.add_argument("--tls-key", help="private key of --tls-cert (PEM)")
    p.add_argument("--exit-with-parent", action="store_true",
                   help="stop when the starting process goes away (no orphans after a killed test run)")
    return p.parse_args(argv)


# Read at start: a parent that dies while the server is still being set up
# must not go unnoticed.
STARTING_PARENT = os.getppid()


async def watch_parent(stop):
    parent = STARTING_PARENT
    while os.getppid() == parent:
        await asyncio.sleep(0.5)
    stop.set()


async def serve(args):
    state = State.from_file(args.state) if args.state else State({})
    app = build_app(state)
    runner = web.AppRunner(app, access_log=None, handle_signals=False)
    await runner.setup()
    ctx = None
    if args.tls_cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(args.tls_cert, args.tls_key)
    site = web.TCPSite(runner, args.host, args.port, ssl_context=ctx, shutdown_timeout=1.0)
    await site.start()
    port = site._server.sockets[0].getsockname()[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(f"{port}\n")
        os.replace(tmp, args.port_file)
    print(f"FAKEDEPLOY_PORT={port}", flush=True)

    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    watchdog = asyncio.ensure_future(watch_parent(stop)) if args.exit_with_parent else None
    await stop.wait()
    if watchdog:
        watchdog.cancel()
    await runner.cleanup()


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    asyncio.run(serve(args))


if __name__ == "__main__":
    main()
