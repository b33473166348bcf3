#!/usr/bin/env python3
"""The web version played in headless Chromium, against the desktop game.

Builds the web version (web/build.sh), serves it on 127.0.0.1 and checks in a
real browser that: the title screen shows exactly the pixels of the desktop
game's own screenshot; Space starts level 1.1; a held arrow moves the view;
Escape, Escape saves and ends on the page that says so, and a reload offers
Continue; hiding the page saves too; the game's keys do not scroll the page,
which has the keyboard from the start; nothing is logged as an error. Prints
the bundle sizes, the time to the first frame and the frame rates.

Exits 77 (skipped) with a line saying why when emscripten or Chromium is
missing, 1 with the reasons when a check fails."""
import argparse
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web"))
import cdp  # noqa: E402
import serve  # noqa: E402

SKIP = 77
W, H = 640, 480


def fail(msg):
    print("FAILED: " + msg, flush=True)
    sys.exit(1)


# ---------------------------------------------------------------- pictures


def read_bmp(path):
    """(w, h, rows of RGB bytes from the top) of an uncompressed 24- or 32-bit bitmap."""
    data = open(path, "rb").read()
    if data[:2] != b"BM":
        raise ValueError(path + ": not a bitmap")
    offset = int.from_bytes(data[10:14], "little")
    w = int.from_bytes(data[18:22], "little", signed=True)
    h = int.from_bytes(data[22:26], "little", signed=True)
    bpp = int.from_bytes(data[28:30], "little")
    compression = int.from_bytes(data[30:34], "little")
    if bpp not in (24, 32) or compression not in (0, 3):
        raise ValueError("%s: %d bits per pixel, compression %d" % (path, bpp, compression))
    shift = {"r": 16, "g": 8, "b": 0}
    if compression == 3:  # the masks follow the 40-byte header (or sit in a larger one)
        masks = [int.from_bytes(data[54 + 4 * i:58 + 4 * i], "little") for i in range(3)]
        shift = {k: (m & -m).bit_length() - 1 for k, m in zip("rgb", masks)}
    step = bpp // 8
    pitch = (w * step + 3) // 4 * 4
    rows = []
    for y in range(abs(h)):
        src = y if h < 0 else abs(h) - 1 - y
        line = data[offset + src * pitch:offset + src * pitch + w * step]
        out = bytearray()
        for x in range(w):
            v = int.from_bytes(line[x * step:x * step + step], "little")
            out += bytes(((v >> shift["r"]) & 255, (v >> shift["g"]) & 255,
                          (v >> shift["b"]) & 255))
        rows.append(bytes(out))
    return w, abs(h), rows


def pixel(shot, x, y):
    row = shot[2][y]
    return row[3 * x:3 * x + 3]


def differences(a, b):
    """Pixels that differ between two pictures of the same size (all, if sizes differ)."""
    if a[:2] != b[:2]:
        return W * H
    return sum(1 for y in range(a[1]) for x in range(a[0]) if pixel(a, x, y) != pixel(b, x, y))


# The "Level: 1.1" label: white text at (16, 16), eight pixels high.
LABEL = (16, 16, 16 + 8 * 12, 24)


def white_in_label(shot):
    x0, y0, x1, y1 = LABEL
    return frozenset((x, y) for y in range(y0, y1) for x in range(x0, x1)
                     if pixel(shot, x, y) == b"\xff\xff\xff")


def view_shift(before, after):
    """The horizontal distance (pixels, + when the world moved left) that best
    lines the two pictures up, and its mean difference against no shift's."""
    def cost(dx):
        total = n = 0
        for y in range(40, H - 40, 8):
            rb, ra = before[2][y], after[2][y]
            for x in range(120, W - 120, 4):
                total += sum(abs(ra[3 * x + i] - rb[3 * (x + dx) + i]) for i in range(3))
                n += 1
        return total / n
    costs = {dx: cost(dx) for dx in range(-100, 101, 2)}
    best = min(costs, key=costs.get)
    return best, costs[best], costs[0]


# ---------------------------------------------------------------- the desktop game


def desktop_shots(game, source, work):
    """Screenshots of the desktop game (its own F12 "shot.bmp"): the title without
    a save, level 1.1 after Space, and the title again after Escape, Up and Space
    (the pause menu's last item, Quit to title)."""
    folder = os.path.join(work, "desktop")
    os.makedirs(folder)
    shutil.copytree(os.path.join(source, "data"), os.path.join(folder, "data"))
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "640x480x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(w,),
                            preexec_fn=cdp.die_with_parent,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(w)
    proc = None
    try:
        line = b""
        while not line.endswith(b"\n"):
            c = os.read(r, 1)
            if not c:
                fail("Xvfb did not start")
            line += c
        os.close(r)
        env = dict(os.environ, DISPLAY=":" + line.decode().strip(), SDL_AUDIODRIVER="dummy")
        env.setdefault("ASAN_OPTIONS", "detect_leaks=0")
        out = open(os.path.join(folder, "out.txt"), "wb")
        proc = subprocess.Popen([game], cwd=folder, env=env, stdout=out, stderr=out,
                                preexec_fn=cdp.die_with_parent)

        def xdo(*args):
            return subprocess.run(["xdotool"] + list(args), env=env, capture_output=True).stdout

        for _ in range(150):
            ids = xdo("search", "--name", "^Dark Rooms$").split()
            if ids or proc.poll() is not None:
                break
            time.sleep(0.1)
        if not ids:
            fail("the desktop game showed no window")
        xdo("mousemove", "--window", ids[0].decode(), "320", "240")
        xdo("windowfocus", ids[0].decode())
        time.sleep(1.0)

        def press(key, hold=0.15, after=0.5):
            xdo("keydown", key)
            time.sleep(hold)
            xdo("keyup", key)
            time.sleep(after)

        def shot():
            path = os.path.join(folder, "shot.bmp")
            if os.path.exists(path):
                os.remove(path)
            press("F12", 0.12, 0.3)
            if not os.path.exists(path):
                fail("the desktop game wrote no shot.bmp")
            return read_bmp(path)

        title = shot()
        press("space", after=1.0)
        level = shot()
        press("Escape")
        press("Up")
        press("space")
        title_continue = shot()
        press("Escape")
        proc.wait(20)
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait()
        xvfb.terminate()
        xvfb.wait()
    return title, level, title_continue


