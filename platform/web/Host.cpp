// The web page as the host: the working directory's own files (the save file)
// kept in IndexedDB, the page's hide and close events, the page shown when the
// program ends, and a turn for the page after every frame.
// Depends on: emscripten (its file system with IDBFS, JavaScript calls, its
// sleep), the page in web/ (Module.gameFrame, Module.gameEnded).
#include "platform/Host.h"

#include <stdio.h>

#include <emscripten.h>

static void (*_leaving)() = nullptr;
static int _stored = 0;  // IndexedDB reachable at start

// clang-format off
// The working directory's regular files are mirrored in /persist, an IDBFS
// mount; data/ and the system folders are directories and stay out of it.
EM_ASYNC_JS(int, Web_Restore, (), {
  try {
    FS.mkdir('/persist');
    FS.mount(IDBFS, {}, '/persist');
  } catch (e) {
    return 0;
  }
  var err = await new Promise(function(done) { FS.syncfs(true, done); });
  if (err) return 0;
  var cwd = FS.cwd();
  FS.readdir('/persist').forEach(function(name) {
    var from = '/persist/' + name;
    if (FS.isFile(FS.stat(from).mode)) FS.writeFile(PATH.join2(cwd, name), FS.readFile(from));
  });
  return 1;
});

// Writes the working directory's files to IndexedDB, as IDBFS keeps them for
// /persist, and drops the ones gone. One transaction, begun before this
// returns: a page being closed gets no further turn to begin one in.
EM_JS(void, Web_WriteFiles, (), {
  var cwd = FS.cwd();
  var names = FS.readdir(cwd).filter(function(name) {
    var path = PATH.join2(cwd, name);
    return name !== '.' && name !== '..' && FS.isFile(FS.stat(path).mode);
  });
  IDBFS.getDB('/persist', function(err, db) {
    if (err) return console.warn('Web_StoreFiles: ' + err);
    var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
    var store = tx.objectStore(IDBFS.DB_STORE_NAME);
    Module.webStoring = (Module.webStoring || 0) + 1;
    tx.oncomplete = function() {
      Module.webStoring--;
      Module.webStoreFailed = false;
      Module.webStored = (Module.webStored || 0) + 1;
    };
    tx.onabort = tx.onerror = function() {
      Module.webStoring--;
      Module.webStoreFailed = true;
      console.warn('Web_StoreFiles: the browser did not keep the files: ' + tx.error);
    };
    var kept = {};
    names.forEach(function(name) {
      IDBFS.loadLocalEntry(PATH.join2(cwd, name), function(e, entry) {
        if (e) return;
        kept['/persist/' + name] = 1;
        store.put(entry, '/persist/' + name);
      });
    });
    FS.readdir('/persist').forEach(function(name) {
      var path = '/persist/' + name;
      if (!kept[path] && FS.isFile(FS.stat(path).mode)) store.delete(path);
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

EM_JS(void, Web_Frame, (), {
  if (Module.gameFrame) Module.gameFrame();
});

EM_JS(void, Web_End, (int kept), {
  Module.webEnded = true;
  if (Module.gameEnded) Module.gameEnded(kept && !Module.webStoreFailed);
});
// clang-format on

extern "C" EMSCRIPTEN_KEEPALIVE void Web_PageLeaving() {
  // Called from the page's event while the frame loop sleeps: the game writes
  // its files synchronously here, and the mirror starts at once, since a
  // closing page may get no further turn.
  if (_leaving) _leaving();
  if (_stored) Web_WriteFiles();
}

void Host_Start() {}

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
