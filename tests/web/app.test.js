// The page as an app, in headless Chromium: offline play after one visit, a new build taken whole
// (and a half-copied one refused), installable with the icons drawn from the game's own; start-up
// failures said on the page; recordings refused with their reason and line, a replay's banner and
// its take-over, and a 10 MB recording. Every page runs under the site's Content-Security-Policy.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { inflateSync } from 'node:zlib';
import {
  graphicsColours, launchChromium, openGame, pause, repoRoot, runNative, siteAndBrowser, siteDir,
  startSite, waitForText,
} from './harness.js';

const folders = [];
function newFolder(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  folders.push(dir);
  return dir;
}
// A copy of the built site that a test may change and serve on its own.
function copySite() {
  const dir = newFolder('sg-site-');
  cpSync(siteDir, dir, { recursive: true });
  return dir;
}
// The files the site's service worker keeps, as the build listed them.
function workerFiles(dir) {
  const text = readFileSync(join(dir, 'skyward-guard-sw.js'), 'utf8');
  return JSON.parse(/const FILES = (\[[^\]]*\]);/.exec(text)[1]);
}
// The service worker written again for what the folder now holds, as the build writes it.
function rewriteWorker(dir) {
  const run = spawnSync('node', [join(repoRoot, 'tools/site-precache.mjs'),
    join(repoRoot, 'web/skyward-guard-sw.js'), dir, ...workerFiles(dir)], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return /build (\w+)/.exec(run.stdout)[1];
}

// Screenshots of the messages, kept where SG_SHOTS says (to look at), else not at all.
async function keepShot(page, name) {
  if (process.env.SG_SHOTS) await page.screenshot({ path: join(process.env.SG_SHOTS, `${name}.png`) });
}

// Waits until the site's service worker is in charge of its scope (activated).
async function workerActive(page) {
  await page.evaluate(async () => {
    const registration = await navigator.serviceWorker.ready;
    const worker = registration.active;
    if (worker.state === 'activated') return;
    await new Promise((ok) => worker.addEventListener('statechange', () => {
      if (worker.state === 'activated') ok();
    }));
  });
}

// Asks the browser to look for a new service worker; resolves to where the new one ended:
// 'installed' (waiting, fetched whole), 'redundant' (refused) or 'none' (nothing new).
async function lookForUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    const outcome = new Promise((ok) => {
      const watch = (worker) => {
        if (!worker) return;
        const look = () => { if (worker.state === 'installed' || worker.state === 'redundant') ok(worker.state); };
        worker.addEventListener('statechange', look);
        look();
      };
      watch(registration.installing);
      registration.addEventListener('updatefound', () => watch(registration.installing));
    });
    await registration.update().catch(() => {});
    if (registration.waiting) return 'installed';
    return Promise.race([outcome, new Promise((ok) => setTimeout(() => ok('none'), 15000))]);
  });
}

// Plays from the prompt into a battle by the page's keys, as a player would at handicap 0.
async function playIntoBattle(page) {
  const key = (name) => page.evaluate((k) => window.sgTest.key(k), name);
  await waitForText(page, '5=JUNIOR', 15000);
  await key('0');
  await key('enter');
  await waitForText(page, 'WHAT SIZE');
  await pause(100);
  await key('9');
  await waitForText(page, 'PRESS ANY KEY');
  await pause(100);
  await key('space');
  await waitForText(page, 'NUV');
}

const shared = siteAndBrowser();
after(() => {
  for (const dir of folders.splice(0)) rmSync(dir, { recursive: true, force: true });
});

