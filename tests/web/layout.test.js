// The page's layouts and controls: axe-core clean at the prompt, in a battle, in the help and at
// the end notice; every control reached by keyboard alone without a key taken from the game; the
// panels modal dialogs by keyboard; on touch, buttons a finger can hit and a tap on the picture
// only where the game waits for any key; a phone upright laid out for it, a pause the player
// chose outlasting the menu; in each viewport the picture's size, every label whole, no scroll,
// and no jump when notices come and go.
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

// The buttons shown whose label does not fit in them (cut, or running out of them).
const cutLabels = (page) => page.$$eval('button', (bs) => bs.filter((b) => b.getClientRects().length &&
  getComputedStyle(b).visibility === 'visible' &&
  (b.scrollWidth > b.clientWidth || b.scrollHeight > b.clientHeight)).map((b) => b.id || b.textContent));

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
    await page.waitForSelector('#help-panel[open]');
    await expectNoViolations(page, 'in the help');
    assert.equal(await page.evaluate(() => window.sgTest && document.getElementById('paused')
      .hidden), false, 'the game stands still while the help covers it');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('help-panel').open);
    await page.keyboard.press('F6');

    await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 90000);
    await pause(100);
    await page.keyboard.press('n');
    await page.waitForFunction(() => window.sgTest.ended === true, { timeout: 5000 });
    await page.waitForSelector('#ended:not([hidden])');
    // What can do nothing more is disabled; the end notice offers to start again, focused.
    assert.deepEqual(await page.evaluate(() => ({
      dead: [...document.querySelectorAll('#toolbar button')].filter((b) => b.disabled).map((b) => b.id),
      focused: document.activeElement.id })),
    { dead: ['btn-pause', 'btn-shot'], focused: 'btn-restart' }, 'once the program has ended');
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
    assert.equal(await page.$eval('#help-panel', (p) => p.open), true, 'the help opens');
    assert.ok((await focused()).length > 0 && await page.evaluate(() =>
      document.getElementById('help-panel').contains(document.activeElement)),
    'the focus goes into the help');
    const helpText = await page.$eval('#help-panel', (p) => p.textContent);
    for (const words of ['F6', 'Tab', 'Arrows', 'Launch', 'tap on the picture']) {
      assert.ok(helpText.includes(words), `the help should mention "${words}"`);
    }
    await page.keyboard.press('Escape');
    assert.equal(await page.$eval('#help-panel', (p) => p.open), false, 'Esc closes the help');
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
    assert.deepEqual(await cutLabels(page), [], `${where}: every button's label whole`);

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
      if (height < 600 || height > width) steps.push(['the menu opens', () => page.tap('#btn-menu')]);
    }
    for (const [what, step] of steps) {
      await step();
      await pause(150);
      const now = await measure(page);
      assert.deepEqual(now, first, `${where}: the picture should not move when ${what}`);
    }
    assert.deepEqual(await cutLabels(page), [], `${where}: every button's label whole, the menu's too`);
    assert.deepEqual(errors, [], `${where}: no errors`);
    await page.close();
  }
});

test('full screen: the picture and its keys, and a button to leave it', { timeout: 60000 },
  async () => {
    const { page, errors } = await openIn(844, 390, true);
    const paused = () => page.evaluate(() => window.Module._sg_web_paused());
    // Full screen asks for landscape where the browser lets it (asked of a stand-in here).
    await page.evaluate(() => {
      window.orientationAsked = [];
      Object.defineProperty(screen.orientation, 'lock', { configurable: true,
        value: (o) => { window.orientationAsked.push(o); return Promise.resolve(); } });
    });
    await page.tap('#btn-menu');
    assert.equal(await paused(), 2, 'the game stands still while the menu covers it');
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
    assert.deepEqual(await page.evaluate(() => window.orientationAsked), ['landscape'],
      'full screen on a phone asks for landscape');
    await page.tap('#btn-menu');
    await page.tap('#btn-fullscreen');
    await page.waitForFunction(() => !document.fullscreenElement, { timeout: 5000 });
    assert.equal(await page.$eval('#btn-fullscreen', (b) => b.textContent), 'Full screen');
    assert.deepEqual(errors, []);
    await page.close();
  });