# ---------------------------------------------------------------- the browser


def console_errors(browser):
    errors = []
    for e in browser.events:
        m, p = e["method"], e["params"]
        if m == "Runtime.exceptionThrown":
            errors.append("exception: " + str(p["exceptionDetails"].get("exception", {})
                                              .get("description", p["exceptionDetails"])))
        elif m == "Runtime.consoleAPICalled" and p["type"] == "log" and any(
                "Failure" in str(a.get("value", "")) for a in p["args"]):
            # The game's own failure lines ("Audio_LoadSound: Failure Loading sound...")
            errors.append("the game reported: " + str(p["args"][0].get("value")))
        elif m == "Runtime.consoleAPICalled" and p["type"] in ("error", "assert"):
            errors.append("console.%s: %s" % (p["type"], " ".join(
                str(a.get("value", a.get("description", ""))) for a in p["args"])))
        elif m == "Log.entryAdded" and p["entry"]["level"] == "error":
            errors.append("log: " + p["entry"]["text"])
    return errors


def open_page(chromium, url, extra_args=()):
    b = cdp.Browser(chromium, extra_args).start()
    b.call("Runtime.enable")
    b.call("Log.enable")
    b.call("Page.enable")
    b.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1,
           mobile=False)
    b.call("Page.navigate", url=url)
    return b


def wait_screen(browser, pred, timeout=20.0):
    """Screenshots until pred(shot) holds; the last shot and whether it held."""
    deadline = time.time() + timeout
    while True:
        shot = browser.screenshot()
        if pred(shot):
            return shot, True
        if time.time() > deadline:
            return shot, False
        time.sleep(0.2)


def first_frame(browser, when):
    """Waits for the game's first frame; raises with the reason if it stopped."""
    browser.wait_for("window.Module && (Module.frames > 0 || Module.aborted)", 60,
                     "the first frame " + when)
    stopped = browser.eval("Module.aborted || ''")
    if stopped:
        raise RuntimeError("the game stopped %s: %s" % (when, stopped))


def frame_rate(browser, seconds=2.0):
    f0, t0 = browser.eval("[Module.frames, performance.now()]")
    time.sleep(seconds)
    f1, t1 = browser.eval("[Module.frames, performance.now()]")
    return (f1 - f0) * 1000.0 / (t1 - t0)


def save_png(shot, path):
    import struct
    import zlib
    w, h, rows = shot

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\0" + r for r in rows)
    open(path, "wb").write(b"\x89PNG\r\n\x1a\n" +
                           chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                           chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))



# ---------------------------------------------------------------- the phone

PHONE_W, PHONE_H = 390, 844
# The portrait picture, full width, then shows one game pixel per device pixel,
# so what the phone shows can be compared with the desktop's pixels.
PHONE_DPR = W / PHONE_W
SLOW = dict(offline=False, latency=150, downloadThroughput=1.6e6 / 8,
            uploadThroughput=0.75e6 / 8)


def open_phone(chromium, extra_args=()):
    """A browser emulating a 390 by 844 phone with touch (not yet on a page)."""
    b = cdp.Browser(chromium, extra_args).start()
    for domain in ("Runtime", "Log", "Page", "Network"):
        b.call(domain + ".enable")
    b.call("Emulation.setDeviceMetricsOverride", width=PHONE_W, height=PHONE_H,
           deviceScaleFactor=PHONE_DPR, mobile=True)
    b.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    return b


def touches(b, kind, points):
    """A touch event: points maps finger id -> (x, y) of every finger still down."""
    b.call("Input.dispatchTouchEvent", type=kind,
           touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in sorted(points.items())])


def tap(b, x, y, hold=0.12):
    touches(b, "touchStart", {1: (x, y)})
    time.sleep(hold)
    touches(b, "touchEnd", {})


def centre(b, selector):
    r = b.eval("(function () { var r = document.querySelector(%r).getBoundingClientRect(); "
               "return [r.left, r.top, r.width, r.height]; })()" % selector)
    return r[0] + r[2] / 2, r[1] + r[3] / 2, r[2], r[3]


