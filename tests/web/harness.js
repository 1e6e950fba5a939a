// What the browser tests share: the site on a local server, a fresh headless Chromium, the page's
// test hooks, and the canvas read back as the adapter's colour numbers.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import puppeteer from 'puppeteer-core';

export const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const siteDir = process.env.SG_SITE_DIR || join(repoRoot, 'build-web/site');
const chromiumPath = process.env.SG_CHROMIUM || '/usr/bin/chromium';
const nativePath = process.env.SG_NATIVE || join(repoRoot, 'build/app/skyward-guard');

// The adapter's sixteen colours and the three pixel colours of each graphics palette (the bright
// set is not used by the game), as the native renderer has them.
const kAdapterColours = [
  [0x00, 0x00, 0x00], [0x00, 0x00, 0xaa], [0x00, 0xaa, 0x00], [0x00, 0xaa, 0xaa],
  [0xaa, 0x00, 0x00], [0xaa, 0x00, 0xaa], [0xaa, 0x55, 0x00], [0xaa, 0xaa, 0xaa],
  [0x55, 0x55, 0x55], [0x55, 0x55, 0xff], [0x55, 0xff, 0x55], [0x55, 0xff, 0xff],
  [0xff, 0x55, 0x55], [0xff, 0x55, 0xff], [0xff, 0xff, 0x55], [0xff, 0xff, 0xff],
];
const kPalettes = [[2, 4, 6], [3, 5, 7]];

// RGB of pixel values 0..3 on a black background in graphics palette 0 or 1.
export function graphicsColours(palette) {
  return [kAdapterColours[0], ...kPalettes[palette].map((c) => kAdapterColours[c])];
}

// Every temporary folder made here, for removeTemporaries() to remove at the end, whatever failed.
const temporaries = [];
function temporaryFolder(prefix) {
  const dir = mkdtempSync(join(tmpdir(), prefix));
  temporaries.push(dir);
  return dir;
}
export function removeTemporaries() {
  for (const dir of temporaries.splice(0)) rmSync(dir, { recursive: true, force: true });
}

// A free TCP port on the loopback interface (asked of the system, then released for the server).
function freePort() {
  return new Promise((ok, fail) => {
    const probe = createServer();
    probe.once('error', fail);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => ok(port));
    });
  });
}

