"""A small yamux session over any byte transport, for the fake deployment's broker
(client role: it opens one stream per client connection) and for tests that need
an independent peer in the server role.

Frames: a 12-byte header (version 0, type, flags, stream id, length), big-endian.
Data frames carry `length` payload bytes; window updates carry a window delta in
`length`; pings an opaque value; go-away a reason code.
"""

import asyncio
import struct

VERSION = 0
TYPE_DATA, TYPE_WINDOW_UPDATE, TYPE_PING, TYPE_GO_AWAY = 0, 1, 2, 3
FLAG_SYN, FLAG_ACK, FLAG_FIN, FLAG_RST = 1, 2, 4, 8
HEADER = struct.Struct(">BBHII")
INITIAL_WINDOW = 256 * 1024
# Keeps every transport write (header plus payload) well below a 32 KiB
# WebSocket message limit on the other side.
MAX_FRAME_PAYLOAD = 16 * 1024


class YamuxError(Exception):
    pass


def encode_header(ftype, flags, stream_id, length):
    return HEADER.pack(VERSION, ftype, flags, stream_id, length)


class Stream:
    """One multiplexed stream: read() returns b"" at the peer's FIN or RST."""

    def __init__(self, session, stream_id):
        self.session = session
        self.id = stream_id
        self._inbox = bytearray()
        self._readable = asyncio.Event()
        self._send_window = INITIAL_WINDOW
        self._window_open = asyncio.Event()
        self._window_open.set()
        self._unacked = 0  # bytes consumed since our last window update
        self.remote_closed = False  # FIN or RST received
        self.reset = False
        self.local_closed = False
        self._syn_sent = False

    async def read(self, max_bytes=65536):
        while not self._inbox and not self.remote_closed:
            self._readable.clear()
            await self._readable.wait()
        if not self._inbox:
            return b""
        data = bytes(self._inbox[:max_bytes])
        del self._inbox[: len(data)]
        self._unacked += len(data)
        if self._unacked >= INITIAL_WINDOW // 2 and not self.remote_closed:
            delta, self._unacked = self._unacked, 0
            await self.session._send(encode_header(TYPE_WINDOW_UPDATE, 0, self.id, delta))
        return data

    async def write(self, data):
        data = memoryview(bytes(data))
        while data:
            if self.local_closed or self.reset or self.session.closed:
                raise YamuxError("stream closed")
            while self._send_window == 0:
                self._window_open.clear()
                await self._window_open.wait()
                if self.reset or self.session.closed:
                    raise YamuxError("stream closed")
            n = min(len(data), self._send_window, MAX_FRAME_PAYLOAD)
            self._send_window -= n
            await self.session._send(encode_header(TYPE_DATA, self._take_flags(), self.id, n) + bytes(data[:n]))
            data = data[n:]

    async def close(self):
        """Half-closes our side with FIN."""
        if self.local_closed or self.reset or self.session.closed:
            return
        self.local_closed = True
        await self.session._send(encode_header(TYPE_WINDOW_UPDATE, self._take_flags() | FLAG_FIN, self.id, 0))
        self.session._maybe_forget(self)

    async def abort(self):
        if self.reset or self.session.closed:
            return
        self.local_closed = True
        self._mark_reset()
        await self.session._send(encode_header(TYPE_WINDOW_UPDATE, FLAG_RST, self.id, 0))
        self.session._forget(self)

    def _take_flags(self):
        if not self._syn_sent:
            self._syn_sent = True
            return FLAG_ACK if self.session.is_server else FLAG_SYN
        return 0

    def _mark_remote_closed(self):
        self.remote_closed = True
        self._readable.set()

    def _mark_reset(self):
        self.reset = True
        self.remote_closed = True
        self._readable.set()
        self._window_open.set()