test('offline: after one visit the page reloads with its server stopped and plays a battle',
  { timeout: 90000 }, async () => {
    const own = await startSite(copySite());
    const { browser, close } = await launchChromium();
    try {
      const { page, errors } = await openGame(browser, own.url);
      await workerActive(page);
      await own.stop();
      await assert.rejects(fetch(own.url), 'the server should be gone');
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true, { timeout: 20000 });
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null),
        'the reloaded page should be served by the service worker');
      await playIntoBattle(page);
      // Sound comes from the site's own worklet file, from the cache too.
      await page.keyboard.press('ArrowUp');
      await page.waitForFunction(() => window.sgTest.audio().path !== 'none', { timeout: 5000 });
      assert.equal(await page.evaluate(() => window.sgTest.audio().path), 'worklet');
      assert.deepEqual(errors.filter((e) => !/Failed to fetch|ERR_CONNECTION_REFUSED|skyward-guard-sw\.js/.test(e)), [],
        'no errors in the page but the service worker\'s own failed look for an update');
    } finally {
      await close();
      await own.stop();
    }
  });

// Build A and build B of the site: B differs in its page, its first script, its modules' first,
// the module's script and its wasm (a custom section appended, which the program ignores); each
// text file says its build.
function twoBuilds() {
  const mark = (dir, build) => {
    writeFileSync(join(dir, 'skyward-guard-page.js'),
      `${readFileSync(join(siteDir, 'skyward-guard-page.js'), 'utf8')}\nwindow.sgBuild = '${build}';\n`);
    writeFileSync(join(dir, 'skyward-guard.js'),
      `${readFileSync(join(siteDir, 'skyward-guard.js'), 'utf8')}\n;window.sgModuleBuild = '${build}';\n`);
    writeFileSync(join(dir, 'index.html'),
      `${readFileSync(join(siteDir, 'index.html'), 'utf8')}<!-- build ${build} -->\n`);
    writeFileSync(join(dir, 'page/main.js'),
      `${readFileSync(join(siteDir, 'page/main.js'), 'utf8')}\nwindow.sgModulesBuild = '${build}';\n`);
  };
  const a = copySite();
  mark(a, 'A');
  const buildA = rewriteWorker(a);
  const b = copySite();
  mark(b, 'B');
  const section = Buffer.from([0, 9, 4, ...Buffer.from('sgbd'), 1, 2, 3, 4]);
  writeFileSync(join(b, 'skyward-guard.wasm'), Buffer.concat([readFileSync(join(a, 'skyward-guard.wasm')), section]));
  const buildB = rewriteWorker(b);
  assert.notEqual(buildA, buildB);
  const sizeA = readFileSync(join(a, 'skyward-guard.wasm')).length;
  return { a, b, buildA, buildB, sizeA, sizeB: sizeA + section.length };
}

// Which build each of a page's files came from: its document, its script, the module's script
// and the wasm it is served (asked again, as the page's own request); the caches; whether the
// first picture is drawn.
const seen = (page) => page.evaluate(async () => {
  const text = new XMLSerializer().serializeToString(document);
  return {
    build: window.sgBuild,
    module: window.sgModuleBuild,
    modules: window.sgModulesBuild,
    marked: text.includes('build B') ? 'B' : text.includes('build A') ? 'A' : '?',
    wasm: (await (await fetch('skyward-guard.wasm')).arrayBuffer()).byteLength,
    caches: (await caches.keys()).filter((name) => name !== 'skyward-guard-pages').sort(),
    ready: window.sgTest.ready,
  };
});
// The page is build `build` (A or B), every file of it.
function assertWhole(now, build, builds, what) {
  const size = build === 'A' ? builds.sizeA : builds.sizeB;
  assert.deepEqual({ build: now.build, module: now.module, modules: now.modules,
    marked: now.marked, wasm: now.wasm }, { build, module: build, modules: build, marked: build,
    wasm: size }, `${what} should be build ${build}, whole`);
}