test('panels are modal dialogs by keyboard: the focus in, at their top, Tab kept inside, Esc ' +
  'closes them and gives the focus back; the focus frame only where the keyboard put the focus',
{ timeout: 90000 }, async () => {
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
  await page.setViewport({ width: 1280, height: 800 });
  await waitForText(page, '5=JUNIOR');
  await pause(200);
  // The picture has the focus as the page starts, without a frame; the keyboard's way back to it
  // (F6 there and back) shows one, a click on it none.
  const frame = () => page.evaluate(() => ({ focused: document.activeElement.id,
    outline: getComputedStyle(document.getElementById('screen')).outlineStyle }));
  assert.deepEqual(await frame(), { focused: 'screen', outline: 'none' }, 'as the page starts');
  await page.keyboard.press('F6');
  await page.keyboard.press('F6');
  assert.deepEqual(await frame(), { focused: 'screen', outline: 'solid' }, 'back by F6');
  await page.click('#screen');
  assert.deepEqual(await frame(), { focused: 'screen', outline: 'none' }, 'after a click');

  const look = (id) => page.evaluate((id) => {
    const panel = document.getElementById(id);
    const box = panel.getBoundingClientRect();
    const title = panel.querySelector('h2').getBoundingClientRect();
    return { open: panel.open, modal: panel.matches(':modal'), inside: panel.contains(document.activeElement),
      focused: document.activeElement.id || document.activeElement.tagName, scrolled: panel.scrollTop,
      titleShown: title.top >= box.top && title.bottom <= box.bottom && box.top >= 0,
      pausedBy: window.Module._sg_web_paused() };
  }, id);
  for (const { opener, id } of [{ opener: 'btn-help', id: 'help-panel' },
    { opener: 'btn-share', id: 'share-panel' }]) {
    await page.keyboard.press('F6');
    await page.focus(`#${opener}`);
    await page.keyboard.press('Enter');
    await page.waitForFunction((id) => document.getElementById(id).open, { timeout: 5000 }, id);
    await pause(200);
    const opened = await look(id);
    assert.deepEqual({ ...opened, focused: undefined },
      { open: true, modal: true, inside: true, focused: undefined, scrolled: 0, titleShown: true,
        pausedBy: 2 }, `${id} opens modal, the focus in it, at its top, the game held`);
    // Round the panel's controls both ways: never out of it.
    const reached = new Set();
    for (const shift of [false, true]) {
      if (shift) await page.keyboard.down('Shift');
      for (let i = 0; i < 6; ++i) {
        await page.keyboard.press('Tab');
        const now = await look(id);
        assert.ok(now.inside && now.open, `${id}: ${shift ? 'Shift+' : ''}Tab ${i + 1} left ` +
          `the panel for ${now.focused}`);
        reached.add(now.focused);
      }
      if (shift) await page.keyboard.up('Shift');
    }
    assert.ok(reached.size >= 2, `${id}: Tab should go round its controls: ${[...reached]}`);
    await page.keyboard.press('Escape');
    await page.waitForFunction((id) => !document.getElementById(id).open, { timeout: 5000 }, id);
    const closed = await look(id);
    assert.deepEqual([closed.focused, closed.pausedBy], [opener, 0],
      `Esc closes ${id}, gives the focus back to ${opener} and the game goes on`);
    await page.keyboard.press('F6');
  }
  assert.deepEqual(errors, []);
  await page.close();
});

