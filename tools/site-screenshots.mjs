// The installed app's screenshots, made at build time from the game's own picture: the built
// page's program (SITE_DIR/skyward-guard.js and .wasm) run in Node on a clock of its own, played
// by keys to a battle, its frame written as a wide PNG (the whole picture in its 4:3 shape) and a
// narrow one (the picture's middle, for a phone held upright).
// Usage: node tools/site-screenshots.mjs SITE_DIR
// Writes SITE_DIR/screenshot-wide.png (1280x960) and SITE_DIR/screenshot-narrow.png (600x960).
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { runInNewContext } from 'node:vm';
import { png } from './png.mjs';

function fail(message) {
  console.error(`site-screenshots: ${message}`);
  process.exit(1);
}

const [site] = process.argv.slice(2);
if (!site) fail('usage: node tools/site-screenshots.mjs SITE_DIR');

// ---- The program, on a clock that moves only as it sleeps ------------------------------------

// The time of day it reads seeds its random numbers: fixed, so that every build shows one battle.
const kStartOfDay = Date.UTC(2026, 0, 1, 9, 15, 30);
// What the keys do, screen by screen (as a player would), then how long the battle runs before
// the picture is taken: long enough for the missiles to be on their way and a launch to fly.
const kSteps = [
  { until: '5=JUNIOR', keys: ['2', 'enter'] },
  { until: 'WHAT SIZE', keys: ['5'] },
  { until: 'PRESS ANY KEY', keys: ['space'] },
  { until: 'NUV', keys: [] },
  { afterMs: 9000, keys: ['down', 'down', 'down', 'esc'] },
  { afterMs: 2500, shot: true },
];
const kGiveUpMs = 120000;  // of the program's own time: a program that never gets there fails

let now = 0;
let frame = null;  // the last picture, RGBA, and its size
let step = 0;
let stepAt = 0;
let done = null;
const finished = new Promise((ok, no) => { done = { ok, no }; });

const Module = {
  instantiateWasm(imports, receive) {
    WebAssembly.instantiate(readFileSync(join(site, 'skyward-guard.wasm')), imports)
      .then(({ instance, module }) => receive(instance, module), (e) => done.no(e));
    return {};
  },
  sgPage: {
    present(pointer, width, height) {
      frame = { width, height, rgba: Buffer.from(Module.HEAPU8.subarray(pointer, pointer + width * height * 4)) };
    },
    // Each sleep is the time to look at the screen and press what the step asks; then the clock
    // jumps to the sleep's end.
    sleep(ms, wakeUp) {
      if (play()) return;
      now += ms;
      if (now > kGiveUpMs) {
        done.no(new Error(`the program did not come to step ${step + 1} of ${kSteps.length}; ` +
          `its screen:\n${Module.UTF8ToString(Module._sg_web_screen_text())}`));
        return;
      }
      setImmediate(wakeUp);
    },
    audioSeconds: () => -1,  // no sound: the program runs silent
    audioRate: () => 48000,
    postAudio() {},
    wakeAudio() {},
    padDigit() {},
    ended: (status) => done.no(new Error(`the program ended (status ${status}) before its picture`)),
    takeReplay: () => null,
    replayFailed() {},
  },
  print() {},
  printErr: (text) => console.error(text),
  onAbort: (what) => done.no(new Error(`the program stopped: ${what}`)),
};

function typeKey(name) {
  const size = Module.lengthBytesUTF8(name) + 1;
  const at = Module._malloc(size);
  Module.stringToUTF8(name, at, size);
  const typed = Module._sg_web_key_name(at);
  Module._free(at);
  if (typed !== 1) done.no(new Error(`the key "${name}" was not taken`));
}

// The step due now, if any; true once the picture is taken (the program is left asleep).
function play() {
  const want = kSteps[step];
  const due = want.until
    ? Module.UTF8ToString(Module._sg_web_screen_text()).includes(want.until)
    : now - stepAt >= want.afterMs;
  if (!due) return false;
  if (want.shot) {
    done.ok(frame);
    return true;
  }
  for (const key of want.keys || []) typeKey(key);
  step += 1;
  stepAt = now;
  return false;
}

class FixedDate extends Date {
  constructor(...args) {
    super(...(args.length ? args : [kStartOfDay + now]));
  }
  static now() { return kStartOfDay + now; }
}
const globals = { Module, WebAssembly, TextDecoder, console, setTimeout, clearTimeout,
  performance: { now: () => now }, Date: FixedDate };
globals.window = globals;
runInNewContext(readFileSync(join(site, 'skyward-guard.js'), 'utf8'), globals,
  { filename: 'skyward-guard.js' });
const picture = await finished.catch((e) => fail(e.message));
if (!picture || picture.width !== 320 || picture.height !== 200) {
  fail(`the battle's picture should be 320x200; it is ${picture ? `${picture.width}x${picture.height}` : 'missing'}`);
}

// Columns `left` to `left + columns` of the picture, every pixel 4 wide and 4.8 high (the
// picture's 200 rows fill the height a 4:3 screen gives them), sharp.
function enlarge(left, columns) {
  const width = columns * 4, height = 960;
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; ++y) {
    const from = Math.floor((y * 200) / height);
    for (let x = 0; x < width; ++x) {
      const at = (from * 320 + left + Math.floor(x / 4)) * 4;
      rgb.set(picture.rgba.subarray(at, at + 3), (y * width + x) * 3);
    }
  }
  return png(rgb, width, height, 3);
}
writeFileSync(join(site, 'screenshot-wide.png'), enlarge(0, 320));
writeFileSync(join(site, 'screenshot-narrow.png'), enlarge(85, 150));
console.log('site-screenshots: screenshot-wide.png 1280x960, screenshot-narrow.png 600x960');