test('update: a new build is taken whole at a later start, a half-copied one never',
  { timeout: 120000 }, async () => {
    const builds = twoBuilds();
    const { a, b, buildA, buildB } = builds;
    const served = newFolder('sg-served-');
    cpSync(a, served, { recursive: true });
    const own = await startSite(served);
    const { browser, close } = await launchChromium();
    try {
      const { page, errors } = await openGame(browser, own.url);
      await workerActive(page);
      assert.equal((await seen(page)).build, 'A');

      // Half copied: B's service worker and page script, A's wasm. The new worker finds the
      // files are not the build it names and is refused; the page stays A, whole.
      cpSync(join(b, 'skyward-guard-sw.js'), join(served, 'skyward-guard-sw.js'));
      cpSync(join(b, 'skyward-guard-page.js'), join(served, 'skyward-guard-page.js'));
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.sgTest.ready === true, { timeout: 20000 });
      assert.equal(await lookForUpdate(page), 'redundant', 'a half-copied build should be refused');
      const refused = await seen(page);
      assertWhole(refused, 'A', builds, 'the page beside a refused build');
      assert.deepEqual(refused.caches, [`skyward-guard-${buildA}`]);

      // Whole: B is fetched in the background and waits; this page is still A, whole, and says
      // a new version is ready.
      cpSync(b, served, { recursive: true });
      assert.equal(await lookForUpdate(page), 'installed', 'the whole new build should wait');
      const waiting = await seen(page);
      assertWhole(waiting, 'A', builds, 'the page while B waits');
      assert.ok(waiting.caches.includes(`skyward-guard-${buildB}`), 'B is kept whole');
      await page.waitForSelector('#update:not([hidden])', { timeout: 10000 });

      // The next start takes B at once (no old page first), all of it, and plays.
      await page.reload({ waitUntil: 'load' });
      await page.waitForFunction(() => window.sgTest.ready === true, { timeout: 20000 });
      const now = await seen(page);
      assertWhole(now, 'B', builds, 'the page started after B was fetched');
      assert.equal(await page.$eval('#update', (e) => e.hidden), true, 'nothing new to offer');
      await waitForText(page, '5=JUNIOR', 15000);
      assert.deepEqual(errors, [], 'no errors in the page');
    } finally {
      await close();
      await own.stop();
    }
  });

// Presses the page's Restart (after this call returns: the page then loads again, which a
// synthetic click's round trip would wait on forever).
const pressRestart = (page) => page.evaluate(() => {
  setTimeout(() => document.getElementById('btn-update').click(), 0);
});

