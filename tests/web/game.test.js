// The web build played in headless Chromium: a whole run by keyboard with the canvas against the
// native program's pictures and the page's recording replayed natively; the touch controls with
// the sound notice, pause and screenshot; a gamepad; a native recording replayed in the page.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  bestFit, canvasAgainst, canvasNumbers, catchDownloads, cutOut, downloaded, graphicsColours,
  launchChromium, openGame, padPress, pause, plugFakeGamepad, readPgm, repoRoot, runNative,
  removeTemporaries, screenRows, startSite, uploadPictures, waitForText,
} from './harness.js';

// The native headless dumps kept in the repository: the intro emblem (palette 0, lower caption
// showing) and the battlefield as a battle is set up (palette 0 too, the sight at its first place).
const introEmblem = readPgm(join(repoRoot, 'tests/scripts/intro_emblem.pgm'));
const battlefield = readPgm(join(repoRoot, 'tests/data/battlefield.pgm'));
// The battle moves on while the test looks, so the native program plays the same battle (the same
// keys, the same seconds of the clock to seed it) and dumps it as it starts and every 10 ms of its
// first 600. The page shows a picture whenever one is due, at times in the middle of a pass: of
// the canvas's first 30 frames, one at least should equal a native picture.
const kBattleClock = [9, 15, 30];
const kNativeBattle = [
  'until 5=JUNIOR 10000', 'type 0', 'key enter', 'until WHAT SIZE 5000', 'wait 100', 'key 9',
  'until PRESS ANY KEY 5000', 'wait 100', 'clock 09:15:30.00', 'key space', 'until NUV 5000',
  ...Array.from({ length: 61 }, (_, i) => `${i ? 'wait 10\n' : ''}dump pass-${i}.pgm`), '',
].join('\n');
// The sight as it is first drawn: the 21x21 square at (120, 100) of the battlefield.
const sight = cutOut(battlefield, 120, 100, 21, 21);
const kLaunchSite = { x: 168, y: 160 };
const kHandicapRow = 11;  // "  4=PRACTICE ... 5=JUNIOR   ? " and what is typed after it

let site;
let chromium;
let battlePictures;

before(async () => {
  const dir = runNative(kNativeBattle, '09:15:00.00');
  const all = Array.from({ length: 61 }, (_, i) => readPgm(join(dir, `pass-${i}.pgm`)).pixels);
  rmSync(dir, { recursive: true, force: true });
  // The headless `until` hands over where the program first waits: at the end of the battle's
  // first pass, which has moved the sight from its place on the kept battlefield to the top left
  // of the sky and may have launched a missile (its first pixels, on the top rows).
  const expected = Buffer.from(battlefield.pixels);
  for (const [x, y] of [[120, 100], [100, 0]]) {
    sight.pixels.forEach((v, i) => { expected[(y + Math.floor(i / 21)) * 320 + x + (i % 21)] ^= v; });
  }
  const stray = [];
  all[0].forEach((v, i) => { if (v !== expected[i]) stray.push({ x: i % 320, y: Math.floor(i / 320), v }); });
  assert.ok(stray.every(({ y, v }) => y < 4 && v === 3),
    `the native battle should start on the kept picture after its first pass; other pixels: ${
      JSON.stringify(stray.filter(({ y, v }) => y >= 4 || v !== 3).slice(0, 8))}`);
  battlePictures = all.filter((p, i, list) => i === 0 || !p.equals(list[i - 1]));
  site = await startSite();
  chromium = await launchChromium();
});

after(async () => {
  if (chromium) await chromium.close();
  if (site) await site.stop();
  removeTemporaries();
});

// Presses one key the way `press` does it, then waits until the handicap prompt's row ends with
// `shown` (Backspace, digits).
async function expectPrompt(page, press, shown, what) {
  await press();
  try {
    await page.waitForFunction((row, shown) =>
      window.sgTest.screenText().split('\n')[row].trimEnd().endsWith(shown),
    { timeout: 3000, polling: 10 }, kHandicapRow, shown);
  } catch {
    const rows = await screenRows(page);
    assert.fail(`after ${what} the handicap prompt should end with "${shown}"; ` +
      `its row is "${rows[kHandicapRow]}"`);
  }
}

// Where the sight is on the canvas now, and how surely.
async function findSight(page) {
  return bestFit(await canvasNumbers(page, graphicsColours(0)), sight);
}

