#!/usr/bin/env python3
"""Serves the built web version (a folder holding index.html and game.*) on
127.0.0.1 and prints its address; Ctrl-C stops it. A file with a compressed
copy beside it (NAME.br, NAME.gz, written by web/package.py) is sent as that
copy to a browser that accepts the encoding."""
import functools
import http.server
import os
import sys

# Best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))


def accepted(header):
    """The content codings an Accept-Encoding header allows (q > 0), lower case."""
    ok = set()
    for part in (header or "").split(","):
        fields = part.strip().split(";")
        name = fields[0].strip().lower()
        q = 1.0
        for f in fields[1:]:
            f = f.strip()
            if f.startswith("q="):
                try:
                    q = float(f[2:])
                except ValueError:
                    q = 0.0
        if name and q > 0:
            ok.add(name)
    return ok


class Handler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile WebAssembly while it downloads only when it comes with
    # its own type.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".data": "application/octet-stream",
                             ".webmanifest": "application/manifest+json"})

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        ok = accepted(self.headers.get("Accept-Encoding"))
        coding, send = None, path
        for name, ext in ENCODINGS:
            packed = path + ext
            # A copy older than its file is left from an earlier build.
            if name in ok and os.path.isfile(packed) and \
                    os.path.getmtime(packed) >= os.path.getmtime(path):
                coding, send = name, packed
                break
        try:
            f = open(send, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        st = os.fstat(f.fileno())
        tag = '"%x-%x-%s"' % (st.st_mtime_ns, st.st_size, coding or "identity")
        if tag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            f.close()
            self.send_response(304)
            self.send_header("ETag", tag)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if coding:
            self.send_header("Content-Encoding", coding)
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("ETag", tag)
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f

    def end_headers(self):
        # Kept, but asked again every time (an unchanged file costs a 304):
        # every reload runs the current build.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        pass


def make_server(folder, port=0):
    """An HTTP server for folder on 127.0.0.1 (port 0: any free port)."""
    handler = functools.partial(Handler, directory=folder)
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    want = int(sys.argv[2]) if len(sys.argv) > 2 else 8000
    try:
        server = make_server(folder, want)
    except OSError:
        server = make_server(folder, 0)  # that port is taken: any free one
    print("The game is served at http://127.0.0.1:%d/ (Ctrl-C stops it)" % server.server_address[1],
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