// Two tabs on A when B arrives: both say so and neither reloads; on the word in one (its Restart)
// the new worker takes over while the other plays on in a battle, a tab opened meanwhile is one
// build whole, and the tab that asked is B. Run on two cores, several times, to see the hand-over.
test('update: a waiting build is offered in every tab, taken on the player\'s word, and no tab ' +
  'runs two builds', { timeout: 180000 }, async (t) => {
  const builds = twoBuilds();
  const served = newFolder('sg-served-');
  cpSync(builds.a, served, { recursive: true });
  const own = await startSite(served);
  const { browser, close } = await launchChromium();
  const worker = (page) => page.evaluate(() => new Promise((ok) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = (e) => ok(e.data.current);
    navigator.serviceWorker.controller.postMessage('which-build', [channel.port2]);
  }));
  try {
    const first = await openGame(browser, own.url);
    await workerActive(first.page);
    const second = await openGame(browser, own.url);
    const tabs = [first.page, second.page];
    // Marks on the documents: a tab that reloads loses its mark.
    for (const page of tabs) await page.evaluate(() => { window.sgSameDocument = true; });
    for (const page of tabs) assertWhole(await seen(page), 'A', builds, 'a tab before B');

    cpSync(builds.b, served, { recursive: true });
    assert.equal(await lookForUpdate(first.page), 'installed', 'B should wait, fetched whole');
    for (const page of tabs) {
      await page.waitForSelector('#update:not([hidden])', { timeout: 15000 });
      assert.match(await page.$eval('#update', (e) => e.innerText), /A new version is ready/);
      assert.equal(await page.$eval('#btn-update', (e) => e.textContent), 'Restart');
    }
    await playIntoBattle(second.page);

    // When the waiting worker is in charge, as the other tab sees it.
    await second.page.evaluate(async () => {
      const waiting = (await navigator.serviceWorker.getRegistration()).waiting;
      waiting.addEventListener('statechange', () => {
        if (waiting.state === 'activated') window.sgSwitchedAt = Date.now();
      });
    });
    // The word in the first tab; a third tab opened as the switch happens.
    const wordAt = Date.now();
    await pressRestart(first.page);
    const third = await browser.newPage();
    const thirdErrors = [];
    third.on('pageerror', (e) => thirdErrors.push(String(e)));
    await third.goto(own.url, { waitUntil: 'load' });
    // (The first tab reloads as B once the new worker is in charge.)
    await first.page.waitForFunction(() => window.sgBuild === 'B' && window.sgTest &&
      window.sgTest.ready === true, { timeout: 60000, polling: 20 }).catch(async (error) => {
      const states = await second.page.evaluate(async () => {
        const r = await navigator.serviceWorker.getRegistration();
        return [r.active && r.active.state, r.waiting && r.waiting.state,
          r.installing && r.installing.state];
      });
      const where = await first.page.evaluate(() => [window.sgBuild, document.readyState,
        window.sgTest && window.sgTest.ready]).catch((e) => String(e));
      throw new Error(`the tab that asked never started B (workers active, waiting, ` +
        `installing: ${states}; the tab: ${where}): ${error.message}`);
    });
    const startedMs = Date.now() - wordAt;
    await second.page.waitForFunction(() => window.sgSwitchedAt !== undefined, { timeout: 20000 });
    const switchedMs = (await second.page.evaluate(() => window.sgSwitchedAt)) - wordAt;
    t.diagnostic(`B's worker in charge ${switchedMs} ms after the word; the tab that asked ` +
      `showed B ${startedMs} ms after it`);
    assertWhole(await seen(first.page), 'B', builds, 'the tab that asked');
    assert.equal(await worker(first.page), builds.buildB, 'B\'s worker in charge');

    await third.waitForFunction(() => window.sgTest && window.sgTest.ready === true, { timeout: 20000 });
    const opened = await seen(third);
    assertWhole(opened, opened.build, builds, 'the tab opened during the switch');
    assert.deepEqual(thirdErrors, []);

    // The other tab was not reloaded in its battle; it is A, whole, and still offers B.
    const other = await seen(second.page);
    assertWhole(other, 'A', builds, 'the tab in a battle');
    assert.equal(await second.page.evaluate(() => window.sgSameDocument), true,
      'the tab in a battle was not reloaded');
    assert.ok(other.caches.includes(`skyward-guard-${builds.buildA}`), 'A kept for the tab using it');
    assert.equal(await second.page.$eval('#update', (e) => e.hidden), false);
    // Its own sound worklet, asked for only now, is A's file too: the page plays on.
    await second.page.bringToFront();
    await second.page.keyboard.press('ArrowUp');
    await second.page.waitForFunction(() => window.sgTest.audio().path !== 'none', { timeout: 10000 });
    assert.equal(await second.page.evaluate(() => window.sgTest.audio().path), 'worklet');

    // Its own word: it starts again as B.
    await pressRestart(second.page);
    await second.page.waitForFunction(() => window.sgBuild === 'B' && window.sgTest &&
      window.sgTest.ready === true, { timeout: 20000, polling: 20 });
    assertWhole(await seen(second.page), 'B', builds, 'the other tab after its Restart');
    assert.deepEqual([...first.errors, ...second.errors], [], 'no errors in the pages');
  } finally {
    await close();
    await own.stop();
  }
});