class Session:
    """A yamux session. `send` is an async callable writing transport bytes; the
    owner feeds received transport bytes to feed() and calls shutdown() when the
    transport ends."""

    def __init__(self, send, is_server=False):
        self._send_raw = send
        self.is_server = is_server
        self._next_id = 2 if is_server else 1
        self.streams = {}
        self._buf = bytearray()
        self._accept = asyncio.Queue()
        self._send_lock = asyncio.Lock()
        self.closed = False
        self.closed_event = asyncio.Event()
        self._pings = {}
        self._ping_seq = 0

    async def _send(self, data):
        if self.closed:
            raise YamuxError("session closed")
        async with self._send_lock:
            await self._send_raw(data)

    async def open_stream(self):
        if self.closed:
            raise YamuxError("session closed")
        stream = Stream(self, self._next_id)
        self._next_id += 2
        self.streams[stream.id] = stream
        await self._send(encode_header(TYPE_WINDOW_UPDATE, stream._take_flags(), stream.id, 0))
        return stream

    async def accept_stream(self):
        stream = await self._accept.get()
        if stream is None:
            self._accept.put_nowait(None)
            raise YamuxError("session closed")
        return stream

    async def ping(self, timeout=10):
        self._ping_seq += 1
        seq = self._ping_seq
        fut = asyncio.get_running_loop().create_future()
        self._pings[seq] = fut
        await self._send(encode_header(TYPE_PING, FLAG_SYN, 0, seq))
        try:
            await asyncio.wait_for(fut, timeout)
        finally:
            self._pings.pop(seq, None)

    async def go_away(self, code=0):
        if not self.closed:
            await self._send(encode_header(TYPE_GO_AWAY, 0, 0, code))

    async def feed(self, data):
        """Handles received transport bytes; raises YamuxError on a protocol fault."""
        self._buf += data
        while len(self._buf) >= HEADER.size:
            version, ftype, flags, sid, length = HEADER.unpack_from(self._buf)
            if version != VERSION:
                raise YamuxError(f"unsupported yamux version {version}")
            if ftype == TYPE_DATA:
                if len(self._buf) < HEADER.size + length:
                    return
                payload = bytes(self._buf[HEADER.size : HEADER.size + length])
                del self._buf[: HEADER.size + length]
            else:
                payload = b""
                del self._buf[: HEADER.size]
            await self._handle(ftype, flags, sid, length, payload)

    async def _handle(self, ftype, flags, sid, length, payload):
        if ftype == TYPE_PING:
            if flags & FLAG_SYN:
                await self._send(encode_header(TYPE_PING, FLAG_ACK, 0, length))
            else:
                fut = self._pings.get(length)
                if fut and not fut.done():
                    fut.set_result(None)
            return
        if ftype == TYPE_GO_AWAY:
            self.shutdown()
            return
        if ftype not in (TYPE_DATA, TYPE_WINDOW_UPDATE):
            raise YamuxError(f"unknown yamux frame type {ftype}")
        stream = self.streams.get(sid)
        if flags & FLAG_SYN:
            if stream is not None:
                raise YamuxError(f"duplicate stream id {sid}")
            stream = Stream(self, sid)
            self.streams[sid] = stream
            if self.is_server:
                # Acknowledge at once, like a yamux server does on accept.
                await self._send(encode_header(TYPE_WINDOW_UPDATE, stream._take_flags(), sid, 0))
            self._accept.put_nowait(stream)
        if stream is None:
            return  # frames for a forgotten stream
        if ftype == TYPE_WINDOW_UPDATE and length:
            stream._send_window += length
            stream._window_open.set()
        if ftype == TYPE_DATA and payload:
            stream._inbox += payload
            stream._readable.set()
        if flags & FLAG_RST:
            stream._mark_reset()
            self._forget(stream)
        elif flags & FLAG_FIN:
            stream._mark_remote_closed()
            self._maybe_forget(stream)

    def _maybe_forget(self, stream):
        if stream.local_closed and stream.remote_closed and not stream._inbox:
            self._forget(stream)

    def _forget(self, stream):
        self.streams.pop(stream.id, None)

    def shutdown(self):
        """Marks the session dead: every stream reads end of stream."""
        if self.closed:
            return
        self.closed = True
        for stream in list(self.streams.values()):
            stream._mark_reset()
        self.streams.clear()
        self._accept.put_nowait(None)
        for fut in self._pings.values():
            if not fut.done():
                fut.set_exception(YamuxError("session closed"))
        self.closed_event.set()
