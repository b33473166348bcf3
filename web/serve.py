#!/usr/bin/env python3
"""Serves the built web version (a folder holding index.html and game.*) on
127.0.0.1 and prints its address; Ctrl-C stops it."""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    # Browsers compile WebAssembly while it downloads only when it comes with
    # its own type; every reload fetches the current build.
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".data": "application/octet-stream"})

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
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