// Looks with `probe` until `done` holds for what it sees, or `limitMs` has passed; returns what
// it saw last. What a key does shows a moment later, and later on a busy machine: the test waits
// for it, not for a fixed time.
async function until(probe, done, limitMs = 10000) {
  const giveUp = Date.now() + limitMs;
  for (;;) {
    const seen = await probe();
    if (done(seen) || Date.now() > giveUp) return seen;
    await pause(20);
  }
}

// Waits until the sight shows at (x, y); returns where it was found last.
function sightAt(page, x, y) {
  return until(() => findSight(page), (at) => at.lit > 0.8 && at.x === x && at.y === y);
}

// Share of the pixels on the straight line from the launch site to (x, y) that are lit in
// colour 3 (a trail). Each point may be one pixel off the ideal line, as a drawn line is.
function trailShare(picture, x, y) {
  const steps = Math.max(Math.abs(x - kLaunchSite.x), Math.abs(y - kLaunchSite.y));
  let lit = 0;
  for (let i = 0; i <= steps; ++i) {
    const px = Math.round(kLaunchSite.x + ((x - kLaunchSite.x) * i) / steps);
    const py = Math.round(kLaunchSite.y + ((y - kLaunchSite.y) * i) / steps);
    let near = false;
    for (let d = -1; d <= 1 && !near; ++d) {
      near = picture.pixels[py * picture.width + px + d] === 3 ||
        picture.pixels[(py + d) * picture.width + px] === 3;
    }
    if (near) ++lit;
  }
  return lit / (steps + 1);
}

// Launches with `press` and checks that a trail runs from the launch site to the sight's centre.
async function expectLaunch(page, press, what) {
  const at = await findSight(page);
  assert.ok(at.lit > 0.8,
    `before the launch the sight should be on the canvas (best fit ${JSON.stringify(at)})`);
  await press();
  const share = await until(async () => trailShare(await canvasNumbers(page, graphicsColours(0)),
    at.x + 10, at.y + 10), (lit) => lit > 0.9, 5000);
  assert.ok(share > 0.9, `${what} should launch: a trail from (${kLaunchSite.x}, ` +
    `${kLaunchSite.y}) to the sight's centre (${at.x + 10}, ${at.y + 10}); only ` +
    `${Math.round(share * 100)}% of it is lit`);
}

