// The web page as the host: the working directory's own files (the save file)
// kept in IndexedDB, where two pages of the game never put older progress
// over newer, the page's hide and close events, the page shown when the
// program ends, and a turn for the page after every frame.
// Depends on: emscripten (its file system with IDBFS, JavaScript calls, its
// sleep), the page in web/ (Module.gameFrame, Module.gameEnded,
// Module.showMuted), Input for the page's sound button.
#include "platform/Host.h"

#include <stdio.h>

#include <emscripten.h>
#include <emscripten/html5.h>

#include "platform/Input.h"

static void (*_leaving)() = nullptr;
static int _stored = 0;  // IndexedDB reachable at start

// clang-format off
// The working directory's regular files are kept as records of an IndexedDB
// database, one per file under "/persist/<name>", in the form emscripten's
// IDBFS gives them: {timestamp, mode, contents}. The records are read and
// written here, not through IDBFS's sync, so that one damaged record costs
// only itself. Module.webSynced[name] holds, for each file, the timestamp
// (ms) of the record this page last read or wrote and that content;
// Module.webSeen[name] the timestamp of the newest record known, this page's
// or another's; Module.webMade[name] when this page made new content for it.
EM_ASYNC_JS(int, Web_Restore, (), {
  Module.webSynced = {};
  Module.webSeen = {};
  Module.webMade = Module.webMade || {};
  // What other pages of the game at this address write, as they write it.
  if (typeof BroadcastChannel !== 'undefined') {
    Module.webChannel = new BroadcastChannel('/persist');
    Module.webChannel.onmessage = function(e) {
      var d = e.data || {};
      if (typeof d.name !== 'string' || typeof d.stamp !== 'number') return;
      var seen = Module.webSeen[d.name];
      if (seen === undefined || d.stamp > seen) Module.webSeen[d.name] = d.stamp;
    };
  }
  var db = await new Promise(function(done) {
    try {
      IDBFS.getDB('/persist', function(err, db) { done(err ? null : db); });
    } catch (e) {
      done(null);
    }
  });
  if (!db) return 0;
  var records = await new Promise(function(done) {
    var list = [];
    try {
      var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readonly');
      var req = tx.objectStore(IDBFS.DB_STORE_NAME).openCursor();
      req.onsuccess = function() {
        var c = req.result;
        if (!c) return done(list);
        list.push([c.key, c.value]);
        c.continue();
      };
      req.onerror = function() { done(null); };
    } catch (e) {
      done(null);
    }
  });
  if (!records) return 0;
  var cwd = FS.cwd();
  var damaged = [];
  records.forEach(function(r) {
    var key = String(r[0]), v = r[1];
    if (key.indexOf('/persist/') !== 0) return;  // the folder's own record
    var name = key.substring(9);
    if (!name || name.indexOf('/') >= 0) return;
    if (v && typeof v.mode === 'number' && FS.isDir(v.mode)) return;
    var stamp = v ? +v.timestamp : NaN;
    var bytes = v && v.contents;
    if (bytes instanceof ArrayBuffer) bytes = new Uint8Array(bytes);
    if (!v || typeof v.mode !== 'number' || !FS.isFile(v.mode) || !(bytes instanceof Uint8Array) ||
        !isFinite(stamp)) {
      damaged.push(name);
      Module.webSynced[name] = {stamp: -1, bytes: null, damaged: true};
      return;
    }
    FS.writeFile(PATH.join2(cwd, name), bytes);
    Module.webSynced[name] = {stamp: stamp, bytes: bytes.slice()};
    Module.webSeen[name] = stamp;
  });
  damaged.forEach(function(name) {
    out("Host_Opened: the browser's copy of " + name + " is damaged and is not read; it is " +
        "replaced at the next save.");
  });
  return 1;
});

