#!/usr/bin/env python3
"""web/serve.py against a folder of files and compressed copies: each browser
gets the copy its Accept-Encoding allows (brotli before gzip, q=0 refused),
with the file's own type; a copy older than its file is never sent; an
unchanged file costs a 304. Exits 1 with the reasons when a check fails."""
import gzip
import http.client
import os
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))
import serve  # noqa: E402

BODY = b"var game = 1;\n" * 50


def main():
    folder = tempfile.mkdtemp(prefix="web-serve-")
    problems = []
    server = None
    try:
        for name, data in (("game.js", BODY), ("game.js.gz", gzip.compress(BODY)),
                           ("game.js.br", b"BROTLI"), ("old.js", BODY),
                           ("old.js.gz", gzip.compress(b"stale"))):
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        # old.js was rebuilt after its copy was written.
        os.utime(os.path.join(folder, "old.js.gz"), (1, 1))
        server = serve.make_server(folder, 0)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        port = server.server_address[1]

        def get(path, **headers):
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            c.request("GET", path, headers=headers)
            r = c.getresponse()
            body = r.read()
            c.close()
            return r.status, r.getheader("Content-Encoding"), r.getheader("Content-Type"), \
                r.getheader("ETag"), body

        cases = [  # path, Accept-Encoding, the encoding sent, its body
            ("/game.js", "gzip, deflate, br", "br", b"BROTLI"),
            ("/game.js?b=key", "br;q=1.0, gzip;q=0.5", "br", b"BROTLI"),
            ("/game.js", "gzip", "gzip", gzip.compress(BODY)),
            ("/game.js", "br;q=0, gzip", "gzip", gzip.compress(BODY)),
            ("/game.js", "", None, BODY),
            ("/game.js", "identity", None, BODY),
            ("/old.js", "gzip", None, BODY),
        ]
        for path, accept, coding, body in cases:
            status, got, ctype, _, data = get(path, **{"Accept-Encoding": accept})
            if (status, got, data) != (200, coding, body) or ctype != "text/javascript":
                problems.append("%s with Accept-Encoding %r: %d, %s, %s, %d bytes (want %s, %d)"
                                % (path, accept, status, got, ctype, len(data), coding, len(body)))

        _, _, _, tag, _ = get("/game.js", **{"Accept-Encoding": "gzip"})
        status, _, _, _, data = get("/game.js", **{"Accept-Encoding": "gzip", "If-None-Match": tag})
        if status != 304 or data:
            problems.append("an unchanged file asked again with its ETag gave %d, not 304" % status)
        status, _, _, _, _ = get("/game.js", **{"Accept-Encoding": "br", "If-None-Match": tag})
        if status != 200:
            problems.append("the gzip copy's ETag answered a request for brotli with %d" % status)
        status, _, _, _, _ = get("/missing.js", **{"Accept-Encoding": "gzip"})
        if status != 404:
            problems.append("a missing file gave %d, not 404" % status)
    finally:
        if server:
            server.shutdown()
            server.server_close()
        shutil.rmtree(folder, ignore_errors=True)
    for p in problems:
        print("FAILED: " + p)
    if not problems:
        print("serve.py: every encoding check passed")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
