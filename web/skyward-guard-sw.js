// The page's service worker: keeps every file of one build of the site in a cache of its own and
// serves the page from it, offline too. A new build (a new list or hash below) is fetched whole,
// checked against its hash, and only then replaces the old one, on the next load: a page never
// gets files of two builds.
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

// Every file, straight from the server (not the browser's HTTP cache), and the build's hash
// worked out again from what came: a server caught halfway through an update fails it here.
async function fetchBuild() {
  const replies = await Promise.all(FILES.map(async (name) => {
    const reply = await fetch(new Request(name, { cache: 'reload' }));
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
async function rememberPage(id) {
  if (id) await (await caches.open(PAGES)).put(pageKey(id), new Response(`${BUILD} ${Date.now()}`));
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

self.addEventListener('activate', (event) => event.waitUntil(forgetOldBuilds()));

// A page that finds this build waiting asks for it as it starts, then loads again. A page that
// was given an older build than this one (this worker took over as it loaded) is
// told so, and loads again.
self.addEventListener('message', (event) => {
  if (event.data === 'take-new-build') event.waitUntil(self.skipWaiting());
  if (event.data === 'which-build' && event.ports[0]) {
    event.waitUntil(buildOf(event.source && event.source.id).then((build) => {
      event.ports[0].postMessage({ page: build, current: BUILD });
    }));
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
    // A new page gets this build; a page's own files come from the build it was given.
    let build = BUILD;
    if (page) await rememberPage(event.resultingClientId);
    else build = await buildOf(event.clientId);
    const cacheName = `skyward-guard-${build}`;
    if (await caches.has(cacheName)) {
      const kept = await (await caches.open(cacheName)).match(name);
      if (kept) return kept;
    }
    // Not kept: the network's, unless that would be another build's file in an older page.
    if (build !== BUILD) return Response.error();
    return fetch(request);
  })());
  if (!page) event.waitUntil(forgetOldBuilds());
});
