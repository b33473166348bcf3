"""A headless Chromium driven through its DevTools protocol, with nothing but
Python's standard library: the browser is started with a fresh profile, and
one page is spoken to over a small hand-written websocket client."""
import base64
import json
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import time
import urllib.request
import zlib


def die_with_parent():
    """For Popen's preexec_fn: the child is killed when this test process ends,
    even by a signal (a ctest timeout), so no browser or server is left behind."""
    try:
        import ctypes
        import signal
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    except (OSError, AttributeError):
        pass


def find_chromium():
    """The browser to run: $CHROMIUM if set, else the first on PATH; None if none."""
    if os.environ.get("CHROMIUM"):
        return os.environ["CHROMIUM"]
    for name in ("chromium", "chromium-browser", "google-chrome", "chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class WebSocket:
    """Just enough of a websocket client for DevTools: text frames, masked
    when sent, of any length, possibly fragmented when received."""

    def __init__(self, url):
        assert url.startswith("ws://")
        hostport, path = url[5:].split("/", 1)
        host, port = hostport.split(":")
        self.sock = socket.create_connection((host, int(port)), timeout=60)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(("GET /%s HTTP/1.1\r\nHost: %s\r\nUpgrade: websocket\r\n"
                           "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n" % (path, hostport, key)).encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise IOError("websocket handshake: connection closed")
            head += chunk
        head, self.rest = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n")[0]:
            raise IOError("websocket handshake refused: %r" % head[:200])

    def _read(self, n):
        while len(self.rest) < n:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise IOError("websocket: connection closed")
            self.rest += chunk
        out, self.rest = self.rest[:n], self.rest[n:]
        return out

    def send(self, text):
        data = text.encode()
        head = bytes([0x81])
        n = len(data)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        mask = os.urandom(4)
        body = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
        self.sock.sendall(head + mask + body)

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack(">H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack(">Q", self._read(8))[0]
            mask = self._read(4) if b1 & 0x80 else None
            data = self._read(n)
            if mask:
                data = bytes(b ^ mask[i % 4] for i, b in enumerate(data))
            opcode = b0 & 0x0F
            if opcode == 8:
                raise IOError("websocket closed by the browser")
            if opcode in (9, 10):  # ping, pong
                continue
            message += data
            if b0 & 0x80:
                return message.decode()

    def close(self):
        self.sock.close()


class Browser:
    """A headless Chromium with one page; start() it, then call() methods."""

    def __init__(self, chromium, extra_args=()):
        self.chromium = chromium
        self.extra_args = list(extra_args)
        self.proc = None
        self.ws = None
        self.next_id = 0
        self.events = []  # every event received, in order
        self.profile = tempfile.mkdtemp(prefix="web-test-profile-")

    def start(self):
        args = [self.chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "--window-size=640,480",
                # WebGL on the processor (SwiftShader) when there is no GPU.
                "--enable-unsafe-swiftshader", "--use-angle=swiftshader"]
        if os.geteuid() == 0:
            args.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
        args += self.extra_args
        args.append("about:blank")
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     preexec_fn=die_with_parent)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.time() + 30
        while not os.path.exists(port_file) or os.path.getsize(port_file) == 0:
            if time.time() > deadline or self.proc.poll() is not None:
                raise RuntimeError("Chromium did not start (%s)" % self.chromium)
            time.sleep(0.05)
        port = int(open(port_file).read().split()[0])
        self.port = port
        pages = []
        while not pages:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            if time.time() > deadline:
                raise RuntimeError("Chromium shows no page")
        self.ws = WebSocket(pages[0]["webSocketDebuggerUrl"])
        return self

    def new_tab(self):
        """Another page of the same browser, sharing its storage; its close()
        leaves the browser running."""
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        tab = Browser(self.chromium)
        shutil.rmtree(tab.profile, ignore_errors=True)
        tab.profile = None
        tab.ws = WebSocket("ws://127.0.0.1:%d/devtools/page/%s" % (self.port, target))
        return tab

    def call(self, method, **params):
        """Sends a command and returns its result; events meanwhile are kept."""
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            if "method" in msg:
                self.events.append(msg)

    def eval(self, expression, await_promise=False):
        """The value of a JavaScript expression in the page."""
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                      awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError("page script failed: %s" % r["exceptionDetails"])
        return r["result"].get("value")

    def wait_for(self, expression, timeout=30.0, what=None):
        """Waits until a JavaScript expression is true; its value, or raises."""
        deadline = time.time() + timeout
        while True:
            value = self.eval(expression)
            if value:
                return value
            if time.time() > deadline:
                raise TimeoutError("waited %.0f s for %s" % (timeout, what or expression))
            time.sleep(0.05)

    def key(self, name, down=True):
        """Presses (down) or releases a key: "Space", "Escape", "m" or an arrow's name."""
        codes = {"Space": (" ", "Space", 32), "Escape": ("Escape", "Escape", 27),
                 "ArrowUp": ("ArrowUp", "ArrowUp", 38), "ArrowDown": ("ArrowDown", "ArrowDown", 40),
                 "ArrowLeft": ("ArrowLeft", "ArrowLeft", 37),
                 "ArrowRight": ("ArrowRight", "ArrowRight", 39), "m": ("m", "KeyM", 77)}
        key, code, vk = codes[name]
        params = dict(type="keyDown" if down else "keyUp", key=key, code=code,
                      windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)
        if down and len(key) == 1:
            params["text"] = key
        self.call("Input.dispatchKeyEvent", **params)

    def tap(self, name, hold=0.1):
        self.key(name, True)
        time.sleep(hold)
        self.key(name, False)

    def screenshot(self):
        """The page as drawn, as (width, height, rows of RGB bytes)."""
        r = self.call("Page.captureScreenshot", format="png")
        return decode_png(base64.b64decode(r["data"]))

    def close(self):
        if self.ws and self.profile is None:  # a tab of another Browser
            self.ws.close()
            self.ws = None
            return
        if self.ws:
            try:
                self.call("Browser.close")
            except Exception:
                pass
            self.ws.close()
        if self.proc:
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def decode_png(data):
    """(width, height, rows): an 8-bit RGB or RGBA PNG as rows of RGB bytes."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        n, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            if depth != 8 or ctype not in (2, 6) or body[12] != 0:
                raise ValueError("PNG of depth %d, colour type %d, interlace %d" %
                                 (depth, ctype, body[12]))
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    rows, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        prev = line
        if bpp == 4:
            line = bytearray(v for i, v in enumerate(line) if i % 4 != 3)
        rows.append(bytes(line))
    return w, h, rows