// The pixel at (x, y) of a PNG as this build writes it (8-bit RGBA, filter 0 on every row).
function pngPixel(path, x, y) {
  const data = readFileSync(path);
  const width = data.readUInt32BE(16);
  const height = data.readUInt32BE(20);
  const chunks = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    if (data.toString('latin1', at + 4, at + 8) === 'IDAT') chunks.push(data.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const rows = inflateSync(Buffer.concat(chunks));
  const stride = width * 4 + 1;
  assert.equal(rows[y * stride], 0, 'unfiltered rows');
  const at = y * stride + 1 + x * 4;
  return { width, height, rgba: [...rows.subarray(at, at + 4)] };
}

test('install: no installability errors; the manifest and its icons; the Install button',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
    await workerActive(page);
    const session = await page.createCDPSession();
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, [], 'the page should be installable');
    const manifest = JSON.parse(readFileSync(join(siteDir, 'manifest.webmanifest'), 'utf8'));
    assert.deepEqual([manifest.name, manifest.start_url, manifest.scope, manifest.display,
      manifest.theme_color, manifest.background_color],
    ['Skyward Guard', './', './', 'standalone', '#000000', '#000000']);
    assert.deepEqual([manifest.id, manifest.orientation, typeof manifest.description],
      ['./', 'any', 'string']);
    const { errors: manifestErrors } = await session.send('Page.getAppManifest');
    assert.deepEqual(manifestErrors, [], 'the browser reads the manifest without a complaint');
    // The screenshots are the game's own picture (only the colours of its graphics palette, its
    // skyline's brown among them), as large as the manifest says, one wide and one narrow.
    const palette = graphicsColours(0).map(([r, g, b]) => (r << 16) | (g << 8) | b);
    const shots = await page.evaluate((list) => Promise.all(list.map(async (shot) => {
      const image = await createImageBitmap(await (await fetch(shot.src)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height).getContext('2d');
      canvas.drawImage(image, 0, 0);
      const data = canvas.getImageData(0, 0, image.width, image.height).data;
      const colours = new Set();
      for (let i = 0; i < data.length; i += 4) colours.add((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]);
      return { form: shot.form_factor, sizes: shot.sizes, size: `${image.width}x${image.height}`,
        wide: image.width > image.height, colours: [...colours] };
    })), manifest.screenshots);
    assert.deepEqual(shots.map((s) => [s.form, s.wide]), [['wide', true], ['narrow', false]]);
    for (const shot of shots) {
      assert.equal(shot.size, shot.sizes, `the ${shot.form} screenshot's size`);
      assert.ok(shot.colours.every((c) => palette.includes(c)) && shot.colours.includes(0xaa5500) &&
        shot.colours.length >= 2, `the ${shot.form} screenshot should be the game's picture: ` +
        `colours ${shot.colours.map((c) => c.toString(16))}`);
    }
    // The icons are the game's drawing: its burst's yellow heart and its skyline's brown, at the
    // SVG's places scaled; outside the rounded tile the plain icons are clear, the maskable one
    // is the game's black to its edges, its drawing inside the safe circle.
    const yellow = [0xff, 0xff, 0x55, 255];
    const brown = [0xaa, 0x55, 0x00, 255];
    for (const [name, size] of [['icon-192.png', 192], ['icon-512.png', 512]]) {
      const at = (x, y) => pngPixel(join(siteDir, name), Math.floor((x * size) / 64), Math.floor((y * size) / 64));
      assert.equal(at(0, 0).width, size);
      assert.equal(at(0, 0).height, size);
      assert.deepEqual(at(27, 28).rgba, yellow, `${name}: the burst's heart`);
      assert.deepEqual(at(32, 60).rgba, brown, `${name}: the skyline`);
      assert.equal(at(0, 0).rgba[3], 0, `${name}: clear outside the rounded tile`);
      assert.deepEqual(at(32, 5).rgba, [0, 0, 0, 255], `${name}: the black sky`);
    }
    const maskable = (x, y) => pngPixel(join(siteDir, 'icon-maskable-512.png'), x, y).rgba;
    assert.deepEqual(maskable(0, 0), [0, 0, 0, 255]);
    assert.deepEqual(maskable(511, 511), [0, 0, 0, 255]);
    const scale = (512 * 0.8) / Math.SQRT2 / 64;
    const inner = (v) => Math.floor(256 + (v - 32) * scale);
    assert.deepEqual(maskable(inner(27), inner(28)), yellow, 'maskable: the burst\'s heart');
    assert.deepEqual(maskable(inner(32), inner(62)), brown, 'maskable: the skyline');

    // Chromium offers installation here: the button shows; once installed it goes.
    await page.waitForSelector('#btn-install:not([hidden])', { timeout: 10000 });
    await page.evaluate(() => window.dispatchEvent(new Event('appinstalled')));
    assert.equal(await page.$eval('#btn-install', (b) => b.hidden), true);
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
  });

