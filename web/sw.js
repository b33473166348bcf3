// The service worker that lets the game start without a network once it has
// been played here: it answers from the cache of its own build, which the
// page fills with the game's files once they run. The page asks for the
// worker with its build's key ("sw.js?b=KEY"), so a new build brings a new
// worker, which throws away the caches of the builds before it.
"use strict";
var KEY = new URL(self.location.href).searchParams.get("b") || "dev";
var CACHE = "darkrooms-" + KEY;
// The page and what a phone needs to install it; the page puts the rest.
var SHELL = ["./", "touch.js", "manifest.webmanifest", "icon_192.png"];

self.addEventListener("install", function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return cache.addAll(SHELL.map(function (u) { return new Request(u, { cache: "reload" }); }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (n) {
      return n.indexOf("darkrooms-") === 0 && n !== CACHE;
    }).map(function (n) { return caches.delete(n); }));
  }).then(function () { return self.clients.claim(); }));
});

// The page comes from the network while there is one (a new build shows at
// once), from the cache when the network fails or is too slow to answer.
function page(request) {
  var cached = caches.open(CACHE).then(function (c) { return c.match("./"); });
  var fresh = fetch(request).then(function (r) {
    if (!r.ok) throw new Error("status " + r.status);
    return r;
  });
  fresh.catch(function () {});  // answered from the cache instead
  var slow = new Promise(function (resolve) { setTimeout(resolve, 4000); });
  return Promise.race([fresh, slow.then(function () { return cached; })])
    .then(function (r) { return r || fresh; })
    .catch(function () {
      return cached.then(function (r) { return r || fetch(request); });
    });
}

self.addEventListener("fetch", function (event) {
  var request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  if (request.mode === "navigate") return event.respondWith(page(request));
  event.respondWith(caches.open(CACHE).then(function (c) {
    return c.match(request);
  }).then(function (hit) { return hit || fetch(request); }));
});
