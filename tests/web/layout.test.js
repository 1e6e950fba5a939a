// The page's layouts and controls: axe-core clean at the prompt, in a battle, in the help and at
// the end notice; every control reached by keyboard alone without a key taken from the game; on
// touch, buttons a finger can hit and a tap on the picture only where the game waits for any
// key; in each viewport the picture's size, no scroll, and no jump when notices come and go.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { test } from 'node:test';
import {
  openGame, pause, screenRows, siteAndBrowser, startBattle, waitForText,
} from './harness.js';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'),
  'utf8');
const kHandicapRow = 11;

const shared = siteAndBrowser();

// axe-core's violations on the page as it is now (every rule it runs by default).
async function expectNoViolations(page, where) {
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axeSource);
  const violations = await page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ['violations'] });
    return result.violations.map((v) => ({ id: v.id, impact: v.impact,
      nodes: v.nodes.slice(0, 4).map((n) => n.target.join(' ')) }));
  });
  assert.deepEqual(violations, [], `axe-core ${where}: ${JSON.stringify(violations)}`);
}

const waitFor = (page, wait) => page.waitForFunction((w) => document.body.dataset.wait === w,
  { timeout: 10000 }, wait).catch(async () => {
  assert.fail(`the page should show that the game waits for "${wait}"; it shows "${
    await page.evaluate(() => document.body.dataset.wait)}"`);
});

// The picture's box, and whether the page can scroll either way.
const measure = (page) => page.evaluate(() => {
  const r = document.getElementById('screen').getBoundingClientRect();
  const root = document.scrollingElement;
  return { x: r.x, y: r.y, width: r.width, height: r.height,
    scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth ||
      document.body.scrollHeight > innerHeight };
});

// Opens the game in a viewport, as a phone or tablet (touch) or as a desktop.
async function openIn(width, height, touch) {
  const page = await shared.chromium.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.emulate({ userAgent: await shared.chromium.browser.userAgent(),
    viewport: { width, height, deviceScaleFactor: 1, isMobile: touch, hasTouch: touch } });
  await page.goto(shared.site.url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true,
    { timeout: 20000 });
  return { page, errors };
}

test('axe-core finds no violation at the prompt, in a battle, in the help and at the end notice',
  { timeout: 150000 }, async () => {
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
    await page.setViewport({ width: 1280, height: 800 });
    await waitForText(page, '5=JUNIOR');
    await expectNoViolations(page, 'at the prompt');
    await startBattle(page);
    await waitForText(page, 'NUV');
    await expectNoViolations(page, 'in a battle');
    const before = await measure(page);

    await page.focus('#btn-help');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#help-panel:not([hidden])');
    await expectNoViolations(page, 'in the help');
    assert.equal(await page.evaluate(() => window.sgTest && document.getElementById('paused')
      .hidden), false, 'the game stands still while the help covers it');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#help-panel', { hidden: true });
    await page.keyboard.press('F6');

    await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 90000);
    await pause(100);
    await page.keyboard.press('n');
    await page.waitForFunction(() => window.sgTest.ended === true, { timeout: 5000 });
    await page.waitForSelector('#ended:not([hidden])');
    await expectNoViolations(page, 'at the end notice');
    assert.deepEqual(await measure(page), before,
      'the picture should not move when the end notice comes');
    assert.deepEqual(errors, []);
    await page.close();
  });

