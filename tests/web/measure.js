// Measures the web build (run by tools/measure-web, not a test): the wasm's size gzipped, the time
// from loading the page to its first picture beside a bare canvas page's, and the CPU that Chromium
// spends on the page idle at the handicap prompt and in a battle, beside a static page's and the
// bare canvas page's in the same run.
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import {
  launchChromium, pause, removeTemporaries, siteDir, startSite, waitForText,
} from './harness.js';

const env = (name, fallback) => Number(process.env[name] || fallback);
const startupRuns = env('STARTUP_RUNS', 5);
const rounds = env('ROUNDS', 3);
const sampleS = env('SAMPLE_S', 4);
const handicap = String(env('HANDICAP', 3));
const warhead = String(env('WARHEAD', 4));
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
const chromium = await launchChromium();
try {
  const root = chromium.browser.process().pid;
  console.log(`site ${siteDir}, Chromium ${await chromium.browser.version()}`);

  for (const name of readdirSync(siteDir).filter((n) => n.endsWith('.wasm') || n.endsWith('.js'))) {
    const data = readFileSync(join(siteDir, name));
    console.log(`${name.padEnd(34)} ${(data.length / 1024).toFixed(1).padStart(7)} KB, gzipped ` +
      `${(gzipSync(data, { level: 9 }).length / 1024).toFixed(1)} KB`);
  }

  // From the start of navigation to the first frame drawn, the cache off, on fresh tabs: the
  // game's page and the bare canvas page in turn, the ratio taken pair by pair.
  const firstPicture = async (url) => {
    const page = await chromium.browser.newPage();
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(() => {
      const look = () => {
        if ((window.sgTest && window.sgTest.ready) || window.bareDrawn) {
          window.firstPictureMs = performance.now();
        } else {
          requestAnimationFrame(look);
        }
      };
      requestAnimationFrame(look);
    });
    await page.goto(url, { waitUntil: 'load' });
    await page.waitForFunction(() => window.firstPictureMs !== undefined, { timeout: 20000 });
    const ms = await page.evaluate(() => window.firstPictureMs);
    await page.close();
    return ms;
  };
  const startups = [];
  const bareStartups = [];
  const ratios = [];
  for (let i = 0; i < startupRuns; ++i) {
    startups.push(await firstPicture(site.url));
    bareStartups.push(await firstPicture(bare.url));
    ratios.push(startups[i] / bareStartups[i]);
  }
  for (const [label, values] of [['load to first picture', startups],
    ['bare canvas page, load to picture', bareStartups]]) {
    const times = values.map((t) => t.toFixed(0)).join(' ');
    console.log(`${label.padEnd(34)} ${median(values).toFixed(0).padStart(5)} ms ` +
      `(median of ${startupRuns}: ${times}; seen on animation frames)`);
  }
  console.log(`${'first picture over the bare page'.padEnd(34)} ${median(ratios).toFixed(2)
    .padStart(5)} x  (aim <= 2; pair by pair: ${ratios.map((r) => r.toFixed(2)).join(' ')})`);

  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1024, height: 768 });
  await page.setContent(
    '<!doctype html><title>static</title><h1>A static page</h1><p>Text only.</p>');
  await pause(1000);
  const baseline = await cpuMedian(root);
  show('static page (baseline)', baseline);
  // The same page with a text cursor blinking at the adapter's rate (a change every 8 frames of
  // 60): headless Chromium makes a whole frame for each change, whatever its size, so this is what
  // any page that shows the game's blinking cursor costs at the least.
  await page.evaluate(() => {
    const cursor = document.createElement('span');
    cursor.textContent = '_';
    document.body.appendChild(cursor);
    setInterval(() => { cursor.style.visibility = cursor.style.visibility ? '' : 'hidden'; },
      8000 / 60);
  });
  await pause(1000);
  const blinking = await cpuMedian(root);
  show('static page, a blinking cursor', blinking);

  await page.goto(bare.url, { waitUntil: 'load' });
  await pause(1000);
  const bareCanvas = await cpuMedian(root);
  show('bare canvas page, 18 redraws/s', bareCanvas);

  await page.goto(site.url, { waitUntil: 'load' });
  // A click on the picture, as a player's first gesture: the page's sound starts with it.
  await page.click('#screen');
  await waitForText(page, '5=JUNIOR', 20000);
  await pause(1000);
  // The intro's music is over: after two seconds of silence the sound output rests.
  await pause(2500);
  const audio = await page.evaluate(() => (window.sgTest.audio ? window.sgTest.audio() : null));
  if (audio) {
    console.log(`${'sound output'.padEnd(34)} ${audio.path}, ${audio.state}` +
      `${audio.resting ? ' (resting)' : ''}, ${audio.rate} Hz, ` +
      `latency ${(1000 * (audio.baseLatency + audio.outputLatency)).toFixed(0)} ms`);
  }
  const idle = await cpuMedian(root, async () =>
    (await page.evaluate(() => window.sgTest.screenText())).includes('5=JUNIOR'));
  show('game idle at the handicap prompt', idle);

  await page.keyboard.type(handicap);
  await page.keyboard.press('Enter');
  await waitForText(page, 'WHAT SIZE');
  await pause(100);
  await page.keyboard.type(warhead);
  await waitForText(page, 'PRESS ANY KEY');
  await pause(100);
  await page.keyboard.press('Space');
  await waitForText(page, 'NUV');
  await pause(500);
  const battle = await cpuMedian(root, async () =>
    (await page.evaluate(() => window.sgTest.screenText())).includes('NUV'));
  show(`game in a battle (handicap ${handicap})`, battle);

  for (const [label, state, base] of [['idle above the baseline', idle, baseline],
    ['idle above the blinking cursor', idle, blinking],
    ['idle above the bare canvas page', idle, bareCanvas],
    ['battle above the bare canvas page', battle, bareCanvas]]) {
    if (base && state) {
      console.log(`${label.padEnd(34)} ${(state.total - base.total).toFixed(1).padStart(5)} points`);
    }
  }
  await page.close();
} finally {
  await chromium.close();
  await site.stop();
  await bare.stop();
  rmSync(bareDir, { recursive: true, force: true });
  removeTemporaries();
}