test('a whole run by keyboard: intro, handicap, briefing, controls, battle, defeat, end',
  { timeout: 120000 }, async () => {
    const { page, errors } = await openGame(chromium.browser, site.url,
      { timeOfDay: kBattleClock });

    // Records, after the page's own handlers, whether the game's keys were kept from the browser.
    await page.evaluate(() => {
      window.keysSeen = [];
      window.addEventListener('keydown', (e) => window.keysSeen.push([e.key, e.defaultPrevented]));
    });

    await uploadPictures(page, [introEmblem.pixels]);
    const emblem = await canvasAgainst(page, { text: 'ENJOY!', colours: graphicsColours(0) });
    assert.equal(emblem.size, undefined, `the canvas should be 320x200, not ${emblem.size}`);
    assert.deepEqual(emblem.foreign, [], 'every canvas colour should be one of palette 0');
    assert.equal(emblem.differ, 0, 'the intro emblem should equal the native dump pixel for ' +
      `pixel; first difference ${JSON.stringify(emblem.first)}`);

    await waitForText(page, '5=JUNIOR');
    await pause(100);
    await expectPrompt(page, () => page.keyboard.press('7'), '? 7', 'typing 7');
    await expectPrompt(page, () => page.keyboard.press('Backspace'), '?', 'Backspace');
    await expectPrompt(page, () => page.keyboard.press('0'), '? 0', 'typing 0');
    await page.keyboard.press('Enter');
    await waitForText(page, 'WHAT SIZE');
    await pause(100);
    await page.keyboard.press('9');
    await waitForText(page, 'PRESS ANY KEY');
    await pause(100);
    const tonesBefore = (await page.evaluate(() => window.sgTest.toneLog())).length;
    const samplesBefore = await page.evaluate(() => window.sgTest.samplesRendered());
    await uploadPictures(page, battlePictures);
    const battleStart = Date.now();
    await page.keyboard.press('Space');

    const field = await canvasAgainst(page, { text: 'NUV', colours: graphicsColours(0),
      frames: 30 });
    assert.equal(field.size, undefined, `the canvas should be 320x200, not ${field.size}`);
    assert.deepEqual(field.foreign, [], 'every canvas colour should be one of palette 0');
    assert.equal(field.differ, 0, `the battle's first picture should equal the native program's ` +
      `at the same pass pixel for pixel; closest: frame ${field.frame} and native picture ` +
      `${field.picture}, first ` +
      `difference ${JSON.stringify(field.first)}`);

    // The first pass moves the sight to (100, 0); each arrow then moves it by 10 pixels.
    // Each key at least as far apart as ever, so that the battle (and what it sounds) plays out
    // as it always has; and no sooner than its move shows, however busy the machine.
    let [at] = await Promise.all([sightAt(page, 100, 0), pause(300)]);
    assert.ok(at.lit > 0.8 && at.x === 100 && at.y === 0,
      `after the first pass the sight should be at (100, 0), found ${JSON.stringify(at)}`);
    for (const [key, dx, dy] of [['ArrowDown', 0, 10], ['ArrowDown', 0, 10],
      ['ArrowRight', 10, 0], ['ArrowUp', 0, -10], ['ArrowLeft', -10, 0]]) {
      await page.keyboard.press(key);
      const [now] = await Promise.all([sightAt(page, at.x + dx, at.y + dy), pause(150)]);
      assert.ok(now.lit > 0.8 && now.x === at.x + dx && now.y === at.y + dy,
        `${key} should move the sight from (${at.x}, ${at.y}) to (${at.x + dx}, ${at.y + dy}); ` +
        `found ${JSON.stringify(now)}`);
      at = now;
    }
    // Keys the browser would act on, which the game reads and ignores in a battle.
    await page.keyboard.press('Tab');
    await pause(100);
    await page.keyboard.press('F5');
    await pause(100);
    await expectLaunch(page, () => page.keyboard.press('Escape'), 'Esc');

    const kept = await page.evaluate(() => window.keysSeen);
    for (const key of ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Escape', 'Backspace',
      'Tab', 'F5']) {
      const seen = kept.filter(([k]) => k === key);
      assert.ok(seen.length > 0 && seen.every(([, prevented]) => prevented),
        `${key} should reach the game and be kept from the browser (default prevented): ` +
        JSON.stringify(seen));
    }
    assert.equal(await page.evaluate(() => window.scrollY), 0,
      'the arrows should not scroll the page');

    // At handicap 0 without a hit every city falls within about twenty seconds.
    await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 60000);
    const rows = await screenRows(page);
    assert.equal(rows[8].trim(), 'ALL CITIES HAVE BEEN DESTROYED', 'the defeat screen, row 9');
    assert.match(rows[13].trimEnd(), /^ {5}YOUR SCORE IS {2}[01] {2}POINTS\.$/,
      'the defeat screen, row 14');
    assert.equal(rows[22].trim(), 'DO YOU WISH TO PLAY AGAIN (Y/N)?', 'the defeat screen, row 23');

    // The battle's sound: the split alert, then one falling city's sweep of 31 rising tones
    // (3 r + 36 Hz for r = 6..36) for each city, all of it rendered by the page's audio.
    const tones = (await page.evaluate(() => window.sgTest.toneLog())).slice(tonesBefore)
      .map((t) => Math.round(t.hz)).filter((hz) => hz > 0);
    const sweep = Array.from({ length: 31 }, (_, i) => 3 * (i + 6) + 36);
    let sweeps = 0;
    for (let i = 0; i + sweep.length <= tones.length; ++i) {
      if (sweep.every((hz, j) => tones[i + j] === hz)) ++sweeps;
    }
    assert.ok(tones.indexOf(50) >= 0 && tones.indexOf(50) < tones.indexOf(54),
      `the split alert (50 Hz) should sound before the first city falls; tones ${tones.join(' ')}`);
    assert.ok(sweeps >= 6, `six cities should fall with six whole sweeps, heard ${sweeps}`);
    // Audio runs all the time at no less than 8000 samples a second.
    const samples = (await page.evaluate(() => window.sgTest.samplesRendered())) - samplesBefore;
    const seconds = (Date.now() - battleStart) / 1000;
    assert.ok(samples >= 8000 * seconds, `the battle's ${seconds} s should have been rendered as ` +
      `sound, at least ${Math.round(8000 * seconds)} samples; ${samples} were`);

    const score = Number(/SCORE IS +(\d+)/.exec(rows[13])[1]);
    await pause(100);
    await page.keyboard.press('n');
    await page.waitForFunction(() => window.sgTest.ended === true, { timeout: 5000 })
      .catch(() => assert.fail('"N" at the defeat screen should end the program'));
    assert.equal(await page.evaluate(() => window.sgTest.exitStatus), 0, 'a normal end');
    const notice = await page.$eval('#ended', (e) => ({ text: e.textContent.trim(),
      shown: e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden' }));
    assert.ok(notice.shown && notice.text.length > 0,
      `the page should say that the program has ended: ${JSON.stringify(notice)}`);

    // The recording button gives the game as the native program records it: replayed there,
    // the same keys make the same game, to the same score and the sight where the arrows left it.
    const downloads = await catchDownloads(page);
    await page.click('#btn-record');
    const recording = readFileSync(await downloaded(downloads, '.txt'), 'utf8');
    rmSync(downloads, { recursive: true, force: true });
    assert.match(recording, /^clock 09:15:30\.00$/m, 'the recording should hold the time of day ' +
      'that seeded the battle');
    const replayed = runNative(recording, '12:00:00.00',
      { replay: true, after: 'end\nstate end.json\n' });
    const end = JSON.parse(readFileSync(join(replayed, 'end.json'), 'utf8'));
    rmSync(replayed, { recursive: true, force: true });
    assert.deepEqual({ score: end.score, handicap: end.handicap, warhead: end.warhead_size,
      sight: [end.sight_x, end.sight_y], key: end.key_text,
      cities: end.city_table.filter((c) => c.alive).length },
    { score, handicap: 0, warhead: 9, sight: [100, 10], key: 'n', cities: 0 },
    'the page\'s recording replayed by the native program');

    // It offers to start again: the program starts over (on a slow machine the intro may be
    // over by the time the page is looked at again: its prompt then shows).
    await page.click('#btn-restart');
    await page.waitForFunction(() => window.sgTest && !window.sgTest.ended &&
      /KORBA DISK|5=JUNIOR/.test(window.sgTest.screenText()), { timeout: 20000 });
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
  });

// The sound output rests after a stretch of silence, and the next tone wakes it: the refusal a
// prompt sounds for the up arrow (1000 Hz then 500 Hz, 32 units each) is played, after a rest as
// while playing, every sample of it the module sent. Everything here waits for what the page
// does (the rest, the wake, the tones heard out), however slowly the machine lets it happen; the
// limits only bound "never". (How much the module sends is the machine's speed: what a stalled
// page would play late it leaves out, which keeps the sound on time.)
test('sound: the output rests in a silence; a tone wakes it, and all the module sends is played',
  { timeout: 120000 }, async () => {
    const { page, errors } = await openGame(chromium.browser, site.url);
    await page.click('#screen');  // the gesture that starts the sound
    await waitForText(page, '5=JUNIOR', 30000);
    await page.waitForFunction(() => window.sgTest.audio().path === 'worklet', { timeout: 30000 });
    for (const state of ['resting', 'playing']) {
      if (state === 'resting') {
        await page.waitForFunction(() => window.sgTest.audio().resting &&
          window.sgTest.audio().state === 'suspended', { timeout: 30000 }).catch(async () => {
          assert.fail('the sound should rest after a silence: ' +
            JSON.stringify(await page.evaluate(() => window.sgTest.audio())));
        });
        assert.equal(await page.$eval('#sound-notice', (e) => e.hidden), true,
          'a resting output is no reason to ask for a gesture');
      }
      const tonesBefore = await page.evaluate(() => {
        window.sgTest.listen();
        return window.sgTest.toneLog().length;
      });
      await page.keyboard.press('ArrowUp');
      // Until the program has started both tones, the output has played a tenth of a second past
      // the last sound heard, and as much has been played as was sent (or "never").
      const heard = await page.evaluate(async (from) => {
        const giveUp = performance.now() + 60000;
        for (;;) {
          const seen = { ...(await window.sgTest.heard()), audio: window.sgTest.audio(),
            tones: window.sgTest.toneLog().slice(from).filter((t) => t.hz > 0) };
          const now = seen.audio.seconds * seen.audio.rate;
          if ((seen.tones.length >= 2 && seen.first >= 0 && now > seen.last + 0.1 * seen.audio.rate &&
            seen.count === seen.posted) || performance.now() > giveUp) return seen;
          await new Promise((ok) => setTimeout(ok, 20));
        }
      }, tonesBefore);
      assert.deepEqual(heard.tones.map((t) => [Math.round(t.hz), t.units]), [[1000, 32], [500, 32]],
        `the program sounds the refusal (${state})`);
      assert.ok(heard.posted > 0, `the module sends the refusal (${state})`);
      // Nothing lost on the way: not to the wake, not to the queue's limit.
      assert.equal(heard.count, heard.posted, `every sample sent should be played (${state}): ` +
        `${heard.count} of ${heard.posted} not silent`);
      assert.equal(heard.audio.state, 'running', `after a tone (${state}) the output plays`);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });

test('touch controls: the handicap typed and edited, a warhead, a launch; pause and screenshot',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openGame(chromium.browser, site.url, { touch: true });
    const tap = async (key) => {
      const button = await page.$(`[data-key="${key}"]`);
      assert.ok(button, `a touch button with data-key="${key}"`);
      await button.tap();
    };

    // Every control is shown beside or under the picture, none over it.
    const overlap = await page.evaluate(() => {
      const screen = document.getElementById('screen').getBoundingClientRect();
      return [...document.querySelectorAll('[data-key]')].filter((b) => {
        const r = b.getBoundingClientRect();
        return r.width === 0 || (r.left < screen.right && r.right > screen.left &&
          r.top < screen.bottom && r.bottom > screen.top);
      }).map((b) => b.dataset.key);
    });
    assert.deepEqual(overlap, [], 'touch controls hidden or covering the picture');

    // Sound waits for a first gesture, and the page says so until then.
    const noticeShown = () => page.$eval('#sound-notice', (e) => e.getClientRects().length > 0);
    assert.ok(await noticeShown(), 'before any gesture the page should ask for one for sound');

    await waitForText(page, '5=JUNIOR');
    // The digits show while the game waits for a number.
    await page.waitForFunction(() => document.body.dataset.wait === 'number', { timeout: 5000 });
    await pause(100);
    await expectPrompt(page, () => tap('7'), '? 7', 'tapping 7');
    await page.waitForFunction(() => document.getElementById('sound-notice').getClientRects()
      .length === 0, { timeout: 3000 }).catch(() => {});
    assert.ok(!(await noticeShown()), 'after a tap the sound notice should go');
    await expectPrompt(page, () => tap('backspace'), '?', 'tapping Backspace');
    await expectPrompt(page, () => tap('0'), '? 0', 'tapping 0');
    await tap('enter');
    await waitForText(page, 'WHAT SIZE');
    await page.waitForFunction(() => document.body.dataset.wait === 'digit', { timeout: 5000 });
    await pause(100);
    await tap('9');
    await waitForText(page, 'PRESS ANY KEY');
    await pause(100);
    // Where the game waits for any key, a tap on the picture is that key.
    await page.tap('#screen');
    await waitForText(page, 'NUV');
    await sightAt(page, 100, 0);  // the first pass has moved it
    await tap('down');
    const at = await sightAt(page, 100, 10);
    assert.ok(at.lit > 0.8 && at.x === 100 && at.y === 10,
      `the down button should move the sight to (100, 10); found ${JSON.stringify(at)}`);
    await expectLaunch(page, () => tap('esc'), 'the launch button');

    // The toolbar's pause holds the battle still; pressed again, it goes on.
    const picture = () => page.evaluate(() => Array.from(window.sgTest.pixels()).join(''));
    // Held once the pass under way has drawn: two looks a fifth of a second apart alike. (On a
    // phone upright the page's buttons are behind Menu; a tap on one closes the menu.)
    await page.tap('#btn-menu');
    await page.tap('#btn-pause');
    const held = await until(async () => {
      const before = await picture();
      await pause(200);
      return before === await picture() ? before : null;
    }, (still) => still !== null);
    assert.ok(held !== null, 'the battle should come to a stand when paused');

    // Meanwhile the screenshot button gives the canvas as a PNG of 320x200, pixel for pixel.
    const downloads = await catchDownloads(page);
    await page.tap('#btn-menu');
    await page.tap('#btn-shot');
    const png = readFileSync(await downloaded(downloads, '.png')).toString('base64');
    rmSync(downloads, { recursive: true, force: true });
    const shot = await page.evaluate(async (png) => {
      const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
      const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const copy = new OffscreenCanvas(image.width, image.height).getContext('2d');
      copy.drawImage(image, 0, 0);
      const screen = document.getElementById('screen');
      const a = copy.getImageData(0, 0, image.width, image.height).data;
      const b = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
      return { size: `${image.width}x${image.height}`, same: a.length === b.length &&
        a.every((v, i) => v === b[i]) };
    }, png);
    assert.deepEqual(shot, { size: '320x200', same: true }, 'the screenshot against the canvas');

    await pause(300);
    assert.ok(held === await picture(), 'the battle should stand still while paused');
    await page.tap('#btn-menu');
    await page.tap('#btn-pause');
    assert.ok(held !== await until(picture, (now) => now !== held),
      'the battle should go on after the pause');
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
  });

// The pause is the module's: a hidden tab pauses and showing it resumes, but only that pause; a
// pause the player took lasts until the player ends it.
test('pause: a hidden tab pauses until shown again, the player\'s own pause until resumed',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openGame(chromium.browser, site.url);
    await waitForText(page, '5=JUNIOR');
    const paused = () => page.$eval('#btn-pause', (e) => e.getAttribute('aria-pressed') === 'true');
    const setHidden = (hidden) => page.evaluate((hidden) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    const steps = [
      [() => setHidden(true), true, 'hiding the tab pauses'],
      [() => setHidden(false), false, 'showing it again ends that pause'],
      [() => page.click('#btn-pause'), true, 'the pause button pauses'],
      [() => setHidden(true), true, 'hidden while paused: still paused'],
      [() => setHidden(false), true, 'shown again: the player\'s pause must last'],
      [() => page.click('#btn-pause'), false, 'the pause button ends it'],
    ];
    for (const [step, expected, why] of steps) {
      await step();
      await pause(50);
      assert.equal(await paused(), expected, why);
    }
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
  });

// The standard gamepad's buttons that the game uses.
const kPad = { a: 0, b: 1, lb: 4, rb: 5, back: 8, start: 9, down: 13 };

test('a gamepad: the handicap by digit, rub-out and Start, a warhead, the sight and a launch',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openGame(chromium.browser, site.url);
    await plugFakeGamepad(page);
    const press = (button) => () => padPress(page, kPad[button]);

    await waitForText(page, '5=JUNIOR');
    await pause(100);
    await press('rb')();
    await expectPrompt(page, press('b'), '? 1', 'RB (digit 1) and B');
    await expectPrompt(page, press('back'), '?', 'Back');
    await press('lb')();
    await expectPrompt(page, press('b'), '? 0', 'LB (digit 0) and B');
    await press('start')();
    await waitForText(page, 'WHAT SIZE');
    await pause(100);
    await press('lb')();
    await press('b')();
    await waitForText(page, 'PRESS ANY KEY');
    await pause(100);
    await press('a')();
    await waitForText(page, 'NUV');
    await sightAt(page, 100, 0);  // the first pass has moved it
    await press('down')();
    const at = await sightAt(page, 100, 10);
    assert.ok(at.lit > 0.8 && at.x === 100 && at.y === 10,
      `the d-pad's down should move the sight to (100, 10); found ${JSON.stringify(at)}`);
    await expectLaunch(page, press('a'), 'the A button');
    assert.deepEqual(errors, [], 'no errors in the page');
    await page.close();
  });

test('replay: a recording of the native program, chosen with the replay button, plays the page',
  { timeout: 60000 }, async () => {
    // The native program's recording of the way to the controls screen, without its closing
    // "quit", so that the page plays on from there.
    const dir = runNative(['until 5=JUNIOR 10000', 'type 3', 'key enter', 'until WHAT SIZE 5000',
      'wait 100', 'key 4', 'until PRESS ANY KEY 5000', 'wait 100', ''].join('\n'), '12:00:00.00',
    { args: ['--record', 'recording.txt'] });
    const recording = join(dir, 'recording.txt');
    writeFileSync(recording, readFileSync(recording, 'utf8').replace(/^quit\n/m, ''));

    try {
      const { page, errors } = await openGame(chromium.browser, site.url);
      const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('#btn-replay')]);
      await chooser.accept([recording]);
      // The page starts again on the recording and, with no key from here, comes to the controls.
      await waitForText(page, 'PRESS ANY KEY', 20000);
      assert.deepEqual(errors, [], 'no errors in the page');
      await page.close();
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  });