def picture(b):
    """The game's picture as the page shows it, cut from a screenshot in device pixels."""
    shot = b.screenshot()
    r = b.eval("Page.picture")
    dpr = b.eval("devicePixelRatio")
    x0, y0 = int(round(r["x"] * dpr)), int(round(r["y"] * dpr))
    w, h = int(round(r["w"] * dpr)), int(round(r["h"] * dpr))
    return w, h, [row[3 * x0:3 * (x0 + w)] for row in shot[2][y0:y0 + h]]


def rows_off(shown, want):
    """Rows of a picture shown on the phone that are no row of the wanted picture
    at most one row away: nearest sampling of a height that is not a whole
    number of device pixels repeats or skips a row here and there, and no more."""
    if shown[:2] != want[:2]:
        return H
    return sum(1 for y in range(want[1])
               if shown[2][y] not in want[2][max(0, y - 1):y + 2])


def rewind_sign(shot):
    """Lit pixels of the line under the level label that says time runs back."""
    return sum(1 for y in range(32, 40) for x in range(16, 120) if max(pixel(shot, x, y)) > 120)


def quit_to_title(page):
    """From a level: Escape opens the pause menu, Up wraps to its last item,
    Quit to title, and Space takes it."""
    page.tap("Escape")
    time.sleep(0.5)
    page.tap("ArrowUp")
    time.sleep(0.3)
    page.tap("Space")
    time.sleep(0.5)


def dead_message(shot):
    """Pixels of the light red "You are dead." centred at row 200."""
    return sum(1 for y in range(200, 209) for x in range(268, 372)
               if pixel(shot, x, y)[0] > 200 and 40 < max(pixel(shot, x, y)[1:]) < 90)


def staged_death(source):
    """(level index, save point, finger offset) of a save point with a spiked pit two
    cells straight up and floor between, where a push up kills; None if no level has one."""
    for n in range(100):
        path = os.path.join(source, "data", "level_%02d.txt" % n)
        if not os.path.exists(path):
            break
        lines = open(path).read().replace("\r", "").split("\n")
        w, h = (int(v) for v in lines[0].split()[:2])
        rows = [lines[1 + j] if 1 + j < len(lines) else "" for j in range(h)]

        def sym(i, j):
            return rows[j][2 * i] if 0 <= j < h and 0 <= i < w and 2 * i < len(rows[j]) else " "
        for j in range(h):
            for i in range(w):
                if sym(i, j) == "S" and sym(i, j - 1) == "." and sym(i, j - 2) == "|":
                    return n, ord(rows[j][2 * i + 1]) - ord("0")
    return None


def level_complete(shot):
    """Pixels of the yellow "Level Complete." centred at row 200."""
    return sum(1 for y in range(198, 210) for x in range(250, 390)
               if min(pixel(shot, x, y)[:2]) > 200 and pixel(shot, x, y)[2] < 60)


# The bytes a page keeps for a file of the game's (%s: its name), as a list.
STORED = ("new Promise(function (done) { var r = indexedDB.open('/persist'); "
          "r.onerror = function () { done(null); }; r.onsuccess = function () { "
          "var q = r.result.transaction(['FILE_DATA']).objectStore('FILE_DATA')"
          ".get('/persist/%s'); q.onerror = function () { done(null); }; "
          "q.onsuccess = function () { var v = q.result; r.result.close(); "
          "done(v && v.contents ? Array.from(v.contents) : (v ? 'no contents' : null)); "
          "}; }; })")
STORED_SAVE = STORED % "game.save"
MUTE_PRESSED = "document.getElementById('mute').getAttribute('aria-pressed') === "


def printed(b, text):
    """Whether the page's console showed a line holding text."""
    return any(e.get("method") == "Runtime.consoleAPICalled" and
               any(text in str(a.get("value", "")) for a in e["params"]["args"])
               for e in b.events)