test('start-up failures are said where the picture would be, with what to do', { timeout: 120000 },
  async () => {
    // `file` names the site's file whose request the case answers (the program's wasm if none).
    const cases = [
      { kind: 'file', url: `file://${siteDir}/index.html`, says: ['file on disk', 'make serve-web'] },
      { kind: 'no-wasm', prepare: (page) => page.evaluateOnNewDocument(() => { delete window.WebAssembly; }),
        says: ['cannot run the game', 'WebAssembly'] },
      { kind: 'fetch', intercept: (request) => request.abort('connectionrefused'),
        says: ['could not be loaded', 'reload', 'Failed to fetch'] },
      { kind: 'fetch', name: 'fetch-404', intercept: (request) => request.respond({ status: 404, body: 'gone' }),
        says: ['could not be loaded', 'HTTP 404'] },
      { kind: 'compile', intercept: (request) => request.respond({ status: 200, contentType: 'application/wasm',
        body: Buffer.from([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0, 0x55, 0x55]) }), says: ['does not start', 'compile'] },
      // The module's script missing, cut short (it stops with a syntax error), or another file
      // under its name (it runs, and starts nothing): the same panel as for the wasm.
      { kind: 'fetch', name: 'script-404', file: 'skyward-guard.js',
        intercept: (request) => request.respond({ status: 404, body: 'gone' }),
        says: ['could not be loaded', 'skyward-guard.js'] },
      { kind: 'script', name: 'script-cut', file: 'skyward-guard.js',
        intercept: (request) => request.respond({ status: 200, contentType: 'text/javascript',
          body: readFileSync(join(siteDir, 'skyward-guard.js'), 'utf8').slice(0, 5000) }),
        says: ['does not start', 'skyward-guard.js', 'SyntaxError'] },
      { kind: 'script', name: 'script-other', file: 'skyward-guard.js',
        intercept: (request) => request.respond({ status: 200, contentType: 'text/javascript',
          body: 'window.someOtherScript = true;\n' }),
        says: ['does not start', 'skyward-guard.js', 'another build'] },
      // One of the page's own modules missing: none of them runs, and the first script says so.
      { kind: 'fetch', name: 'page-module-404', file: 'page/keys.js',
        intercept: (request) => request.respond({ status: 404, body: 'gone' }),
        says: ['could not be loaded', 'page/main.js'] },
    ];
    for (const c of cases) {
      const context = await shared.chromium.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.setViewport({ width: 1024, height: 768 });
        if (c.prepare) await c.prepare(page);
        if (c.intercept) {
          await page.setRequestInterception(true);
          const file = `/${c.file || 'skyward-guard.wasm'}`;
          page.on('request', (request) => (new URL(request.url()).pathname.endsWith(file)
            ? c.intercept(request) : request.continue()));
        }
        await page.goto(c.url || shared.site.url, { waitUntil: 'load' });
        await page.waitForSelector('#failure:not([hidden])', { timeout: 15000 }).catch(() => {
          throw new Error(`${c.name || c.kind}: no message on the page`);
        });
        const shown = await page.evaluate(() => ({
          kind: window.sgTest.failure,
          text: document.getElementById('failure').innerText,
          canvasHidden: document.getElementById('screen').hidden,
          buttonsLive: [...document.querySelectorAll('#toolbar button')].filter((b) => !b.disabled && !b.hidden).length,
          box: document.getElementById('failure').getBoundingClientRect().toJSON(),
          stage: document.getElementById('stage').getBoundingClientRect().toJSON(),
        }));
        assert.equal(shown.kind, c.kind, `${c.name || c.kind}: ${shown.text}`);
        for (const words of c.says) {
          assert.ok(shown.text.toLowerCase().includes(words.toLowerCase()),
            `${c.name || c.kind}: the message should say "${words}"; it says:\n${shown.text}`);
        }
        assert.ok(shown.canvasHidden, 'no black picture under the message');
        assert.equal(shown.buttonsLive, 0, 'no working-looking buttons');
        assert.ok(shown.box.top >= shown.stage.top && shown.box.bottom <= shown.stage.bottom + 1,
          'the message is where the picture would be');
        await keepShot(page, `failure-${c.name || c.kind}`);
      } finally {
        await context.close();
      }
    }
  });

