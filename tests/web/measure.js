// Measures the web build (run by tools/measure-web, not a test): the wasm's size gzipped, the time
// from navigation to the first lit picture (a canvas pixel that is not black) beside a bare canvas
// page's, cold (a first visit) and warm (a second visit, the game's served by its service worker),
// and the CPU that every Chromium process spends on the page idle at the handicap prompt and in a
// battle, beside a static page's and the bare canvas page's. Chromium runs on one core (CORE); each
// figure is given beside its floor, the bare canvas page, as the median of the ratios taken pair
// by pair (the two pages loaded one after the other, so that both meet the same machine).
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { availableParallelism } from 'node:os';
import {
  launchChromium, pause, removeTemporaries, siteDir, startSite, waitForText,
} from './harness.js';

const env = (name, fallback) => Number(process.env[name] || fallback);
const startupRuns = env('STARTUP_RUNS', 5);
const rounds = env('ROUNDS', 3);
const sampleS = env('SAMPLE_S', 4);
const handicap = String(env('HANDICAP', 0));
const warhead = String(env('WARHEAD', 4));
// The core Chromium is pinned to: the last one unless told.
const core = process.env.CORE || String(availableParallelism() - 1);
const ticksPerSecond = 100;  // USER_HZ, the unit of /proc/PID/stat's CPU times on Linux

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

// Every process under `root` (Chromium's browser process): pid -> { kind, ticks }. The kind is the
// process's --type (renderer, gpu-process, utility, zygote) or "browser".
function processTree(root) {
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      // The command name may hold spaces: fields are counted from after its closing parenthesis.
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(name),
        { ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // Gone meanwhile.
    }
  }
  const tree = new Map();
  const add = (pid) => {
    let kind = 'browser';
    try {
      // Chromium rewrites its processes' titles: the arguments may be parted by spaces, not NULs.
      const args = readFileSync(`/proc/${pid}/cmdline`, 'latin1').split(/[\0 ]/);
      const type = args.find((a) => a.startsWith('--type='));
      if (type) kind = type.slice(7);
      const sub = args.find((a) => a.startsWith('--utility-sub-type='));
      if (sub) kind += `:${sub.slice(19).split('.')[0]}`;
    } catch {
      return;
    }
    tree.set(pid, { kind, ticks: stats.get(pid).ticks });
    for (const [child, s] of stats) if (s.ppid === pid) add(child);
  };
  if (stats.has(root)) add(root);
  return tree;
}

// CPU of Chromium's processes over `seconds` of wall time, in percent of one core, by kind and in
// all. A process born during the window counts whole; one that ended is lost (none should).
async function cpuOver(root, seconds) {
  const before = processTree(root);
  const start = process.hrtime.bigint();
  await pause(seconds * 1000);
  const after = processTree(root);
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  const byKind = {};
  let total = 0;
  for (const [pid, { kind, ticks }] of after) {
    const used = ticks - (before.has(pid) ? before.get(pid).ticks : 0);
    byKind[kind] = (byKind[kind] || 0) + used;
    total += used;
  }
  const percent = (t) => (100 * t) / ticksPerSecond / wall;
  return { total: percent(total), byKind: Object.fromEntries(
    Object.entries(byKind).map(([k, t]) => [k, percent(t)])) };
}

// Medians of `rounds` measurements, each `sampleS` seconds; `stillValid` is asked after each one.
async function cpuMedian(root, stillValid = async () => true) {
  const samples = [];
  for (let i = 0; i < rounds; ++i) {
    const sample = await cpuOver(root, sampleS);
    if (!(await stillValid())) break;
    samples.push(sample);
  }
  if (samples.length === 0) return null;
  const kinds = [...new Set(samples.flatMap((s) => Object.keys(s.byKind)))];
  return {
    rounds: samples.length,
    total: median(samples.map((s) => s.total)),
    byKind: Object.fromEntries(kinds.map((k) => [k, median(samples.map((s) => s.byKind[k] || 0))])),
  };
}

const show = (label, m) => {
  if (!m) {
    console.log(`${label.padEnd(34)} (not measured: the state did not last one round)`);
    return;
  }
  const parts = Object.entries(m.byKind).filter(([, v]) => v >= 0.05)
    .map(([k, v]) => `${k} ${v.toFixed(1)}`).join(', ');
  console.log(`${label.padEnd(34)} ${m.total.toFixed(1).padStart(5)} % of a core  (${parts}; ` +
    `median of ${m.rounds})`);
};