test('keyboard alone: F6 to the buttons and back, Tab through them, none of it taken by the game',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
    await waitForText(page, '5=JUNIOR');
    await pause(200);
    const row = async () => (await screenRows(page))[kHandicapRow].trimEnd();
    const focused = () => page.evaluate(() => document.activeElement.id);
    const promptBefore = await row();
    assert.equal(await focused(), 'screen', 'the game has the keys at first');

    // Out of the game: F6; then Tab goes through every control as on any page.
    await page.keyboard.press('F6');
    const reached = [await focused()];
    for (let i = 0; i < 8; ++i) {
      await page.keyboard.press('Tab');
      reached.push(await focused());
    }
    assert.deepEqual(reached, ['btn-fullscreen', 'btn-sound', 'btn-pause', 'btn-shot',
      'btn-record', 'btn-replay', 'btn-share', 'btn-games', 'btn-help'],
    'Tab through the page controls');
    await page.keyboard.press('7');  // on a button: a digit is no answer to the game
    await pause(200);
    assert.equal(await row(), promptBefore, 'no key (F6, Tab, 7) should reach the game from ' +
      'the buttons; the prompt shows what was typed');

    // Each control works from the keyboard.
    await page.focus('#btn-sound');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#btn-sound', (b) => b.textContent), 'Sound off');
    assert.equal(await focused(), 'btn-sound', 'a button pressed from the keyboard keeps focus');
    await page.keyboard.press('Tab');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#btn-pause', (b) => b.getAttribute('aria-pressed')), 'true');
    await page.keyboard.press('Space');
    assert.equal(await page.$eval('#btn-pause', (b) => b.getAttribute('aria-pressed')), 'false');
    await page.focus('#btn-help');
    await page.keyboard.press('Enter');
    assert.equal(await page.$eval('#help-panel', (p) => p.hidden), false, 'the help opens');
    assert.ok((await focused()).length > 0 && await page.evaluate(() =>
      document.getElementById('help-panel').contains(document.activeElement)),
    'the focus goes into the help');
    const helpText = await page.$eval('#help-panel', (p) => p.textContent);
    for (const words of ['F6', 'Tab', 'Arrows', 'Launch', 'tap on the picture']) {
      assert.ok(helpText.includes(words), `the help should mention "${words}"`);
    }
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#help-panel', (p) => p.hidden), true, 'Esc closes the help');
    // Shift+Tab from the first button reaches the picture; F6 from anywhere on the page too.
    await page.focus('#btn-fullscreen');
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    assert.equal(await focused(), 'screen', 'Shift+Tab from the first button: the picture');
    await page.focus('#btn-record');
    await page.keyboard.press('F6');
    assert.equal(await focused(), 'screen', 'F6 from a button: back to the game');
    await page.keyboard.press('5');
    await page.waitForFunction((r) => window.sgTest.screenText().split('\n')[r].trimEnd()
      .endsWith('? 5'), { timeout: 3000 }, kHandicapRow).catch(async () =>
      assert.fail(`back in the game, 5 should be typed at the prompt: "${await row()}"`));

    // The way out is told where a keyboard player looks.
    const titles = await page.$$eval('#toolbar button', (bs) => bs.map((b) => [b.id, b.title]));
    for (const [id, title] of titles) assert.match(title, /F6/, `${id}'s title tells F6`);
    assert.match(await page.$eval('#help', (p) => p.textContent), /F6/, 'the help line tells F6');
    assert.deepEqual(errors, []);
    await page.close();
  });

test('touch: the keys the game waits for, a tap on the picture only for "any key", 44 px buttons',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openIn(390, 844, true);
    const visibleKeys = () => page.$$eval('#touch [data-key]', (bs) => bs
      .filter((b) => getComputedStyle(b).visibility === 'visible').map((b) => b.dataset.key));
    await waitForText(page, '5=JUNIOR');
    await waitFor(page, 'number');
    assert.deepEqual((await visibleKeys()).sort(), ['0', '1', '2', '3', '4', '5', '6', '7', '8',
      '9', 'backspace', 'down', 'enter', 'esc', 'left', 'right', 'up'].sort(),
    'at the number prompt: digits, Backspace and Enter beside the arrows and Launch');
    const row = async () => (await screenRows(page))[kHandicapRow].trimEnd();
    const prompt = await row();
    await page.tap('#screen');
    await pause(300);
    assert.equal(await row(), prompt, 'a tap on the picture types nothing at the number prompt');

    // Every button a finger can hit, its label inside it.
    const small = await page.$$eval('button', (bs) => bs.filter((b) => b.getClientRects().length &&
      getComputedStyle(b).visibility === 'visible').map((b) => {
      const r = b.getBoundingClientRect();
      return { id: b.id || b.dataset.key, w: r.width, h: r.height, fits: b.scrollWidth <= b.clientWidth };
    }).filter((b) => b.w < 44 || b.h < 44 || !b.fits));
    assert.deepEqual(small, [], 'touch buttons of 44 CSS px or more with their label inside');

    await page.tap('#touch [data-key="0"]');
    await page.tap('#touch [data-key="enter"]');
    await waitForText(page, 'WHAT SIZE');
    await waitFor(page, 'digit');
    await page.tap('#screen');
    await pause(300);
    assert.ok((await screenRows(page)).join('\n').includes('WHAT SIZE'),
      'a tap on the picture does not choose a warhead');
    await page.tap('#touch [data-key="9"]');
    await waitForText(page, 'PRESS ANY KEY');
    await waitFor(page, 'any');
    assert.deepEqual((await visibleKeys()).sort(), ['down', 'esc', 'left', 'right', 'up'],
      'where any key will do, no prompt keys but a hint to tap the picture');
    // What went into the key buffer, as the page's recording has it: the taps at the number and
    // warhead prompts typed nothing.
    const keysTyped = () => page.evaluate(() => window.Module.UTF8ToString(
      window.Module._sg_web_recording()).split('\n').filter((l) => l.startsWith('key ')));
    assert.deepEqual(await keysTyped(), ['key 0', 'key enter', 'key 9'],
      'only the tapped keys should be typed before "press any key"');
    await page.tap('#screen');
    await waitForText(page, 'NUV');
    await waitFor(page, 'play');
    assert.deepEqual((await keysTyped()).slice(3), ['key space'],
      'where the game waits for any key, the tap on the picture is one');
    await page.tap('#screen');
    await pause(200);
    assert.equal((await keysTyped()).length, 4, 'in a battle a tap on the picture is no key');
    // In the battle the prompt's keys are one tap away.
    await page.tap('#btn-keys');
    assert.ok((await visibleKeys()).includes('y') && (await visibleKeys()).includes('5'),
      'the 123 button shows the prompt keys');
    assert.deepEqual(errors, []);
    await page.close();
  });