test('without JavaScript the page says so where the picture would be, and shows nothing dead',
  { timeout: 60000 }, async () => {
    for (const [width, height] of [[390, 844], [1280, 800]]) {
      const context = await shared.chromium.browser.createBrowserContext();
      try {
        const page = await context.newPage();
        await page.setJavaScriptEnabled(false);
        await page.setViewport({ width, height });
        await page.goto(shared.site.url, { waitUntil: 'load' });
        const shown = await page.evaluate(() => {
          const message = document.getElementById('no-script');
          const box = message.getBoundingClientRect();
          const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
          return { text: message.innerText, seen: seen(message),
            inView: box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth,
            others: [...document.querySelectorAll('#screen, #notices, button')].filter(seen)
              .map((e) => e.id || e.textContent) };
        });
        assert.deepEqual({ ...shown, text: /needs JavaScript/.test(shown.text) && /reload/.test(shown.text) },
          { text: true, seen: true, inView: true, others: [] }, `${width}x${height}: ${shown.text}`);
        await keepShot(page, `no-javascript-${width}x${height}`);
      } finally {
        await context.close();
      }
    }
  });

// Chooses `path` with the page's replay button.
async function chooseRecording(page, path) {
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#btn-replay')]);
  await chooser.accept([path]);
}

test('replay: a recording the page cannot replay is refused with its reason and line, and the '
  + 'game plays on', { timeout: 60000 }, async () => {
  const dir = newFolder('sg-bad-');
  const cases = [
    { text: 'reads 1\nkey 1\nfly away\n', says: 'line 3: unknown command: fly away' },
    { text: '# a recording\nreads 1\nkey nosuchkey\n', says: 'line 3: unknown key name: key nosuchkey' },
    { text: 'clock 25:00:00.00\n', says: 'line 1: clock needs a time' },
  ];
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
  await waitForText(page, '5=JUNIOR', 15000);
  await page.evaluate(() => window.sgTest.key('3'));  // the game's own state, to see it kept
  await waitForText(page, '? 3');
  for (const [i, c] of cases.entries()) {
    const path = join(dir, `bad-${i}.txt`);
    writeFileSync(path, c.text);
    await chooseRecording(page, path);
    await page.waitForSelector('#replay-error:not([hidden])', { timeout: 10000 });
    const said = await page.$eval('#replay-error', (e) => e.innerText);
    assert.ok(said.includes(`bad-${i}.txt cannot be replayed`) && said.includes(c.says),
      `the message should name the file and say "${c.says}"; it says: ${said}`);
    if (i === 0) await keepShot(page, 'replay-refused');
    await page.click('#btn-replay-error');
    assert.equal(await page.$eval('#replay-error', (e) => e.hidden), true);
    assert.equal(await page.evaluate(() => window.sgTest.replaying), false);
  }
  await waitForText(page, '? 3');  // the same game, not started again
  assert.deepEqual(errors, [], 'no errors in the page');
  await page.close();
});