// Writes the working directory's files to IndexedDB. A file is written only
// when its content differs from what this page last read or wrote, and never
// over a record another page wrote since (each page tells the others of what
// it writes) unless this page made its content later. One transaction, begun
// and committed before this returns: a page being closed gets no further turn.
EM_JS(void, Web_WriteFiles, (), {
  var cwd = FS.cwd();
  var names = FS.readdir(cwd).filter(function(name) {
    var path = PATH.join2(cwd, name);
    return name !== '.' && name !== '..' && FS.isFile(FS.stat(path).mode);
  });
  function same(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  var puts = [];
  names.forEach(function(name) {
    var bytes = FS.readFile(PATH.join2(cwd, name));
    var synced = Module.webSynced[name];
    if (synced && same(synced.bytes, bytes)) return;  // unchanged here
    // Content this page never said it made is as old as what it last read.
    var made = Module.webMade[name] || (synced && synced.stamp > 0 ? synced.stamp : 0);
    var seen = Module.webSeen[name];
    var mine = synced && !synced.damaged && seen === synced.stamp;
    if (seen !== undefined && !mine && seen >= made) return;  // newer from another page
    puts.push({name: name, bytes: bytes, stamp: made || Date.now(),
               mode: FS.stat(PATH.join2(cwd, name)).mode});
  });
  if (!puts.length) {
    Module.webStored = (Module.webStored || 0) + 1;
    return;
  }
  IDBFS.getDB('/persist', function(err, db) {
    if (err) return console.warn('Web_StoreFiles: ' + err);
    var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    Module.webStoring = (Module.webStoring || 0) + 1;
    tx.oncomplete = function() {
      Module.webStoring--;
      Module.webStoreFailed = false;
      Module.webStored = (Module.webStored || 0) + 1;
      puts.forEach(function(p) {
        Module.webSynced[p.name] = {stamp: p.stamp, bytes: p.bytes.slice()};
        Module.webSeen[p.name] = p.stamp;
        if (Module.webChannel) Module.webChannel.postMessage({name: p.name, stamp: p.stamp});
      });
    };
    tx.onabort = tx.onerror = function() {
      Module.webStoring--;
      Module.webStoreFailed = true;
      console.warn('Web_StoreFiles: the browser did not keep the files: ' + tx.error);
    };
    puts.forEach(function(p) {
      store.put({timestamp: new Date(p.stamp), mode: p.mode, contents: p.bytes},
                '/persist/' + p.name);
    });
    if (tx.commit) tx.commit();
  });
});

EM_ASYNC_JS(void, Web_WaitStored, (), {
  while (Module.webStoring > 0) await new Promise(function(r) { setTimeout(r, 10); });
});

EM_JS(void, Web_Listen, (), {
  function leaving() { if (!Module.webEnded) Module._Web_PageLeaving(); }
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'hidden') leaving();
  });
  window.addEventListener('pagehide', leaving);
});

EM_JS(void, Web_ShowMuted, (int muted), {
  if (Module.showMuted) Module.showMuted(muted);
});

EM_JS(void, Web_Frame, (), {
  if (Module.gameFrame) Module.gameFrame();
});

EM_JS(void, Web_End, (int kept), {
  Module.webEnded = true;
  if (Module.gameEnded) Module.gameEnded(kept && !Module.webStoreFailed);
});
// clang-format on

void Host_SoundMuted(int muted) {
  Web_ShowMuted(muted);
}

// The page's sound button: the game's own mute, whatever key the player gave it,
// so the button, the key and settings.txt never disagree.
extern "C" EMSCRIPTEN_KEEPALIVE void Web_TapMute() {
  Input_Tap(InputKey_Mute);
}

extern "C" EMSCRIPTEN_KEEPALIVE void Web_PageLeaving() {
  // Called from the page's event while the frame loop sleeps: the game writes
  // its files synchronously here, and the mirror starts at once, since a
  // closing page may get no further turn.
  if (_leaving) _leaving();
  if (_stored) Web_WriteFiles();
}

void Host_Start() {}

// clang-format off
EM_JS(void, Web_FileMade, (const char* name), {
  Module.webMade = Module.webMade || {};
  Module.webMade[UTF8ToString(name)] = Date.now();
});
// clang-format on

void Host_FileMade(const char* name) {
  Web_FileMade(name);
}

void Host_Opened(void (*leaving)()) {
  _stored = Web_Restore();
  if (!_stored)
    printf("Host_Opened: the browser keeps no files (IndexedDB); nothing will be saved.\n");
  _leaving = leaving;
  Web_Listen();
}

void Host_FrameDrawn(int pausing) {
  Web_Frame();
  // The page shows the frame and takes events only while the program sleeps.
  if (!pausing) emscripten_sleep(0);
}

void Host_Closing() {
  // The page stays after the program: keep its files, then say it has ended.
  _leaving = nullptr;
  if (_stored) {
    Web_WriteFiles();
    Web_WaitStored();
  }
  Web_End(_stored);
}

void Host_SetFullscreen(SDL_Surface* screen, int on) {
  (void)screen;
  if (on == Host_IsFullscreen(screen)) return;
  if (!on) {
    emscripten_exit_fullscreen();
    return;
  }
  // A page may fill the screen only inside a key or touch handler: the
  // request waits for the next one (the release of the key that asked).
  EmscriptenFullscreenStrategy how = {};
  how.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_ASPECT;
  how.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_NONE;
  how.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_NEAREST;
  emscripten_request_fullscreen_strategy("#game", 1, &how);
}

int Host_IsFullscreen(SDL_Surface* screen) {
  (void)screen;
  EmscriptenFullscreenChangeEvent status = {};
  return emscripten_get_fullscreen_status(&status) == EMSCRIPTEN_RESULT_SUCCESS &&
         status.isFullscreen;
}
