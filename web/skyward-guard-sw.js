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
  })());
});

// The old builds' caches go once this one is in charge.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('skyward-guard-') && name !== CACHE) await caches.delete(name);
    }
  })());
});

// A page that finds this build waiting asks for it as it starts, then loads again.
self.addEventListener('message', (event) => {
  if (event.data === 'take-new-build') self.skipWaiting();
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  let name = url.pathname.slice(scope.pathname.length);
  if (name === '' || (request.mode === 'navigate' && name === 'index.html')) name = 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const kept = await cache.match(name);
    return kept || fetch(request);
  })());
});