test('replay: the page says a replay runs, the keys take over where it ends, and a new game '
  + 'can be started from it', { timeout: 60000 }, async () => {
  // The native program's recording of the way to the controls screen, without its "quit".
  const dir = runNative(['until 5=JUNIOR 10000', 'type 3', 'key enter', 'until WHAT SIZE 5000',
    'wait 100', 'key 4', 'until PRESS ANY KEY 5000', 'wait 100', ''].join('\n'), '12:00:00.00',
  { args: ['--record', 'recording.txt'] });
  const recording = join(dir, 'recording.txt');
  writeFileSync(recording, readFileSync(recording, 'utf8').replace(/^quit\n/m, ''));
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
  await chooseRecording(page, recording);
  await page.waitForFunction(() => window.sgTest.replaying === true, { timeout: 10000 });
  const banner = await page.$eval('#replay-banner', (e) => ({ hidden: e.hidden, text: e.innerText }));
  assert.equal(banner.hidden, false);
  assert.match(banner.text, /Replaying a recording.*take over.*Take over now.*New game/s);
  await keepShot(page, 'replay-banner');
  await waitForText(page, 'PRESS ANY KEY', 20000);
  // Run out where the game waits for a key: the banner goes, the keys play.
  await page.waitForFunction(() => window.sgTest.replaying === false, { timeout: 3000 });
  assert.equal(await page.$eval('#replay-banner', (e) => e.hidden), true);
  // Again, taken over at once: the recording types nothing more, the live keys answer.
  await chooseRecording(page, recording);
  await page.waitForFunction(() => window.sgTest.replaying === true, { timeout: 10000 });
  await page.click('#btn-take-over');
  assert.equal(await page.evaluate(() => window.sgTest.replaying), false);
  assert.equal(await page.$eval('#replay-banner', (e) => e.hidden), true);
  await waitForText(page, '5=JUNIOR', 15000);
  await pause(300);
  await page.evaluate(() => window.sgTest.key('5'));
  await waitForText(page, '? 5');
  // Again, and this time a new game from the banner: the program starts afresh, no replay.
  await chooseRecording(page, recording);
  await page.waitForFunction(() => window.sgTest.replaying === true, { timeout: 10000 });
  await page.click('#btn-new-game');
  await page.waitForFunction(() => window.sgTest.ready && !window.sgTest.replaying, { timeout: 10000 });
  await waitForText(page, '5=JUNIOR', 15000);
  await page.evaluate(() => window.sgTest.key('7'));
  await waitForText(page, '? 7');
  assert.deepEqual(errors, [], 'no errors in the page');
  await page.close();
  rmSync(dir, { recursive: true, force: true });
});

test('replay: a 10 MB recording replays, and its last line is read too', { timeout: 180000 },
  async () => {
    // A player who types 1 and rubs it out at the handicap prompt for a long while, recorded by
    // the native program: over 10 MB of keys before the game goes on.
    const pairs = 340000;
    const script = ['until 5=JUNIOR 10000'];
    for (let i = 0; i < pairs; ++i) script.push('key 1', 'key backspace', 'wait 1');
    script.push('type 0', 'key enter', 'until WHAT SIZE 5000', '');
    const dir = runNative(script.join('\n'), '12:00:00.00', { args: ['--record', 'big.txt'] });
    const big = join(dir, 'big.txt');
    const text = readFileSync(big, 'utf8');
    assert.ok(text.length > 10e6, `the recording should be over 10 MB; it is ${text.length} bytes`);
    const lines = text.split('\n').length - 1;
    const broken = join(dir, 'big-broken.txt');
    writeFileSync(broken, `${text}fly away\n`);

    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
    // Refused for its very last line: the whole of it reached the program.
    await chooseRecording(page, broken);
    await page.waitForSelector('#replay-error:not([hidden])', { timeout: 30000 });
    const said = await page.$eval('#replay-error', (e) => e.innerText);
    assert.ok(said.includes(`line ${lines + 1}: unknown command: fly away`), said);
    await page.click('#btn-replay-error');
    // Whole, it plays to its end: every key typed and rubbed out, then 0 and Enter answer the
    // prompt and the next question comes; the keys take over there.
    const started = Date.now();
    await chooseRecording(page, big);
    await waitForText(page, 'WHAT SIZE', 120000);
    console.log(`# a ${(text.length / 1e6).toFixed(1)} MB recording replayed to its end in ${Date.now() - started} ms`);
    await page.waitForFunction(() => window.sgTest.replaying === false, { timeout: 5000 });
    await page.evaluate(() => window.sgTest.key('9'));
    await waitForText(page, 'PRESS ANY KEY', 10000);
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
    rmSync(dir, { recursive: true, force: true });
  });
