"""The workspace binaries archive: a gzip-compressed tar of the folder named in
the state ("tavpack": {"dir": ...}), or of the files listed there
("tavpack": {"files": {"path": "text" | {"content": "text", "mode": 493}}}),
or of a small default set."""

import io
import os
import tarfile
import time

from aiohttp import web

DEFAULT_FILES = {
    "tavrun": {"content": "#!/bin/sh\nexec sleep 3600\n", "mode": 0o755},
    "plexide/bin/plexide": {"content": "#!/bin/sh\nexec sleep 3600\n", "mode": 0o755},
    "VERSION": {"content": "fake\n", "mode": 0o644},
}


def build_archive(spec):
    buf = io.BytesIO()
    with tarfile.open(fileobj=buf, mode="w:gz") as tar:
        if spec.get("dir"):
            root = spec["dir"]
            for name in sorted(os.listdir(root)):
                tar.add(os.path.join(root, name), arcname=name)
        else:
            files = spec.get("files", DEFAULT_FILES)
            for path, entry in sorted(files.items()):
                if isinstance(entry, str):
                    entry = {"content": entry}
                data = entry.get("content", "").encode()
                info = tarfile.TarInfo(path)
                info.size = len(data)
                info.mode = entry.get("mode", 0o644)
                info.mtime = int(time.time())
                tar.addfile(info, io.BytesIO(data))
    return buf.getvalue()


async def download(request):
    spec = request.app["state"].data.get("tavpack") or {}
    body = build_archive(spec)
    return web.Response(body=body, content_type="application/gzip")


def add_routes(app):
    app.router.add_get("/downloads/tavpack", download)
