"""The remote-exec socket: runs one real process per WebSocket in the workspace's
folder and speaks the exec framing (binary messages of a JSON header, optionally
a line feed and a raw body; at most 64000 bytes each)."""

import asyncio
import fcntl
import json
import os
import pty
import signal
import struct
import termios

from aiohttp import WSMsgType, web

import streams
from common import found

MAX_MESSAGE = 64000
EXIT_GRACE_SECONDS = 2.0


def split_message(data):
    i = data.find(b"\n")
    if i < 0:
        return data, None
    return data[:i], data[i + 1 :]


def frame(header, body=None):
    h = json.dumps(header, separators=(",", ":")).encode()
    return h if body is None else h + b"\n" + body


def kill_process(proc):
    if proc.returncode is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass


def _set_winsize(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


def _controlling_tty():
    # Runs in the child after start_new_session's setsid: adopt the pty.
    fcntl.ioctl(0, termios.TIOCSCTTY, 0)


class Exec:
    def __init__(self, request, ws, cmd, workdir):
        self.request = request
        self.ws = ws
        self.cmd = cmd
        self.workdir = workdir
        self.tty = bool(cmd.get("tty"))
        self.stdin_enabled = bool(cmd.get("stdin"))
        self.proc = None
        self.master = None
        self.send_lock = asyncio.Lock()

    async def send(self, data):
        async with self.send_lock:
            if self.ws.closed:
                raise ConnectionResetError("websocket closed")
            await self.ws.send_bytes(data)
            self.request.app["record_ws"](self.request, "out", "binary", data)

    def _env(self):
        env = dict(os.environ)
        for entry in self.cmd.get("env") or []:
            if isinstance(entry, str) and "=" in entry:
                k, v = entry.split("=", 1)
                env[k] = v
        if self.tty:
            env.setdefault("TERM", "xterm")
        return env

    def _cwd(self):
        wd = self.cmd.get("working_dir") or ""
        return os.path.join(self.workdir, wd) if wd else self.workdir

    async def spawn(self):
        program = self.cmd.get("command")
        args = [a for a in (self.cmd.get("args") or []) if isinstance(a, str)]
        if not isinstance(program, str) or not program:
            raise OSError("no command given")
        common = dict(cwd=self._cwd(), env=self._env(), start_new_session=True)
        if self.tty:
            master, slave = pty.openpty()
            _set_winsize(slave, 24, 80)
            try:
                self.proc = await asyncio.create_subprocess_exec(
                    program, *args, stdin=slave, stdout=slave, stderr=slave,
                    preexec_fn=_controlling_tty, **common)
            except BaseException:
                os.close(master)
                raise
            finally:
                os.close(slave)
            os.set_blocking(master, False)
            self.master = master
        else:
            self.proc = await asyncio.create_subprocess_exec(
                program, *args, stdin=asyncio.subprocess.PIPE if self.stdin_enabled else asyncio.subprocess.DEVNULL,
                stdout=asyncio.subprocess.PIPE, stderr=asyncio.subprocess.PIPE, **common)
        self.request.app["processes"].add(self.proc)

    async def pump_pipe(self, stream, kind):
        limit = MAX_MESSAGE - len(frame({"type": kind})) - 1
        while True:
            data = await stream.read(limit)
            if not data:
                return
            await self.send(frame({"type": kind}, data))

    async def pump_pty(self):
        loop = asyncio.get_running_loop()
        limit = MAX_MESSAGE - len(frame({"type": "stdout"})) - 1
        while True:
            try:
                data = os.read(self.master, limit)
            except BlockingIOError:
                ready = loop.create_future()
                loop.add_reader(self.master, lambda: ready.done() or ready.set_result(None))
                try:
                    await ready
                finally:
                    loop.remove_reader(self.master)
                continue
            except OSError:
                return  # EIO: every slave end is closed
            if not data:
                return
            await self.send(frame({"type": "stdout"}, data))

    async def write_stdin(self, data):
        if self.tty:
            view = memoryview(data)
            while view:
                try:
                    n = os.write(self.master, view)
                    view = view[n:]
                except BlockingIOError:
                    await asyncio.sleep(0.005)
        elif self.proc.stdin is not None:
            self.proc.stdin.write(data)
            await self.proc.stdin.drain()

    async def close_stdin(self):
        if self.tty:
            await self.write_stdin(b"\x04")
        elif self.proc.stdin is not None and not self.proc.stdin.is_closing():
            self.proc.stdin.close()

    async def handle_input(self):
        async for msg in self.ws:
            if msg.type not in (WSMsgType.BINARY, WSMsgType.TEXT):
                continue
            data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
            self.request.app["record_ws"](self.request, "in", "binary" if msg.type == WSMsgType.BINARY else "text", data)
            if len(data) > MAX_MESSAGE:  # possible when the message came compressed
                await self.ws.close(code=1009, message=b"message too big")
                return
            raw_header, body = split_message(data)
            try:
                header = json.loads(raw_header)
                mtype = header.get("type")
            except (ValueError, AttributeError):
                continue
            try:
                if mtype == "stdin" and self.stdin_enabled:
                    await self.write_stdin(body or b"")
                elif mtype == "close_stdin" and self.stdin_enabled:
                    await self.close_stdin()
                elif mtype == "resize" and self.tty:
                    _set_winsize(self.master, int(header.get("rows", 0)), int(header.get("cols", 0)))
            except (BrokenPipeError, ConnectionResetError, OSError, ValueError, TypeError):
                pass  # the process is gone or the values are unusable

    async def run(self):
        await self.send(frame({"type": "pid", "pid": self.proc.pid}))
        if self.tty:
            pumps = [asyncio.ensure_future(self.pump_pty())]
        else:
            pumps = [asyncio.ensure_future(self.pump_pipe(self.proc.stdout, "stdout")),
                     asyncio.ensure_future(self.pump_pipe(self.proc.stderr, "stderr"))]
        inputs = asyncio.ensure_future(self.handle_input())
        waiter = asyncio.ensure_future(self.proc.wait())
        try:
            done, _ = await asyncio.wait([waiter, inputs], return_when=asyncio.FIRST_COMPLETED)
            if waiter not in done:
                return  # the client went away first
            await asyncio.wait(pumps, timeout=EXIT_GRACE_SECONDS)
            for p in pumps:
                if p.done() and not p.cancelled() and p.exception() is not None:
                    return
            rc = self.proc.returncode
            code = rc if rc >= 0 else 128 - rc
            await self.send(frame({"type": "exit_code", "exit_code": code}))
            await self.ws.close(code=1000)
        except ConnectionResetError:
            pass
        finally:
            kill_process(self.proc)
            for t in pumps + [inputs]:
                t.cancel()
            await asyncio.gather(*pumps, inputs, return_exceptions=True)
            if self.proc.returncode is None:
                await self.proc.wait()
            waiter.cancel()
            self.request.app["processes"].discard(self.proc)
            if self.master is not None:
                os.close(self.master)


async def wsep_handler(request):
    state = request.app["state"]
    wid = request.match_info["workspace"]
    found(state.find("workspaces", wid), "workspace")
    workdir = state.data["exec_dirs"].get(wid)
    if not workdir:
        workdir = os.path.join(request.app["exec_root"], wid)
        os.makedirs(workdir, exist_ok=True)
    # aiohttp refuses a message of exactly max_msg_size bytes.
    ws = web.WebSocketResponse(max_msg_size=MAX_MESSAGE + 1)
    await ws.prepare(request)
    msg = await ws.receive()
    if msg.type not in (WSMsgType.BINARY, WSMsgType.TEXT):
        await ws.close()
        return ws
    data = msg.data if msg.type == WSMsgType.BINARY else msg.data.encode()
    request.app["record_ws"](request, "in", "binary" if msg.type == WSMsgType.BINARY else "text", data)
    script = state.data["exec_scripts"].get(wid)
    if script is not None:
        # A scripted server for client edge cases (bad pid message, odd frames),
        # played once the client's first message is in.
        await streams.play(ws, request, script)
        return ws
    try:
        start = json.loads(split_message(data)[0])
        cmd = start["command"]
        if start.get("type") != "start" or not isinstance(cmd, dict):
            raise ValueError("not a start message")
    except (ValueError, KeyError, TypeError):
        await ws.close(code=1003, message=b"expected a start message")
        return ws
    ex = Exec(request, ws, cmd, workdir)
    try:
        await ex.spawn()
    except (OSError, ValueError) as e:
        await ws.close(code=1011, message=f"start process: {e}"[:120].encode())
        return ws
    await ex.run()
    return ws


def add_routes(app):
    app.router.add_get("/api/v0/workspaces/{workspace}/proxy/wsep", wsep_handler)
