"""Socket helpers shared by the peer-to-peer tests and benchmarks: a free
loopback port, whether a port is listened on in this namespace, and a TCP
server that serves each connection on a thread of its own."""

import socket
import threading


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def listening(port):
    """Whether this namespace has a TCP socket listening on the port."""
    want = f":{port:04X}"
    for name in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(name) as f:
            for line in f.readlines()[1:]:
                fields = line.split()
                if fields[1].endswith(want) and fields[3] == "0A":
                    return True
    return False


class TCPServer:
    """Listens on host and runs handler(connection) on a thread per accepted
    connection until closed."""

    def __init__(self, handler, host="127.0.0.1", backlog=64):
        self._handler = handler
        self.sock = socket.socket()
        self.sock.bind((host, 0))
        self.sock.listen(backlog)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                c, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._handler, args=(c,), daemon=True).start()

    def close(self):
        self.sock.close()
