// The page's service worker: keeps every file of one build of the site in a cache of its own and
// serves the page from it, offline too, without waiting on the network. A new build (a new list
// or hash below) is fetched whole, checked against its hash, and waits: the page says a new
// version is ready, and it is taken on the player's word (the page's Restart) or by the next page
// that starts. Each page is served whole from the cache of the build that served its document,
// whichever worker answers its later requests: a page never gets files of two builds.
'use strict';

// Filled in by the build (tools/site-precache.mjs): the site's files, and a hash of their names,
// sizes and contents in that order.
const FILES = [/* FILES */];
const BUILD = '/* BUILD */';
const CACHE = `skyward-guard-${BUILD}`;
// In each build's cache: when it was complete (a worker removes only builds older than its own).
const INSTALLED = 'installed-at';

async function sha256Hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Every file as the server has it now (the browser's HTTP cache only where the server says its
// copy is still the same: the files the page has just loaded are not fetched twice), and the
// build's hash worked out again from what came: a server caught halfway through an update fails
// it here. A copy the server wrongly calls the same (a file changed within the second of its date)
// fails the hash too: then every file is fetched again, straight from the server.
async function fetchBuild() {
  try {
    return await fetchBuildFrom('no-cache');
  } catch {
    return fetchBuildFrom('reload');
  }
}
async function fetchBuildFrom(cacheMode) {
  const replies = await Promise.all(FILES.map(async (name) => {
    const reply = await fetch(new Request(name, { cache: cacheMode }));
    if (!reply.ok) throw new Error(`${name}: HTTP ${reply.status}`);
    return { name, reply, bytes: new Uint8Array(await reply.clone().arrayBuffer()) };
  }));
  const encoder = new TextEncoder();
  const parts = [];
  for (const { name, bytes } of replies) parts.push(encoder.encode(`${name}\n${bytes.length}\n`), bytes);
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) { all.set(part, at); at += part.length; }
  const hash = (await sha256Hex(all)).slice(0, BUILD.length);
  if (hash !== BUILD) throw new Error(`the files on the server are not build ${BUILD} (${hash})`);
  return replies;
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const replies = await fetchBuild();
    const cache = await caches.open(CACHE);
    await Promise.all(replies.map(({ name, reply }) => cache.put(name, reply)));
    await cache.put(INSTALLED, new Response(String(Date.now())));
  })());
});

// Which build each page was given, kept where every build's worker can read it: a page loaded by
// the old worker goes on getting the old build's files when the new worker takes over meanwhile
// (a reload can hand the new page to it between the page and its scripts).
const PAGES = 'skyward-guard-pages';
const pageKey = (id) => `pages/${encodeURIComponent(id)}`;
// A page being loaded is not yet among the open ones: its record is kept for this long anyway.
const LOADING_MS = 60000;
async function rememberPage(id, build) {
  if (id) await (await caches.open(PAGES)).put(pageKey(id), new Response(`${build} ${Date.now()}`));
}
async function buildOf(id) {
  if (!id) return BUILD;
  const kept = await (await caches.open(PAGES)).match(pageKey(id));
  return kept ? (await kept.text()).split(' ')[0] : BUILD;
}

async function installedAt(name) {
  const kept = await (await caches.open(name)).match(INSTALLED);
  return kept ? Number(await kept.text()) : 0;
}

// The caches of builds older than this one that no open page uses go, and so do the records of
// closed pages. (A newer build, fetched and waiting or still being fetched, is never this
// worker's to remove.)
async function forgetOldBuilds() {
  const open = new Set((await self.clients.matchAll({ includeUncontrolled: true })).map((c) => c.id));
  const pages = await caches.open(PAGES);
  const used = new Set([BUILD]);
  for (const request of await pages.keys()) {
    const id = decodeURIComponent(new URL(request.url).pathname.split('/pages/')[1] || '');
    const kept = await pages.match(request);
    if (!kept) continue;
    const [build, since] = (await kept.text()).split(' ');
    if (open.has(id) || Date.now() - Number(since) < LOADING_MS) used.add(build);
    else await pages.delete(request);
  }
  const mine = await installedAt(CACHE);
  for (const name of await caches.keys()) {
    if (!name.startsWith('skyward-guard-') || name === PAGES ||
        used.has(name.slice('skyward-guard-'.length))) continue;
    // A cache not yet complete is a newer build being fetched (its worker installing): kept.
    const since = await installedAt(name);
    if (since > 0 && since < mine) await caches.delete(name);
  }
}

// The newest build waiting beside this one, whole in its cache (its worker wrote the mark last),
// or null. Only a newer build than this worker's is another's to serve.
async function waitingBuild() {
  if (!self.registration.waiting) return null;
  const mine = await installedAt(CACHE);
  let newest = null;
  let newestAt = mine;
  for (const name of await caches.keys()) {
    if (!name.startsWith('skyward-guard-') || name === PAGES || name === CACHE) continue;
    const at = await installedAt(name);
    if (at > newestAt) { newest = name.slice('skyward-guard-'.length); newestAt = at; }
  }
  return newest;
}

// The pages already open keep the builds they were given (see buildOf). The old builds' caches
// go once no open page uses them: looked at here and as each page settles ('which-build'), never
// on a page's requests, which the hand-over to a new worker would wait for.
self.addEventListener('activate', (event) => event.waitUntil(forgetOldBuilds()));

// 'take-new-build': the player's word (Restart) in a page, or a page starting on the waiting build.
// 'which-build': what the page was given, and what the worker in charge serves (a page of an
// older build says a new version is ready).
self.addEventListener('message', (event) => {
  if (event.data === 'take-new-build') event.waitUntil(self.skipWaiting());
  if (event.data === 'which-build' && event.ports[0]) {
    event.waitUntil(buildOf(event.source && event.source.id).then((build) => {
      event.ports[0].postMessage({ page: build, current: BUILD });
    }).then(forgetOldBuilds));
  }
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  const page = request.mode === 'navigate';
  if (name === '' && page) name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    // A page starting gets the newest whole build: one waiting is taken now (no game is under
    // way in a page that starts), and this page is served from its cache throughout. A page's
    // own files come from the build it was given.
    let build = BUILD;
    if (page) {
      const waiting = await waitingBuild();
      if (waiting) {
        build = waiting;
        self.registration.waiting.postMessage('take-new-build');
      }
      await rememberPage(event.resultingClientId, build);
    } else {
      build = await buildOf(event.clientId);
    }
    const cacheName = `skyward-guard-${build}`;
    if (await caches.has(cacheName)) {
      const kept = await (await caches.open(cacheName)).match(name);
      if (kept) return kept;
    }
    // Not kept: the network's, unless that would be another build's file in an older page.
    if (build !== BUILD) return Response.error();
    return fetch(request);
  })());
});