def save_checks(chromium, source, url, title_continue, problems, browsers):
    """The save kept in the browser: a damaged record is reported once and
    replaced at the next save; of two pages of one browser, one only opened
    and then hidden, the other playing level 2 to its end and leaving from the
    title, the save left holds level 3."""
    # A damaged record (mode 0, no contents) where the save should be.
    b = open_page(chromium, url)
    browsers.append(b)
    first_frame(b, "before a damaged record")
    planted = b.eval("new Promise(function (done) { var r = indexedDB.open('/persist'); "
                     "r.onerror = function () { done(0); }; r.onsuccess = function () { "
                     "var tx = r.result.transaction(['FILE_DATA'], 'readwrite'); "
                     "tx.objectStore('FILE_DATA').put({mode: 0}, '/persist/game.save'); "
                     "tx.oncomplete = function () { r.result.close(); done(1); }; "
                     "tx.onerror = function () { done(0); }; }; })", True)
    if not planted:
        problems.append("the test could not plant a damaged record in IndexedDB")
        return
    b.events.clear()
    b.call("Page.reload")
    first_frame(b, "with a damaged record")
    if not printed(b, "game.save is damaged") or printed(b, "keeps no files"):
        problems.append("a damaged save record is not reported as such (or the page says it "
                        "saves nothing)")
    b.tap("Space")
    time.sleep(1.0)
    quit_to_title(b)
    b.tap("Escape")
    b.wait_for("Module.webEnded && Module.webStored > 0", 10, "the ended page")
    stored = b.eval(STORED_SAVE, True)
    if stored != [0, 0, 0, 0, 1, 0, 0, 0]:
        problems.append("the damaged record was not replaced by the next save (it holds %r)" %
                        (stored,))

    # Two pages of one browser, from an empty storage.
    a = open_page(chromium, url)
    browsers.append(a)
    first_frame(a, "in the page only opened")
    p = a.new_tab()
    browsers.append(p)
    p.call("Runtime.enable")
    p.call("Page.enable")
    p.call("Emulation.setDeviceMetricsOverride", width=W, height=H, deviceScaleFactor=1,
           mobile=False)
    # The playing page starts with a save of level 2 at save point 1 in its folder.
    p.call("Page.addScriptToEvaluateOnNewDocument", source=(
        "(function () { var m; Object.defineProperty(window, 'Module', { configurable: true, "
        "get: function () { return m; }, set: function (v) { m = v; if (v.staged) return; "
        "v.staged = 1; v.preRun = [function () { v.FS_createDataFile('/', "
        "'game.save', new Uint8Array([1, 0, 0, 0, 1, 0, 0, 0]), true, true); }]; } }); })();"))
    p.call("Page.navigate", url=url)
    first_frame(p, "in the playing page")
    early = p.eval(STORED_SAVE, True)
    if early is not None:
        problems.append("the page only opened wrote the save when the second page hid it (%r)" %
                        (early,))
    if title_continue:
        wait_screen(p, lambda s: differences(s, title_continue) == 0, 10)
    p.tap("Space")  # continue level 2
    time.sleep(1.0)
    # The shipped recording of level 2 from save point 1 (levelcheck's runs).
    runs = []
    for line in open(os.path.join(source, "tests", "solutions", "level_01_1.txt")):
        parts = line.split()
        if len(parts) == 2 and not line.startswith("#"):
            runs.append((parts[0], int(parts[1])))
    keys = {"U": "ArrowUp", "D": "ArrowDown", "L": "ArrowLeft", "R": "ArrowRight"}
    for what, steps in runs:
        held = [keys[c] for c in what if c in keys]
        for k in held:
            p.key(k, True)
        time.sleep(steps / 60.0)
        for k in held:
            p.key(k, False)
    shot, done = wait_screen(p, lambda s: level_complete(s) > 20, 8)
    if not done:
        problems.append("the recording of level 2 played in the page did not complete it")
        return
    p.tap("Space")  # level 3
    time.sleep(1.0)
    quit_to_title(p)
    p.tap("Escape")
    p.wait_for("Module.webEnded && Module.webStored > 0", 10, "the ended page")
    if p.eval(STORED_SAVE, True) != [2, 0, 0, 0, 1, 0, 0, 0]:
        problems.append("the playing page did not save level 3 (%r)" %
                        (p.eval(STORED_SAVE, True),))
    # The page only opened is hidden, then left.
    a.call("Page.navigate", url="about:blank")
    time.sleep(1.5)
    stored = p.eval(STORED_SAVE, True)
    if stored != [2, 0, 0, 0, 1, 0, 0, 0]:
        problems.append("a page only opened and then left wrote over the other page's level 3: "
                        "the save holds %r" % (stored,))


class CountingHandler(serve.Handler):
    """The page's server, counting every byte it sends (headers included)."""
    sent = 0
    lock = threading.Lock()

    def setup(self):
        super().setup()
        inner, cls = self.wfile, CountingHandler

        class Counted:
            def write(self, data):
                with cls.lock:
                    cls.sent += len(data)
                return inner.write(data)

            def __getattr__(self, name):
                return getattr(inner, name)
        self.wfile = Counted()