// Python's file server on 127.0.0.1 over the site folder. stop() ends that process by its id.
export async function startSite(dir = siteDir) {
  if (!existsSync(join(dir, 'index.html'))) {
    throw new Error(`no site at ${dir}: build it first with "make web"`);
  }
  const port = await freePort();
  const server = spawn('python3', ['-m', 'http.server', String(port), '--bind', '127.0.0.1',
    '--directory', dir], { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  server.stderr.on('data', (d) => { log += d; });
  const exited = new Promise((ok) => server.once('exit', ok));
  const stop = async () => {
    if (server.exitCode === null && server.signalCode === null) {
      process.kill(server.pid, 'SIGTERM');
      await exited;
    }
  };
  const url = `http://127.0.0.1:${port}/`;
  // Until it answers: Python may take seconds to start on a busy machine. The limit only bounds
  // a server that never comes up.
  const giveUp = Date.now() + 60000;
  for (;;) {
    try {
      const reply = await fetch(url);
      if (reply.ok) break;
    } catch {
      // Not listening yet.
    }
    if (server.exitCode !== null || Date.now() > giveUp) {
      await stop();
      throw new Error(`the file server did not answer at ${url}: ${log}`);
    }
    await new Promise((ok) => setTimeout(ok, 50));
  }
  return { url, pid: server.pid, stop };
}

// Debian's Chromium, headless, in a profile of its own that close() removes; with `cpus` (a
// taskset list such as "3"), every one of its processes runs on those cores only.
export async function launchChromium({ cpus = null } = {}) {
  const profile = temporaryFolder('sg-chromium-');
  const args = ['--headless=new', '--disable-gpu', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run',
    '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let executablePath = chromiumPath;
  if (cpus !== null) {
    // Started through taskset: the browser's children inherit its cores.
    executablePath = join(profile, 'chromium-pinned');
    writeFileSync(executablePath, `#!/bin/sh\nexec taskset -c ${cpus} ${chromiumPath} "$@"\n`,
      { mode: 0o755 });
  }
  const browser = await puppeteer.launch({ executablePath, headless: true, args,
    userDataDir: profile });
  const close = async () => {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// A new tab on the game, its errors collected, once the first frame is drawn; its time of day
// held at `timeOfDay` ([hours, minutes, seconds]) if given.
export async function openGame(browser, url, { touch = false, timeOfDay = null } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  if (touch) {
    await page.emulate({
      userAgent: await browser.userAgent(),
      viewport: { width: 412, height: 915, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    });
  } else {
    await page.setViewport({ width: 1024, height: 768 });
  }
  if (timeOfDay) await freezeTimeOfDay(page, ...timeOfDay);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true,
    { timeout: 20000 }).catch(() => {
    throw new Error(`the page never drew its first frame; page errors: ${errors.join(' | ')}`);
  });
  return { page, errors };
}

// The 25 text rows of the game's screen.
export async function screenRows(page) {
  return (await page.evaluate(() => window.sgTest.screenText())).split('\n');
}

// Waits until the screen shows `text`, saying what was on it if it never did.
export async function waitForText(page, text, timeoutMs = 10000) {
  try {
    await page.waitForFunction((t) => window.sgTest.screenText().includes(t), { timeout: timeoutMs,
      polling: 10 }, text);
  } catch {
    const rows = await screenRows(page).catch(() => ['(no screen)']);
    throw new Error(`expected "${text}" on the screen within ${timeoutMs} ms; it shows:\n` +
      rows.join('\n'));
  }
}

// The pixel values of a binary PGM (P5) of the native program's `dump`.
export function readPgm(path) {
  const data = readFileSync(path);
  const header = /^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(data.toString('latin1', 0, 64));
  if (!header) throw new Error(`${path} is not a binary PGM`);
  const width = Number(header[1]);
  const height = Number(header[2]);
  const start = header[0].length;
  return { width, height, pixels: data.subarray(start, start + width * height) };
}

// Hands the page the pictures that canvasAgainst compares the canvas with, ahead of time: large
// arguments take long to pass, and the game would move on meanwhile.
export async function uploadPictures(page, pictures) {
  await page.evaluate((encoded) => {
    window.sgExpected = encoded.map((text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0)));
  }, pictures.map((p) => Buffer.from(p).toString('base64')));
}

// In the page itself, so that no round trip lets the game move on: watches each animation frame
// for `text` on the screen, then reads the canvas on that frame and up to `frames` more, maps every
// pixel's RGB to its colour number through `colours`, and compares it with each of the pictures
// given to uploadPictures. Returns the closest pair: its count of differing pixels, the first of
// them, the picture's and the frame's index, and up to four RGB values that are no colour of the
// palette at all.
export async function canvasAgainst(page, { text, colours, frames = 12, timeoutMs = 10000 }) {
  const result = await page.evaluate(async (text, colours, frames, timeoutMs) => {
    const expected = window.sgExpected;
    const canvas = document.getElementById('screen');
    const context = canvas.getContext('2d', { willReadFrequently: true });
    const keyOf = (r, g, b) => (r << 16) | (g << 8) | b;
    const number = new Map(colours.map((c, i) => [keyOf(c[0], c[1], c[2]), i]));
    const nextFrame = () => new Promise((ok) => requestAnimationFrame(ok));
    const giveUp = performance.now() + timeoutMs;
    while (!window.sgTest.screenText().includes(text)) {
      if (performance.now() > giveUp) return { missing: window.sgTest.screenText() };
      await nextFrame();
    }
    let best = null;
    for (let f = 0; f <= frames; ++f) {
      if (f > 0) await nextFrame();
      if (canvas.width !== 320 || canvas.height !== 200) {
        return { size: `${canvas.width}x${canvas.height}` };
      }
      const rgba = context.getImageData(0, 0, 320, 200).data;
      const seen = new Int8Array(320 * 200);
      const foreign = new Set();
      for (let i = 0; i < 320 * 200; ++i) {
        const k = keyOf(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
        seen[i] = number.has(k) ? number.get(k) : -1;
        if (seen[i] < 0 && foreign.size < 4) foreign.add(k.toString(16).padStart(6, '0'));
      }
      for (let p = 0; p < expected.length; ++p) {
        let differ = 0;
        let first = null;
        for (let i = 0; i < 320 * 200; ++i) {
          if (seen[i] === expected[p][i]) continue;
          if (differ++ === 0) {
            first = { x: i % 320, y: Math.floor(i / 320), is: seen[i], want: expected[p][i] };
          }
        }
        if (best === null || differ < best.differ) {
          best = { differ, first, picture: p, frame: f, foreign: [...foreign] };
        }
      }
      if (best.differ === 0) break;
    }
    return best;
  }, text, colours, frames, timeoutMs);
  if (result.missing !== undefined) {
    throw new Error(`expected "${text}" on the screen within ${timeoutMs} ms; it shows:\n` +
      result.missing);
  }
  return result;
}

// Runs the native program headless on `script` in a temporary folder (or, with `replay`, plays the
// script as a recording), with more arguments `args`; returns the folder.
export function runNative(script, clock, { replay = false, after = '', args = [] } = {}) {
  if (!existsSync(nativePath)) {
    throw new Error(`no native program at ${nativePath}: build it first ("make build")`);
  }
  const dir = temporaryFolder('sg-native-');
  writeFileSync(join(dir, 'run.script'), script);
  // A recording is data only: the lines that keep the end come from a script of their own.
  if (after) writeFileSync(join(dir, 'after.script'), after);
  const run = spawnSync(nativePath, ['--headless', replay ? '--replay' : '--script', 'run.script',
    ...(after ? ['--script', 'after.script'] : []), '--clock', clock, ...args],
    { cwd: dir, encoding: 'utf8', timeout: 60000 });
  if (run.status !== 0) {
    rmSync(dir, { recursive: true, force: true });
    throw new Error(`the native program ended with ${run.status}: ${run.stderr}`);
  }
  return dir;
}

// Lets the page's downloads land in a new temporary folder; returns the folder.
export async function catchDownloads(page) {
  const dir = temporaryFolder('sg-downloads-');
  const session = await page.createCDPSession();
  await session.send('Page.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  return dir;
}

// Waits for a file whose name ends with `suffix` to be whole in `dir`; returns its path.
export async function downloaded(dir, suffix, timeoutMs = 5000) {
  const giveUp = Date.now() + timeoutMs;
  for (;;) {
    const name = readdirSync(dir).find((n) => n.endsWith(suffix));
    if (name) return join(dir, name);
    if (Date.now() > giveUp) {
      throw new Error(`no download ending "${suffix}" within ${timeoutMs} ms`);
    }
    await pause(50);
  }
}

// Gives the page one standard-mapped gamepad that the test works (Chromium has none to offer
// headless): navigator.getGamepads() returns it, and padPress() presses and releases its buttons.
export async function plugFakeGamepad(page) {
  await page.evaluate(() => {
    const buttons = Array.from({ length: 17 },
      () => ({ pressed: false, touched: false, value: 0 }));
    window.sgPad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
      buttons, axes: [0, 0, 0, 0] };
    Object.defineProperty(navigator, 'getGamepads',
      { value: () => [window.sgPad, null, null, null] });
    window.dispatchEvent(new Event('gamepadconnected'));
  });
}

// Holds a button of the fake gamepad (by its standard index) for two animation frames, then lets
// it go for two more: the page looks at its pads once a frame, however far apart a busy machine
// lets the frames fall, so it sees both the press and the release.
export async function padPress(page, button) {
  const set = (down) => page.evaluate((b, d) => {
    Object.assign(window.sgPad.buttons[b], { pressed: d, value: d ? 1 : 0 });
    window.sgPad.timestamp = performance.now();
    return new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
  }, button, down);
  await set(true);
  await set(false);
}

// Makes the page's clock read `hours:minutes:seconds` for the time of day, whenever it is asked
// (the game seeds its random numbers from the seconds), as --clock does for the native program.
export async function freezeTimeOfDay(page, hours, minutes, seconds) {
  await page.evaluateOnNewDocument((h, m, s) => {
    const RealDate = Date;
    const fixed = new RealDate(2026, 0, 1, h, m, s, 0).getTime();
    window.Date = class extends RealDate {
      constructor(...args) {
        super(...(args.length ? args : [fixed]));
      }

      static now() {
        return fixed;
      }
    };
  }, hours, minutes, seconds);
}

// The canvas's colour numbers through `colours` (-1 for any other RGB), read once.
export async function canvasNumbers(page, colours) {
  const numbers = await page.evaluate((colours) => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d', { willReadFrequently: true })
      .getImageData(0, 0, canvas.width, canvas.height).data;
    const keyOf = (r, g, b) => (r << 16) | (g << 8) | b;
    const number = new Map(colours.map((c, i) => [keyOf(c[0], c[1], c[2]), i]));
    const out = [];
    for (let i = 0; i < rgba.length; i += 4) {
      const k = keyOf(rgba[i], rgba[i + 1], rgba[i + 2]);
      out.push(number.has(k) ? number.get(k) : -1);
    }
    return { width: canvas.width, height: canvas.height, out };
  }, colours);
  return { width: numbers.width, height: numbers.height, pixels: numbers.out };
}

// Where a small image best fits a picture: the top-left corner where most of the image's pixels,
// lit or dark, are the same in the picture. `lit` is the share of the image's lit pixels found
// there (trails crossing the image may change a few of them), the measure of a true find.
export function bestFit(picture, image) {
  let best = { x: -1, y: -1, same: -1, lit: 0 };
  for (let y = 0; y + image.height <= picture.height; ++y) {
    for (let x = 0; x + image.width <= picture.width; ++x) {
      let same = 0;
      for (let dy = 0; dy < image.height; ++dy) {
        const row = (y + dy) * picture.width + x;
        for (let dx = 0; dx < image.width; ++dx) {
          if (picture.pixels[row + dx] === image.pixels[dy * image.width + dx]) ++same;
        }
      }
      if (same > best.same) best = { x, y, same, lit: 0 };
    }
  }
  let lit = 0;
  let found = 0;
  for (let dy = 0; dy < image.height; ++dy) {
    for (let dx = 0; dx < image.width; ++dx) {
      const v = image.pixels[dy * image.width + dx];
      if (v === 0) continue;
      ++lit;
      if (picture.pixels[(best.y + dy) * picture.width + best.x + dx] === v) ++found;
    }
  }
  return { x: best.x, y: best.y, lit: Math.round((100 * found) / lit) / 100 };
}

// A part of a picture, as an image of its own.
export function cutOut(picture, x, y, width, height) {
  const pixels = [];
  for (let dy = 0; dy < height; ++dy) {
    for (let dx = 0; dx < width; ++dx) {
      pixels.push(picture.pixels[(y + dy) * picture.width + x + dx]);
    }
  }
  return { width, height, pixels };
}

// Sleeps in real time: the game's own clock is the browser's.
export const pause = (ms) => new Promise((ok) => setTimeout(ok, ms));

// For a test file: the built site served and a browser started before its tests, both stopped
// (and every temporary folder removed) after them, whatever failed. Its tests read `shared.site`
// and `shared.chromium`.
export function siteAndBrowser() {
  const shared = { site: null, chromium: null };
  before(async () => {
    shared.site = await startSite();
    shared.chromium = await launchChromium();
  });
  after(async () => {
    if (shared.chromium) await shared.chromium.close();
    if (shared.site) await shared.site.stop();
    removeTemporaries();
  });
  return shared;
}

// From the handicap prompt to the battle, by real keys: the handicap, the warhead size, any key
// (each screen waited for; the briefing screens drop keys typed before they are written).
export async function startBattle(page, handicap = '0', warhead = '9') {
  await waitForText(page, '5=JUNIOR');
  await page.keyboard.type(handicap);
  await page.keyboard.press('Enter');
  await waitForText(page, 'WHAT SIZE');
  await pause(100);
  await page.keyboard.press(warhead);
  await waitForText(page, 'PRESS ANY KEY');
  await pause(100);
  await page.keyboard.press('Space');
}