// The viewports a player would use: phones both ways and a tablet by touch, two desktops.
const kViewports = [
  { width: 390, height: 844, touch: true },
  { width: 844, height: 390, touch: true, minHeightShare: 0.85 },
  { width: 1024, height: 768, touch: true },
  { width: 1280, height: 800, touch: false },
  { width: 1920, height: 1080, touch: false },
];

test('viewports: the picture as large as the layout allows, no scroll, no jump', {
  timeout: 120000 }, async () => {
  for (const { width, height, touch, minHeightShare } of kViewports) {
    const where = `${width}x${height}${touch ? ' (touch)' : ''}`;
    const { page, errors } = await openIn(width, height, touch);
    await waitForText(page, '5=JUNIOR');
    await pause(200);
    const first = await measure(page);
    assert.equal(first.scrolls, false, `${where}: the page should not scroll`);
    if (minHeightShare) {
      assert.ok(first.height >= minHeightShare * height, `${where}: the picture should be at ` +
        `least ${minHeightShare * 100} % of the height; it is ${first.width}x${first.height}`);
    }
    // Touch tablets and phones on their side: keys beside the picture, so it is larger than
    // with the keys under it.
    if (touch && width > height) {
      const keys = await page.$eval('#touch .side', (e) => e.getBoundingClientRect().left);
      assert.ok(keys >= first.x + first.width, `${where}: the keys beside the picture`);
    }
    assert.ok(first.width >= 0.6 * Math.min(width, (height * 4) / 3), `${where}: a picture of ` +
      `${first.width}x${first.height} is too small`);

    // Notices come and go; the menu and the prompt keys open: the picture stays where it is.
    const steps = [
      ['the sound notice goes', () => page.mouse.click(2, 2)],
      ['pause', () => page.$eval('#btn-pause', (b) => b.click())],
      ['resume', () => page.$eval('#btn-pause', (b) => b.click())],
      ['a gamepad digit', () => page.evaluate(() => window.Module.sgPage.padDigit(4))],
      ['the end notice comes', () => page.evaluate(() => {
        document.getElementById('ended').hidden = false;
      })],
      ['the end notice goes', () => page.evaluate(() => {
        document.getElementById('ended').hidden = true;
      })],
    ];
    if (touch) {
      steps.push(['the prompt keys open', () => page.$eval('#btn-keys', (b) => b.click())]);
      if (height < 600) steps.push(['the menu opens', () => page.tap('#btn-menu')]);
    }
    for (const [what, step] of steps) {
      await step();
      await pause(150);
      const now = await measure(page);
      assert.deepEqual(now, first, `${where}: the picture should not move when ${what}`);
    }
    assert.deepEqual(errors, [], `${where}: no errors`);
    await page.close();
  }
});

test('full screen: the picture and its keys, and a button to leave it', { timeout: 60000 },
  async () => {
    const { page, errors } = await openIn(844, 390, true);
    const paused = () => page.evaluate(() => window.Module._sg_web_paused());
    await page.tap('#btn-menu');
    assert.equal(await paused(), 1, 'the game stands still while the menu covers it');
    await page.tap('#btn-fullscreen');
    await page.waitForFunction(() => !!document.fullscreenElement, { timeout: 5000 });
    assert.equal(await paused(), 0, 'and goes on when the menu closes');
    await pause(200);
    const shown = await page.evaluate(() => {
      const visible = (e) => e.getClientRects().length > 0 &&
        getComputedStyle(e).visibility === 'visible';
      return { label: document.getElementById('btn-fullscreen').textContent,
        picture: visible(document.getElementById('screen')),
        launch: visible(document.querySelector('[data-key="esc"]')),
        arrows: visible(document.querySelector('[data-key="up"]')),
        others: [...document.querySelectorAll('#toolbar button')]
          .filter((b) => b.id !== 'btn-fullscreen' && b.getClientRects().length).map((b) => b.id) };
    });
    assert.deepEqual(shown, { label: 'Exit full screen', picture: true, launch: true,
      arrows: true, others: [] }, 'in full screen');
    await page.tap('#btn-menu');
    await page.tap('#btn-fullscreen');
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
    assert.equal(await page.$eval('#btn-fullscreen', (b) => b.textContent), 'Full screen');
    assert.deepEqual(errors, []);
    await page.close();
  });