def first_visit(chromium, folder):
    """A phone's first visit on a slow link (1.6 Mbit/s, 150 ms): the browser,
    its server, the time to the first frame and the bytes per file (raw, as sent)."""
    import functools
    import http.server
    CountingHandler.sent = 0
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(CountingHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    b = open_phone(chromium)
    b.call("Network.emulateNetworkConditions", **SLOW)
    b.call("Page.navigate", url=url)
    first_frame(b, "on a slow link")
    return b, server, url, b.eval("Module.firstFrameTime")


def visit_files(b):
    """name -> [bytes received, bytes as sent, content encoding] of the page's requests."""
    b.eval("1")  # takes in the events so far
    files = {}
    names = {}
    for e in b.events:
        m, p = e["method"], e["params"]
        if m == "Network.responseReceived":
            name = p["response"]["url"].split("?")[0].rsplit("/", 1)[-1] or "index.html"
            coding = {k.lower(): v for k, v in p["response"]["headers"].items()}.get(
                "content-encoding", "-")
            names[p["requestId"]] = name
            files[name] = [0, 0, coding]
        elif m == "Network.dataReceived" and p["requestId"] in names:
            files[names[p["requestId"]]][0] += p["dataLength"]
        elif m == "Network.loadingFinished" and p["requestId"] in names:
            files[names[p["requestId"]]][1] = int(p["encodedDataLength"])
    return files


# The service workers of the page's address: active, installing, waiting.
WORKERS = ("navigator.serviceWorker.getRegistration().then(function (r) { "
           "function d(w) { return w ? w.scriptURL.split('?')[1] + ' ' + w.state : null; } "
           "return r ? [d(r.active), d(r.installing), d(r.waiting)] : null; })")


def phone_checks(chromium, source, build, url, title, title_continue, label, keep, problems,
                 browsers):
    """The page on a phone: touch, layout, rotation, offline; returns what it measured."""
    # A first visit on a slow link, bytes counted at the server (the service
    # worker's own requests included) once the page is ready to play offline.
    b, server, slow_url, first_ms = first_visit(chromium, build)
    browsers.append(b)
    try:
        b.wait_for("Module.offlineReady", 30, "the game kept for offline play")
    except TimeoutError as e:
        problems.append(str(e))
    time.sleep(0.5)
    # The browser's own judgement: manifest, icon and worker make it installable.
    errors = b.call("Page.getInstallabilityErrors").get("installabilityErrors")
    if errors:
        problems.append("the page cannot be added to a home screen: %s" % errors)
    files = visit_files(b)
    wire = CountingHandler.sent
    if wire > 500000:
        problems.append("a first visit sends %d bytes, more than 500 KB" % wire)
    b.call("Network.emulateNetworkConditions", offline=False, latency=0, downloadThroughput=-1,
           uploadThroughput=-1)

    # Portrait: the picture across the width, the controls below it, all in view.
    shot, same = wait_screen(b, lambda s: rows_off(picture(b), title) == 0, 10)
    if not same:
        problems.append("on a phone the title is not the desktop's picture, pixel for pixel "
                        "(%d rows are none of the desktop's)" % rows_off(picture(b), title))
    fits = b.eval(
        "(function () { var r = document.getElementById('screen').getBoundingClientRect(), "
        "p = document.querySelector('.touch-pad').getBoundingClientRect(), "
        "d = document.documentElement; return [r.left >= 0, r.top >= 0, "
        "r.right <= innerWidth, r.bottom <= innerHeight, r.width === innerWidth, "
        "d.scrollWidth <= innerWidth, d.scrollHeight <= innerHeight, visualViewport.scale === 1, "
        "p.top >= r.bottom, p.bottom <= innerHeight, Page.touch]; })()")
    if not all(fits):
        problems.append("in portrait the picture or the controls are not in view, across the "
                        "width, one above the other: %s" % fits)
    if keep:
        save_png(b.screenshot(), os.path.join(keep, "phone_portrait_title.png"))

    b.eval("window.__keys = []; ['keydown', 'keyup'].forEach(function (t) { "
           "document.addEventListener(t, function (e) { __keys.push(e.key + ':' + t); }); })")
    px, py = W / 2 / PHONE_DPR, H / 2 / PHONE_DPR
    tap(b, px, py)
    shot, started = wait_screen(b, lambda s: white_in_label(picture(b)) == label)
    if not started:
        problems.append("a tap on the title did not start level 1.1")
    time.sleep(2.0)  # the camera glides to the player
    before = picture(b)
    cx, cy, pw, _ = centre(b, ".touch-pad")
    touches(b, "touchStart", {1: (cx + pw * 0.4, cy)})
    time.sleep(1.0)
    # A second finger presses R while the first still walks.
    rx, ry, _, _ = centre(b, ".touch-button[data-key='r']")
    b.eval("__keys = []")
    touches(b, "touchStart", {1: (cx + pw * 0.4, cy), 2: (rx, ry)})
    time.sleep(0.15)
    touches(b, "touchEnd", {2: (rx, ry)})
    time.sleep(0.3)
    both = b.eval("__keys")
    touches(b, "touchEnd", {})
    if both != ["r:keydown", "r:keyup"]:
        problems.append("R pressed with a second finger while the first walks gave the keys "
                        "%s, not R down and up alone" % both)
    time.sleep(0.5)
    walked = picture(b)
    dx, best, still = view_shift(before, walked)
    if dx < 16 or best > still / 2:
        problems.append("the touch pad held to the right did not move the view (best shift %d "
                        "px, difference %.1f against %.1f unmoved)" % (dx, best, still))
    if keep:
        save_png(b.screenshot(), os.path.join(keep, "phone_portrait_level.png"))
    # Rewind held by touch runs time back: the game says so under the label.
    wx, wy, _, _ = centre(b, ".touch-button[data-key='Backspace']")
    b.eval("__keys = []")
    touches(b, "touchStart", {1: (wx, wy)})
    shot, going = wait_screen(b, lambda s: rewind_sign(picture(b)) > 20, 3)
    keys = b.eval("__keys")
    touches(b, "touchEnd", {})
    if not going or keys != ["Backspace:keydown"]:
        problems.append("Rewind held by touch did not run time back (keys %s)" % keys)
    tap(b, rx, ry)
    time.sleep(2.5)  # back at the save point, the camera glides after it
    rebuilt = picture(b)
    dx, best, still = view_shift(before, rebuilt)
    if abs(dx) > 2 or best > 1.0:
        problems.append("R by touch did not build the level again at the save point (the view "
                        "is %d px off where it began)" % dx)

    # Rotated: the picture takes the height, the controls the sides; no reload.
    b.eval("window.__same = 1")
    b.call("Emulation.setDeviceMetricsOverride", width=PHONE_H, height=PHONE_W,
           deviceScaleFactor=PHONE_DPR, mobile=True)
    time.sleep(0.7)
    fits = b.eval(
        "(function () { var r = document.getElementById('screen').getBoundingClientRect(), "
        "p = document.querySelector('.touch-pad').getBoundingClientRect(), "
        "a = document.querySelector('.touch-button.big').getBoundingClientRect(); "
        "return [window.__same === 1, Math.abs(r.height - innerHeight) < 1, r.left >= 0, "
        "r.right <= innerWidth, r.top >= 0, r.bottom <= innerHeight, p.right <= r.left, "
        "a.left >= r.right, document.documentElement.scrollWidth <= innerWidth]; })()")
    if not all(fits):
        problems.append("rotated to %d by %d the page did not lay out again (picture the "
                        "height, controls at its sides, no reload): %s" % (PHONE_H, PHONE_W, fits))
    if keep:
        save_png(b.screenshot(), os.path.join(keep, "phone_landscape_level.png"))
    b.call("Emulation.setDeviceMetricsOverride", width=PHONE_W, height=PHONE_H,
           deviceScaleFactor=PHONE_DPR, mobile=True)

    # Offline after one visit: the server gone and the network off, a reload plays.
    server.shutdown()
    server.server_close()
    b.call("Network.emulateNetworkConditions", offline=True, latency=0, downloadThroughput=-1,
           uploadThroughput=-1)
    b.call("Page.reload")
    try:
        first_frame(b, "offline after one visit")
        # The game played before the reload is there to continue.
        shot, same = wait_screen(b, lambda s: rows_off(picture(b), title_continue) == 0, 10)
        if not same:
            problems.append("offline after one visit the title with Continue is not shown")
    except (RuntimeError, TimeoutError) as e:
        problems.append("offline after one visit the game does not start: %s" % e)

    # A new build at the same address: the next visit runs it, and only its
    # files stay kept. A browser of its own, whose network was never off.
    import functools
    import http.server

    def serve_at(folder, port):
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", port), functools.partial(serve.Handler, directory=folder))
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return server
    newer = tempfile.mkdtemp(prefix="web-next-")
    b3 = open_phone(chromium)
    browsers.append(b3)
    try:
        server = serve_at(build, 0)
        port = server.server_address[1]
        b3.call("Page.navigate", url="http://127.0.0.1:%d/" % port)
        first_frame(b3, "before a new build")
        b3.wait_for("Module.offlineReady", 30, "the game kept for offline play")
        server.shutdown()
        server.server_close()
        old_key = b3.eval("BUILD.key")
        new_key = old_key[:-4] + "next"
        for name in os.listdir(build):
            if os.path.isfile(os.path.join(build, name)) and not name.startswith("index.html."):
                shutil.copy(os.path.join(build, name), newer)
        html = open(os.path.join(build, "index.html")).read()
        open(os.path.join(newer, "index.html"), "w").write(
            html.replace('"key": "%s"' % old_key, '"key": "%s"' % new_key))
        server = serve_at(newer, port)
        b3.call("Page.reload")
        first_frame(b3, "after a new build")
        b3.wait_for("Module.offlineReady", 30, "the new build kept for offline play")
        kept = b3.eval("caches.keys()", await_promise=True)
        if b3.eval("BUILD.key") != new_key or kept != ["darkrooms-" + new_key]:
            problems.append("a new build did not replace the kept one on the next visit (page "
                            "of build %s, caches %s)" % (b3.eval("BUILD.key"), kept))
        server.shutdown()
        server.server_close()
    except (RuntimeError, TimeoutError) as e:
        problems.append("a new build at the same address: %s (workers %s, caches %s)" % (
            e, b3.eval(WORKERS, await_promise=True), b3.eval("caches.keys()", await_promise=True)))
    finally:
        shutil.rmtree(newer, ignore_errors=True)

    # A staged death: a save beside a pit, a push up, and a tap goes on.
    stage = staged_death(source)
    if stage is None:
        print("NOTE: no level has a save point two cells below a spiked pit: no staged death")
    else:
        level, point = stage
        b2 = open_phone(chromium)
        browsers.append(b2)
        save = list(level.to_bytes(4, "little") + point.to_bytes(4, "little"))
        # The page's Module gets, before it runs, a save file in its folder.
        b2.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "(function () { var m; Object.defineProperty(window, 'Module', { configurable: true, "
            "get: function () { return m; }, set: function (v) { m = v; if (v.staged) return; "
            "v.staged = 1; v.preRun = [function () { v.FS_createDataFile('/', "
            "'game.save', new Uint8Array(%s), true, true); }]; } }); })();" % save))
        b2.call("Page.navigate", url=url)
        first_frame(b2, "with a staged save")
        time.sleep(1.0)
        tap(b2, px, py)
        time.sleep(2.0)
        cx, cy, pw, _ = centre(b2, ".touch-pad")
        touches(b2, "touchStart", {1: (cx, cy - pw * 0.4)})
        shot, died = wait_screen(b2, lambda s: dead_message(picture(b2)) > 20, 6)
        touches(b2, "touchEnd", {})
        if not died:
            problems.append("walking up from save point %d of level index %d into its pit "
                            "showed no \"You are dead.\"" % (point, level))
        else:
            time.sleep(0.5)
            tap(b2, px, py)
            shot, on = wait_screen(b2, lambda s: dead_message(picture(b2)) == 0, 5)
            if not on:
                problems.append("a tap after \"You are dead.\" did not go on")
    return {"first_ms": first_ms, "wire": wire, "files": files}