// The least a page showing the game could be: a 320x200 canvas redrawn whole 18 times a second
// (the game's pass rate), a block on it blinking like the game's cursor (a change every 8 frames of
// 60), and nothing else: no program to fetch or compile. It marks its first picture drawn.
const barePage = `<!doctype html><html lang="en"><meta charset="utf-8"><title>bare canvas</title>
<style>body{margin:0;background:#000}canvas{width:640px;height:400px;image-rendering:pixelated}</style>
<canvas id="screen" width="320" height="200"></canvas>
<script>
const context = document.getElementById('screen').getContext('2d');
const start = performance.now();
function draw() {
  context.fillStyle = '#000';
  context.fillRect(0, 0, 320, 200);
  if (Math.floor((performance.now() - start) / (8000 / 60)) % 2 === 0) {
    context.fillStyle = '#aaa';
    context.fillRect(152, 96, 8, 8);
  }
  window.bareDrawn = true;
}
draw();
setInterval(draw, 1000 / 18);
</script>`;
const bareDir = mkdtempSync(join(tmpdir(), 'sg-bare-'));
writeFileSync(join(bareDir, 'index.html'), barePage);

const site = await startSite();
const bare = await startSite(bareDir);
const chromium = await launchChromium({ cpus: core });
const ratio = (a, b) => a / b;
const fmtRatio = (values) => values.map((r) => r.toFixed(2)).join(' ');
try {
  const root = chromium.browser.process().pid;
  console.log(`site ${siteDir}, Chromium ${await chromium.browser.version()} on core ${core}`);

  for (const name of readdirSync(siteDir).filter((n) => n.endsWith('.wasm') || n.endsWith('.js'))) {
    const data = readFileSync(join(siteDir, name));
    console.log(`${name.padEnd(34)} ${(data.length / 1024).toFixed(1).padStart(7)} KB, gzipped ` +
      `${(gzipSync(data, { level: 9 }).length / 1024).toFixed(1)} KB`);
  }

  // From the start of navigation (performance's time origin) to the first animation frame on
  // which the canvas #screen has a pixel that is not black, looked for on every frame the same
  // way on both pages.
  const watchFirstLit = () => {
    const look = () => {
      const canvas = document.getElementById('screen');
      if (canvas && canvas.width > 0) {
        const context = canvas.getContext('2d');
        const rgba = context.getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < rgba.length; i += 4) {
          if (rgba[i] || rgba[i + 1] || rgba[i + 2]) {
            window.firstLitMs = performance.now();
            return;
          }
        }
      }
      requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  };
  const firstLit = async (context, url, { cache }) => {
    const page = await context.newPage();
    await page.setCacheEnabled(cache);
    await page.evaluateOnNewDocument(watchFirstLit);
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstLitMs !== undefined, { timeout: 30000 });
    const ms = await page.evaluate(() => window.firstLitMs);
    return { page, ms };
  };
  // Until the game's service worker is in charge, so that the next visit is served by it.
  const workerActive = (page) => page.evaluate(async () => {
    const worker = (await navigator.serviceWorker.ready).active;
    if (worker.state === 'activated') return;
    await new Promise((ok) => worker.addEventListener('statechange', () => {
      if (worker.state === 'activated') ok();
    }));
  });

  // Each round in fresh browser contexts (no cache, no service worker): the first visit of
  // each page with the cache off, then a second visit in a new tab (the game's from its service
  // worker; the bare page's from the browser's cache).
  const times = { cold: [], bareCold: [], warm: [], bareWarm: [] };
  for (let i = 0; i < startupRuns; ++i) {
    const gameContext = await chromium.browser.createBrowserContext();
    const bareContext = await chromium.browser.createBrowserContext();
    const gameFirst = await firstLit(gameContext, site.url, { cache: false });
    const bareFirst = await firstLit(bareContext, bare.url, { cache: true });
    times.cold.push(gameFirst.ms);
    times.bareCold.push(bareFirst.ms);
    await workerActive(gameFirst.page);
    await gameFirst.page.close();
    await bareFirst.page.close();
    await pause(500);
    const gameSecond = await firstLit(gameContext, site.url, { cache: true });
    const bareSecond = await firstLit(bareContext, bare.url, { cache: true });
    times.warm.push(gameSecond.ms);
    times.bareWarm.push(bareSecond.ms);
    const served = await gameSecond.page.evaluate(() => navigator.serviceWorker.controller !== null);
    if (!served) console.log('(a warm visit was not served by the service worker)');
    await gameContext.close();
    await bareContext.close();
  }
  const listed = (values) => values.map((t) => t.toFixed(0)).join(' ');
  for (const [label, values] of [['cold: first lit picture', times.cold],
    ['cold: bare canvas page', times.bareCold], ['warm: first lit picture', times.warm],
    ['warm: bare canvas page', times.bareWarm]]) {
    console.log(`${label.padEnd(34)} ${median(values).toFixed(0).padStart(5)} ms ` +
      `(median of ${startupRuns}: ${listed(values)})`);
  }
  for (const [label, game, floor, aim] of [['cold: over the bare page', times.cold, times.bareCold, 2],
    ['warm: over the bare page', times.warm, times.bareWarm, 1.5]]) {
    const ratios = game.map((t, i) => ratio(t, floor[i]));
    console.log(`${label.padEnd(34)} ${median(ratios).toFixed(2).padStart(5)} x  (aim <= ${aim}; ` +
      `pair by pair: ${fmtRatio(ratios)})`);
  }

  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.setContent(
    '<!doctype html><title>static</title><h1>A static page</h1><p>Text only.</p>');
  await pause(1000);
  const baseline = await cpuMedian(root);
  show('static page (baseline)', baseline);

  await page.close();

  // Round by round: the game (idle at its handicap prompt, then in a battle) in a tab of its own,
  // then the bare canvas page in a tab of its own; each figure is all of Chromium's processes.
  const idle = [];
  const battle = [];
  const floor = [];
  for (let i = 0; i < rounds; ++i) {
    const game = await chromium.browser.newPage();
    await game.setViewport({ width: 1024, height: 768 });
    await game.goto(site.url, { waitUntil: 'load' });
    // A click on the picture, as a player's first gesture: the page's sound starts with it.
    await game.click('#screen');
    await waitForText(game, '5=JUNIOR', 30000);
    // The intro's music is over: after two seconds of silence the sound output rests.
    await pause(3500);
    if (i === 0) {
      const audio = await game.evaluate(() => (window.sgTest.audio ? window.sgTest.audio() : null));
      if (audio) {
        console.log(`${'sound output'.padEnd(34)} ${audio.path}, ${audio.state}` +
          `${audio.resting ? ' (resting)' : ''}, ${audio.rate} Hz, ` +
          `latency ${(1000 * (audio.baseLatency + audio.outputLatency)).toFixed(0)} ms`);
      }
    }
    const shows = async (text) =>
      (await game.evaluate(() => window.sgTest.screenText())).includes(text);
    const idleNow = await cpuOver(root, sampleS);
    if (await shows('5=JUNIOR')) idle.push(idleNow);
    await game.keyboard.type(handicap);
    await game.keyboard.press('Enter');
    await waitForText(game, 'WHAT SIZE');
    await pause(100);
    await game.keyboard.type(warhead);
    await waitForText(game, 'PRESS ANY KEY');
    await pause(100);
    await game.keyboard.press('Space');
    await waitForText(game, 'NUV');
    await pause(500);
    const battleNow = await cpuOver(root, sampleS);
    if (await shows('NUV')) battle.push(battleNow);
    else console.log('(a battle ended before its measurement did: not counted)');
    await game.close();
    const barePage = await chromium.browser.newPage();
    await barePage.setViewport({ width: 1024, height: 768 });
    await barePage.goto(bare.url, { waitUntil: 'load' });
    await pause(1000);
    floor.push(await cpuOver(root, sampleS));
    await barePage.close();
  }
  const summary = (samples) => (samples.length === 0 ? null : {
    rounds: samples.length,
    total: median(samples.map((s) => s.total)),
    byKind: Object.fromEntries([...new Set(samples.flatMap((s) => Object.keys(s.byKind)))]
      .map((k) => [k, median(samples.map((s) => s.byKind[k] || 0))])),
  });
  show('game idle at the handicap prompt', summary(idle));
  show(`game in a battle (handicap ${handicap})`, summary(battle));
  show('bare canvas page, 18 redraws/s', summary(floor));
  for (const [label, game, aim] of [['idle over the bare page', idle, null],
    ['battle over the bare page', battle, 1.5]]) {
    const n = Math.min(game.length, floor.length);
    if (n === 0) continue;
    const ratios = game.slice(0, n).map((m, i) => ratio(m.total, floor[i].total));
    console.log(`${label.padEnd(34)} ${median(ratios).toFixed(2).padStart(5)} x  (` +
      `${aim ? `aim <= ${aim}; ` : ''}pair by pair: ${fmtRatio(ratios)})`);
  }
} finally {
  await chromium.close();
  await site.stop();
  await bare.stop();
  rmSync(bareDir, { recursive: true, force: true });
  removeTemporaries();
}