test('a phone upright: the picture the full width at the top, the keys right under it, the ' +
  'buttons behind Menu, a hint to turn it', { timeout: 90000 }, async () => {
  for (const [width, height] of [[390, 844], [412, 915], [360, 640]]) {
    const where = `${width}x${height}`;
    const { page, errors } = await openIn(width, height, true);
    await waitForText(page, '5=JUNIOR');
    await pause(200);
    const layout = () => page.evaluate(() => {
      const box = (e) => e.getBoundingClientRect().toJSON();
      const seen = (e) => e.getClientRects().length > 0 && getComputedStyle(e).visibility !== 'hidden';
      const keys = [...document.querySelectorAll('#touch button')].filter(seen).map(box);
      return { picture: box(document.getElementById('screen')),
        keysTop: Math.min(...keys.map((k) => k.top)), keysBottom: Math.max(...keys.map((k) => k.bottom)),
        toolbar: [...document.querySelectorAll('#toolbar button')].filter(seen).length,
        menu: seen(document.getElementById('btn-menu')) && box(document.getElementById('btn-menu')),
        hint: seen(document.getElementById('turn-hint')) && document.getElementById('turn-hint').textContent,
        hintBox: box(document.getElementById('turn-hint')),
        notices: box(document.getElementById('notices')),
        scrolls: document.scrollingElement.scrollHeight > innerHeight };
    });
    const seen = await layout();
    assert.deepEqual({ x: seen.picture.x, y: seen.picture.y, width: seen.picture.width,
      height: seen.picture.height }, { x: 0, y: 0, width, height: Math.floor((width * 3) / 4) },
    `${where}: the picture the full width, at the top`);
    const gap = seen.keysTop - seen.picture.bottom;
    assert.ok(gap >= 0 && gap <= 16, `${where}: the keys right under the picture (${gap} px)`);
    assert.equal(seen.toolbar, 0, `${where}: the page's buttons behind Menu`);
    assert.ok(seen.menu && seen.menu.bottom <= height && seen.menu.top >= seen.keysBottom,
      `${where}: Menu under the keys, on the screen: ${JSON.stringify(seen.menu)}`);
    assert.match(seen.hint || '', /Turn the phone.*bigger picture/, `${where}: the hint`);
    assert.ok(seen.hintBox.bottom <= height && seen.hintBox.top >= seen.keysBottom,
      `${where}: the hint on the screen`);
    assert.ok(seen.notices.height >= 40 && seen.notices.top >= seen.keysBottom &&
      seen.notices.bottom <= height, `${where}: the notices' strip on the screen, under the keys: ` +
      JSON.stringify(seen.notices));
    assert.equal(seen.scrolls, false, `${where}: no scroll`);
    assert.deepEqual(await cutLabels(page), [], `${where}: every label whole`);
    assert.deepEqual(errors, [], `${where}: no errors`);
    await page.close();
  }
});

test('a pause the player chose outlasts the menu; the menu\'s Pause says what it does',
  { timeout: 60000 }, async () => {
    const { page, errors } = await openIn(390, 844, true);
    await waitForText(page, '5=JUNIOR');
    const seen = () => page.evaluate(() => ({ by: window.Module._sg_web_paused(),
      button: document.getElementById('btn-pause').textContent,
      pressed: document.getElementById('btn-pause').getAttribute('aria-pressed') }));
    const steps = [
      ['the menu opens: the game held, Pause pauses', () => page.tap('#btn-menu'),
        { by: 2, button: 'Pause', pressed: 'false' }],
      ['Pause in the menu: the menu closes, the player\'s pause stays', () => page.tap('#btn-pause'),
        { by: 1, button: 'Resume', pressed: 'true' }],
      ['the menu again: Resume', () => page.tap('#btn-menu'), { by: 1, button: 'Resume', pressed: 'true' }],
      ['the menu closed by Menu: still paused', () => page.tap('#btn-menu'),
        { by: 1, button: 'Resume', pressed: 'true' }],
      ['the menu opens once more', () => page.tap('#btn-menu'), { by: 1, button: 'Resume', pressed: 'true' }],
      ['Resume: the game goes on as the menu closes', () => page.tap('#btn-pause'),
        { by: 0, button: 'Pause', pressed: 'false' }],
      ['the menu opened and closed: the game goes on', async () => {
        await page.tap('#btn-menu');
        await page.tap('#btn-menu');
      }, { by: 0, button: 'Pause', pressed: 'false' }],
    ];
    for (const [what, step, expected] of steps) {
      await step();
      await pause(100);
      assert.deepEqual(await seen(), expected, what);
    }
    assert.deepEqual(errors, []);
    await page.close();
  });