def print_visit(visit):
    print("a phone's first visit on 1.6 Mbit/s with 150 ms latency: first frame after %.0f ms; "
          "%d bytes sent by the server in all (service worker included)" %
          (visit["first_ms"], visit["wire"]))
    for name, (raw, sent, coding) in sorted(visit["files"].items()):
        print("  %-22s %8d raw %8d as sent (%s)" % (name, raw, sent, coding))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--source")
    ap.add_argument("--build", help="folder for the web build")
    ap.add_argument("--game", help="the desktop game program")
    ap.add_argument("--keep", help="folder to keep the screenshots in")
    ap.add_argument("--measure", metavar="FOLDER",
                    help="only measure a phone's first visit to a web build already made there")
    args = ap.parse_args()
    if args.measure:
        b, server, _, ms = first_visit(cdp.find_chromium(), os.path.abspath(args.measure))
        time.sleep(3)  # what the page fetches once it runs
        files = visit_files(b)
        b.close()
        server.shutdown()
        print_visit({"first_ms": ms, "wire": CountingHandler.sent, "files": files})
        return 0
    args.game = os.path.abspath(args.game)
    args.build = os.path.abspath(args.build)

    chromium = cdp.find_chromium()
    if not shutil.which("emcc"):
        print("SKIPPED: the web test needs emscripten (emcc), which is not installed "
              "(Debian package: emscripten)", flush=True)
        return SKIP
    if not chromium:
        print("SKIPPED: the web test needs Chromium, which is not installed "
              "(Debian package: chromium; or set CHROMIUM to a browser)", flush=True)
        return SKIP
    for tool in ("Xvfb", "xdotool"):
        if not shutil.which(tool):
            print("SKIPPED: the web test needs %s for the desktop screenshots" % tool)
            return SKIP

    build = subprocess.run(["sh", os.path.join(args.source, "web", "build.sh"), args.build],
                           capture_output=True, text=True)
    if build.returncode != 0:
        print(build.stdout[-4000:], build.stderr[-4000:])
        fail("the web build failed")
    sizes = {}
    for name in ("index.html", "game.js", "game.wasm", "game.data"):
        data = open(os.path.join(args.build, name), "rb").read()
        sizes[name] = (len(data), len(gzip.compress(data, 9)))

    work = tempfile.mkdtemp(prefix="web-test-")
    problems = []
    browsers = []
    try:
        title, level, title_continue = desktop_shots(args.game, args.source, work)

        server = serve.make_server(args.build, 0)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/" % server.server_address[1]

        # A first visit: the title, a level, back to the title and out.
        b = open_page(chromium, url)
        browsers.append(b)
        first_frame(b, "after loading")
        first_ms = b.eval("Module.firstFrameTime")
        shot, same = wait_screen(b, lambda s: differences(s, title) == 0)
        if not same:
            problems.append("the title differs from the desktop's in %d pixels" %
                            differences(shot, title))
        if not b.eval("document.activeElement === document.getElementById('game')"):
            problems.append("the game's canvas does not have the keyboard after loading")
        fps_title = frame_rate(b)

        # The page's sound button is the game's mute: pressed, the game mutes and
        # the button shows what the game reports; the game keeps it in its
        # settings (looked at after the page has ended and been reloaded).
        b.eval("document.getElementById('mute').click()")
        try:
            b.wait_for(MUTE_PRESSED + "'true'", 10, "the sound button pressed")
        except TimeoutError as e:
            problems.append("the game did not report the sound button's mute: %s" % e)

        b.eval("window.__kept = []; window.addEventListener('keydown', "
               "function (e) { __kept.push(e.key + ':' + e.defaultPrevented); })")
        b.tap("Space")
        label = white_in_label(level)
        shot, started = wait_screen(b, lambda s: white_in_label(s) == label)
        if not started or not label:
            problems.append("Space did not start level 1.1 (its label differs from the "
                            "desktop's)")
        time.sleep(2.0)  # the camera glides from the origin to the player
        fps_level = frame_rate(b)
        before = b.screenshot()
        b.key("ArrowRight", True)
        time.sleep(1.0)
        b.key("ArrowRight", False)
        time.sleep(0.5)
        after = b.screenshot()
        dx, best, still = view_shift(before, after)
        if dx < 16 or best > still / 2:
            problems.append("a held Right arrow did not move the view (best shift %d px, "
                            "difference %.1f against %.1f unmoved)" % (dx, best, still))
        kept = b.eval("__kept")
        if kept != [" :true", "ArrowRight:true"]:
            problems.append("the game's keys reach the page unhandled: %s" % kept)

        # The pause menu, its last item (Quit to title), then leave from the title.
        b.tap("Escape")
        time.sleep(0.5)
        b.tap("ArrowUp")
        time.sleep(0.3)
        b.tap("Space")
        wait_screen(b, lambda s: differences(s, title_continue) == 0, 10)
        b.tap("Escape")
        ended = b.wait_for("Module.webEnded && Module.webStored > 0 && "
                           "document.getElementById('note').innerText", 10,
                           "the ended page") or ""
        if "The game has ended" not in ended:
            problems.append("leaving from the title shows no ended page (%r)" % ended)
        settings = b.eval(STORED % "settings.txt", True)
        if not isinstance(settings, list) or "mute 1\n" not in bytes(settings).decode("latin-1"):
            problems.append("the game's settings kept no mute from the sound button (%r)" %
                            (settings,))
        b.call("Page.reload")
        first_frame(b, "after a reload")
        try:
            b.wait_for(MUTE_PRESSED + "'true'", 10, "the sound button still pressed")
            b.eval("document.getElementById('mute').click()")
            b.wait_for(MUTE_PRESSED + "'false'", 10, "the sound button let go")
        except TimeoutError as e:
            problems.append("after a reload the sound button does not follow the game's "
                            "mute: %s" % e)
        shot, same = wait_screen(b, lambda s: differences(s, title_continue) == 0)
        if not same:
            problems.append("after quitting to the title and a reload the title differs from the "
                            "desktop's title with Continue in %d pixels" %
                            differences(shot, title_continue))
            if args.keep:
                save_png(shot, os.path.join(args.keep, "web_reload.png"))

        # A second visitor, who starts a game and leaves the page without quitting.
        b2 = open_page(chromium, url)
        browsers.append(b2)
        first_frame(b2, "after loading")
        wait_screen(b2, lambda s: differences(s, title) == 0)
        b2.tap("Space")
        wait_screen(b2, lambda s: white_in_label(s) == label)
        b2.call("Page.navigate", url="about:blank")
        time.sleep(0.5)
        b2.call("Page.navigate", url=url)
        first_frame(b2, "on return to the page")
        shot, same = wait_screen(b2, lambda s: differences(s, title_continue) == 0)
        if not same:
            problems.append("a page left during a game did not save it: the title on "
                            "return differs from the title with Continue in %d pixels" %
                            differences(shot, title_continue))

        # A larger window: the picture fills it, each pixel a square of 2 by 2.
        b2.call("Emulation.setDeviceMetricsOverride", width=2 * W, height=2 * H,
                deviceScaleFactor=1, mobile=False)
        time.sleep(0.5)
        big = b2.screenshot()
        blocky = big[:2] == (2 * W, 2 * H) and all(
            big[2][2 * y] == big[2][2 * y + 1] == b"".join(
                title_continue[2][y][3 * x:3 * x + 3] * 2 for x in range(W))
            for y in range(H))
        if not blocky:
            problems.append("in a window of %d by %d the title is not the same picture with "
                            "each pixel twice as wide and high" % (2 * W, 2 * H))

        # The save in the browser: a damaged record, and two pages at once.
        save_checks(chromium, args.source, url, title_continue, problems, browsers)

        # A phone: touch, portrait and landscape, offline; a first visit measured.
        phone = phone_checks(chromium, args.source, args.build, url, title, title_continue, label,
                             args.keep, problems, browsers)

        for browser in browsers:
            problems += ["console error: " + e for e in console_errors(browser)]

        # A browser without WebGL, then one without WebAssembly: a message, no game.
        b3 = open_page(chromium, url, ["--disable-webgl"])
        browsers.append(b3)
        for lacking in ("WebGL", "WebAssembly"):
            if lacking == "WebAssembly":
                b3.call("Page.addScriptToEvaluateOnNewDocument",
                        source="delete window.WebAssembly;")
                b3.call("Page.reload")
            try:
                b3.wait_for("document.readyState === 'complete' && "
                            "document.getElementById('note').innerText.indexOf('needs %s') >= 0"
                            % lacking, 15, "the message about " + lacking)
            except TimeoutError:
                problems.append("a browser without %s is shown no message (%r)" % (
                    lacking, b3.eval("document.getElementById('note').innerText")))
        # Opened as a file: one sentence on how to serve it.
        b3.call("Page.navigate", url="file://" + os.path.join(args.build, "index.html"))
        try:
            b3.wait_for("document.readyState === 'complete' && document.getElementById('note')"
                        ".innerText.indexOf('needs a web server: run ./play.sh web') >= 0", 15)
        except TimeoutError:
            problems.append("the page opened as a file does not say it needs a web server (%r)"
                            % b3.eval("document.getElementById('note').innerText"))

        print("bundle (bytes, gzipped): " + ", ".join(
            "%s %d (%d)" % (k, v[0], v[1]) for k, v in sizes.items()))
        print("first frame %.0f ms after navigation; %.1f frames per second on the title, "
              "%.1f in level 1.1" % (first_ms, fps_title, fps_level))
        print_visit(phone)
        if args.keep:
            for name, s in (("desktop_title", title), ("desktop_level", level),
                            ("web_level_before", before), ("web_level_after", after)):
                save_png(s, os.path.join(args.keep, name + ".png"))
    except (RuntimeError, TimeoutError) as e:
        problems.append(str(e))
        for browser in browsers:
            problems += ["console error: " + e for e in console_errors(browser)]
    finally:
        for browser in browsers:
            browser.close()
        shutil.rmtree(work, ignore_errors=True)
    if problems:
        for p in problems:
            print("FAILED: " + p)
        return 1
    print("web version: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
