// Touch controls for the web page: a thumb pad for the eight directions and
// buttons for the game's other keys. Everything here becomes key presses of
// the keyboard's own keys, handed to the page as key events, so the game
// reads the same logical keys (and the world steps the same) as with a
// keyboard. Shown on touch screens: a coarse pointer, or after the first touch.
//
// Other parts of the page add a button with
//   GameTouch.addButton(key, label, name)
// where key is a key name of the table below ("Backspace", "r", ...) and
// label its text or a drawn sign ("pause", "rewind").
"use strict";
(function () {
  var Page = window.Page;
  if (!Page) return;

  // Key name -> [code, keyCode], as a keyboard sends them.
  var KEYS = {
    " ": ["Space", 32], Enter: ["Enter", 13], Escape: ["Escape", 27], Backspace: ["Backspace", 8],
    r: ["KeyR", 82], x: ["KeyX", 88], z: ["KeyZ", 90], m: ["KeyM", 77],
    ArrowUp: ["ArrowUp", 38], ArrowDown: ["ArrowDown", 40],
    ArrowLeft: ["ArrowLeft", 37], ArrowRight: ["ArrowRight", 39]
  };
  // A key stays down at least this long: the game samples keys once a step,
  // and a quick tap that went down and up between two samples would be lost.
  var MIN_HOLD_MS = 70;

  function send(key, type) {
    var k = KEYS[key];
    var e = new KeyboardEvent(type, { key: key, code: k[0], bubbles: true, cancelable: true });
    // Chromium and others do not take keyCode from the constructor.
    Object.defineProperty(e, "keyCode", { get: function () { return k[1]; } });
    Object.defineProperty(e, "which", { get: function () { return k[1]; } });
    document.dispatchEvent(e);
  }

  var held = {};  // key -> { n: holders, since: ms, timer }
  function press(key) {
    var h = held[key] || (held[key] = { n: 0, since: 0, timer: null });
    if (h.timer) {
      clearTimeout(h.timer);  // still down from a tap a moment ago
      h.timer = null;
    } else if (h.n === 0) {
      h.since = performance.now();
      send(key, "keydown");
    }
    h.n++;
  }
  function release(key) {
    var h = held[key];
    if (!h || h.n === 0) return;
    if (--h.n > 0) return;
    var wait = h.since + MIN_HOLD_MS - performance.now();
    if (wait <= 0) return send(key, "keyup");
    h.timer = setTimeout(function () {
      h.timer = null;
      if (h.n === 0) send(key, "keyup");
    }, wait);
  }

  // ---- The controls ----
  var left = document.createElement("div"), right = document.createElement("div");
  left.className = "touch-panel touch-left";
  right.className = "touch-panel touch-right";
  var style = document.createElement("style");
  style.textContent =
    ".touch-panel { position: absolute; display: none; box-sizing: border-box; padding: 0 8px; }" +
    "body.touch .touch-panel { display: flex; align-items: center; justify-content: center; }" +
    ".touch-pad { position: relative; border-radius: 50%; background: rgba(60, 60, 72, 0.35);" +
    "  border: 2px solid rgba(150, 150, 170, 0.5); }" +
    ".touch-pad i { position: absolute; width: 0; height: 0; border: 9px solid transparent; }" +
    ".touch-knob { position: absolute; left: 50%; top: 50%; width: 38%; height: 38%;" +
    "  margin: -19% 0 0 -19%; border-radius: 50%; background: rgba(200, 200, 215, 0.55); }" +
    ".touch-pad.on .touch-knob { background: rgba(230, 180, 60, 0.8); }" +
    ".touch-buttons { display: flex; flex-direction: column; align-items: center; gap: 14px;" +
    "  max-width: 100%; }" +
    ".touch-row { display: flex; flex-wrap: wrap; justify-content: center; gap: 12px; }" +
    ".touch-button { display: flex; align-items: center; justify-content: center;" +
    "  width: 56px; height: 56px; border-radius: 50%; box-sizing: border-box;" +
    "  background: rgba(60, 60, 72, 0.45); border: 2px solid rgba(150, 150, 170, 0.6);" +
    "  color: #ddd; font: bold 17px/1 sans-serif; }" +
    ".touch-button.big { width: 84px; height: 84px; font-size: 19px; }" +
    ".touch-button.down { background: rgba(230, 180, 60, 0.75); color: #000; }";
  document.head.appendChild(style);

  var pad = document.createElement("div");
  pad.className = "touch-pad";
  pad.setAttribute("aria-label", "Walk");
  var knob = document.createElement("div");
  knob.className = "touch-knob";
  [["50%", "4%", "0 -9px", "bottom"], ["50%", "96%", "-18px -9px", "top"],
   ["4%", "50%", "-9px 0", "right"], ["96%", "50%", "-9px -18px", "left"]].forEach(function (a) {
    var i = document.createElement("i");
    i.style.left = a[0];
    i.style.top = a[1];
    i.style.margin = a[2];
    i.style["border-" + a[3] + "-color"] = "rgba(200, 200, 215, 0.7)";
    pad.appendChild(i);
  });
  pad.appendChild(knob);
  left.appendChild(pad);

  var buttons = document.createElement("div");
  buttons.className = "touch-buttons";
  var row = document.createElement("div");
  row.className = "touch-row";
  buttons.appendChild(row);
  right.appendChild(buttons);
  document.body.appendChild(left);
  document.body.appendChild(right);

  function holdButton(el, key) {
    var pointer = null;
    el.addEventListener("pointerdown", function (e) {
      e.preventDefault();
      if (pointer !== null) return;
      pointer = e.pointerId;
      try { el.setPointerCapture(e.pointerId); } catch (err) { /* released already */ }
      el.classList.add("down");
      press(key);
    });
    function up(e) {
      if (e.pointerId !== pointer) return;
      pointer = null;
      el.classList.remove("down");
      release(key);
    }
    el.addEventListener("pointerup", up);
    el.addEventListener("pointercancel", up);
    el.addEventListener("lostpointercapture", up);
  }

  // Drawn, not written: phones' fonts lack some of the signs.
  var ICONS = {
    pause: '<svg viewBox="0 0 24 24" width="22" height="22" fill="currentColor">' +
           '<rect x="5" y="4" width="5" height="16"/><rect x="14" y="4" width="5" height="16"/></svg>',
    rewind: '<svg viewBox="0 0 24 24" width="24" height="24" fill="currentColor">' +
            '<path d="M12 5v14L2 12zM22 5v14l-10-7z"/></svg>'
  };

  // A button that holds key while touched; big ones go below the row. label
  // is its text, or the name of one of the drawn signs above.
  function addButton(key, label, name, big) {
    if (!KEYS[key]) throw new Error("GameTouch.addButton: no key " + key);
    var b = document.createElement("div");
    b.className = "touch-button" + (big ? " big" : "");
    if (ICONS[label]) b.innerHTML = ICONS[label];
    else b.textContent = label;
    b.setAttribute("role", "button");
    b.setAttribute("aria-label", name);
    b.dataset.key = key;
    holdButton(b, key);
    (big ? buttons : row).appendChild(b);
    return b;
  }
  addButton("Escape", "pause", "Pause (Escape)");
  addButton("x", "X", "X: new game on the title");
  addButton("r", "R", "R: build the level again");
  addButton("Backspace", "rewind", "Rewind (Backspace): time runs back while held");
  addButton(" ", "Space", "Space: start, continue, go on", true);

  // The pad: the thumb's angle from the centre picks one of eight directions,
  // each the arrow keys a keyboard would hold for it.
  var DIRS = [["ArrowRight"], ["ArrowRight", "ArrowDown"], ["ArrowDown"], ["ArrowDown", "ArrowLeft"],
              ["ArrowLeft"], ["ArrowLeft", "ArrowUp"], ["ArrowUp"], ["ArrowUp", "ArrowRight"]];
  var padPointer = null, padKeys = [];
  function steer(e) {
    var box = pad.getBoundingClientRect();
    var radius = box.width / 2;
    var dx = e.clientX - (box.left + radius), dy = e.clientY - (box.top + radius);
    var dist = Math.sqrt(dx * dx + dy * dy);
    var keys = [];
    if (dist > radius * 0.2) {
      var octant = Math.round(Math.atan2(dy, dx) / (Math.PI / 4));
      keys = DIRS[(octant + 8) % 8];
    }
    var k = Math.min(dist, radius * 0.6) / (dist || 1);
    knob.style.transform = "translate(" + dx * k + "px, " + dy * k + "px)";
    setPadKeys(keys);
  }
  function setPadKeys(keys) {
    padKeys.forEach(function (k) { if (keys.indexOf(k) < 0) release(k); });
    keys.forEach(function (k) { if (padKeys.indexOf(k) < 0) press(k); });
    padKeys = keys;
    pad.classList.toggle("on", keys.length > 0);
  }
  pad.addEventListener("pointerdown", function (e) {
    e.preventDefault();
    if (padPointer !== null) return;
    padPointer = e.pointerId;
    try { pad.setPointerCapture(e.pointerId); } catch (err) { /* released already */ }
    steer(e);
  });
  pad.addEventListener("pointermove", function (e) {
    if (e.pointerId === padPointer) steer(e);
  });
  function padUp(e) {
    if (e.pointerId !== padPointer) return;
    padPointer = null;
    knob.style.transform = "";
    setPadKeys([]);
  }
  pad.addEventListener("pointerup", padUp);
  pad.addEventListener("pointercancel", padUp);
  pad.addEventListener("lostpointercapture", padUp);

  // A finger on the picture is Space: a tap starts on the title and goes on
  // after a message. The game does not see it as a mouse (which would walk
  // toward the finger), so touch and keys play alike.
  var screen = document.getElementById("screen"), screenPointers = {};
  screen.addEventListener("pointerdown", function (e) {
    if (e.pointerType === "mouse") return;
    e.preventDefault();
    screenPointers[e.pointerId] = 1;
    press(" ");
  });
  function screenUp(e) {
    if (!screenPointers[e.pointerId]) return;
    delete screenPointers[e.pointerId];
    release(" ");
  }
  screen.addEventListener("pointerup", screenUp);
  screen.addEventListener("pointercancel", screenUp);

  // Touches never reach the page's defaults (scroll, zoom, the long-press
  // menu) nor the game's mouse. The page's own buttons still get their clicks.
  function block(e) {
    if (e.target.closest && e.target.closest("#pagebar, #note")) return;
    e.preventDefault();
    e.stopPropagation();
  }
  ["touchstart", "touchmove", "touchend", "touchcancel"].forEach(function (t) {
    window.addEventListener(t, block, { capture: true, passive: false });
  });
  document.addEventListener("contextmenu", function (e) {
    if (Page.touch) e.preventDefault();
  });
  document.addEventListener("selectstart", function (e) {
    if (Page.touch) e.preventDefault();
  });

  // Keys let go when the page loses the player's attention.
  function releaseAll() {
    setPadKeys([]);
    Object.keys(held).forEach(function (k) {
      var h = held[k], down = h.n > 0 || h.timer;
      if (h.timer) clearTimeout(h.timer);
      h.timer = null;
      h.n = 0;
      if (down) send(k, "keyup");
    });
    padPointer = null;
    screenPointers = {};
    document.querySelectorAll(".touch-button.down").forEach(function (b) {
      b.classList.remove("down");
    });
  }
  window.addEventListener("blur", releaseAll);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") releaseAll();
  });

  // ---- Where they go ----
  function place(el, x, y, w, h) {
    el.style.left = x + "px";
    el.style.top = y + "px";
    el.style.width = w + "px";
    el.style.height = h + "px";
  }
  Page.onLayout = function (r, vw, vh, portrait) {
    if (!Page.touch) return;
    var size;
    if (portrait) {
      // Below the picture, the page's buttons taking its top right corner.
      var top = r.y + r.h + 56, h = Math.max(vh - top, 120);
      place(left, 0, top, vw / 2, h);
      place(right, vw / 2, top, vw / 2, h);
      size = Math.min(h * 0.8, vw * 0.42, 220);
    } else {
      // The sides of the picture, over its edges where they are narrow.
      var side = Math.max(r.x, 150);
      place(left, 0, 0, side, vh);
      place(right, vw - side, 48, side, vh - 48);
      size = Math.min(side * 0.9, vh * 0.6, 220);
    }
    pad.style.width = pad.style.height = Math.round(size) + "px";
  };

  function useTouch() {
    if (Page.touch) return;
    Page.touch = true;
    document.body.classList.add("touch");
    Page.layout();
  }
  if (window.matchMedia && window.matchMedia("(pointer: coarse)").matches) useTouch();
  window.addEventListener("pointerdown", function (e) {
    if (e.pointerType === "touch" || e.pointerType === "pen") useTouch();
  }, true);
  window.addEventListener("touchstart", useTouch, { capture: true, passive: true });

  window.GameTouch = { addButton: addButton, press: press, release: release };
})();
