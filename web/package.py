#!/usr/bin/env python3
"""Finishes the web build in the folder given: copies the page's files from
web/ beside game.js, game.wasm and game.data, writes the build's key (a hash
of everything served) and the files' sizes into the page, and writes
compressed copies (NAME.gz, by zopfli when installed, and NAME.br when the
brotli tool is)
that web/serve.py, or any server set up for them, sends instead.

    package.py WEB_FOLDER OUT_FOLDER"""
import concurrent.futures
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

GAME = ["game.js", "game.wasm", "game.data"]
PAGE = ["index.html", "touch.js", "sw.js", "manifest.webmanifest", "icon_192.png"]
# PNG is compressed already.
COMPRESSED = ["index.html", "touch.js", "sw.js", "manifest.webmanifest"] + GAME
MARK = "/*BUILD*/{ key: \"dev\", sizes: {} }"


def write(path, data):
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def gzipped(path):
    """The gzip stream of a file: zopfli's when installed (smaller), else zlib's best."""
    if shutil.which("zopfli"):
        out = subprocess.run(["zopfli", "-c", path], capture_output=True, check=True)
        return out.stdout
    with open(path, "rb") as f:
        return gzip.compress(f.read(), 9, mtime=0)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    web, out = sys.argv[1], sys.argv[2]
    digest = hashlib.sha256()
    sizes = {}
    for name in GAME:
        with open(os.path.join(out, name), "rb") as f:
            data = f.read()
        sizes[name] = len(data)
        digest.update(name.encode() + b"\0" + data)
    page = {}
    for name in PAGE:
        with open(os.path.join(web, name), "rb") as f:
            page[name] = f.read()
        digest.update(name.encode() + b"\0" + page[name])
    key = digest.hexdigest()[:16]
    html = page["index.html"].decode()
    if MARK not in html:
        print("package.py: %s has no build mark %s" % (os.path.join(web, "index.html"), MARK))
        return 1
    build = json.dumps({"key": key, "sizes": sizes}, sort_keys=True)
    page["index.html"] = html.replace(MARK, build).encode()
    for name, data in page.items():
        write(os.path.join(out, name), data)

    brotli = shutil.which("brotli")
    if not brotli:
        print("package.py: no brotli tool (Debian package brotli): gzip copies only")

    def pack(name):
        path = os.path.join(out, name)
        write(path + ".gz", gzipped(path))
        if brotli:
            br = subprocess.run([brotli, "-q", "11", "-c", path], capture_output=True, check=True)
            write(path + ".br", br.stdout)
        elif os.path.exists(path + ".br"):
            os.remove(path + ".br")  # left from an earlier build: it would be stale

    # Side by side: zopfli takes seconds on game.data.
    with concurrent.futures.ThreadPoolExecutor() as pool:
        list(pool.map(pack, COMPRESSED))
    return 0


if __name__ == "__main__":
    sys.exit(main())
