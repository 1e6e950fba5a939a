// The page's own share of the keys and the pad, where a slip would reach the game unseen by the
// other tests: which Alt is which, keys typed while paused, and a full push of the stick.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  openGame, pause, plugFakeGamepad, screenRows, siteAndBrowser, waitForText,
} from './harness.js';

const kHandicapRow = 11;  // "  4=PRACTICE ... 5=JUNIOR   ? " and what is typed after it
// The paused program looks at its keys at least this often (and at once when woken); a key typed
// while paused is dropped at that look.
const kPausedLookMs = 500;

const shared = siteAndBrowser();

// Waits until the handicap prompt's row ends with `shown`, saying what it shows if it never does.
async function expectPrompt(page, shown, what) {
  try {
    await page.waitForFunction((row, shown) =>
      window.sgTest.screenText().split('\n')[row].trimEnd().endsWith(shown),
    { timeout: 5000, polling: 10 }, kHandicapRow, shown);
  } catch {
    const rows = await screenRows(page);
    assert.fail(`after ${what} the handicap prompt should end with "${shown}"; ` +
      `its row is "${rows[kHandicapRow]}"`);
  }
}

// A keydown as the browser sends it; `altGraph` as a layout's AltGr key reports itself.
function keydown(page, init, altGraph = false) {
  return page.evaluate((init, altGraph) => {
    const event = new KeyboardEvent('keydown',
      { ...init, modifierAltGraph: altGraph, bubbles: true, cancelable: true });
    window.dispatchEvent(event);
    return event.getModifierState('AltGraph') === altGraph;
  }, init, altGraph);
}

test('the page keeps left and right Alt apart, drops keys typed while paused, and takes a ' +
  'full push of the stick', { timeout: 60000 }, async () => {
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
  await waitForText(page, '5=JUNIOR');

  // Left Alt with a letter is the PC's Alt code, which types nothing at a prompt; AltGr is how a
  // layout reaches its third characters, and types them ("@" on German keyboards).
  assert.ok(await keydown(page, { code: 'KeyX', key: 'x', altKey: true }),
    'a plain Alt keydown should not report AltGraph');
  assert.ok(await keydown(page, { code: 'KeyQ', key: '@', altKey: true }, true),
    'the browser should report AltGraph for the AltGr keydown');
  await expectPrompt(page, '? @', 'left Alt+X and AltGr+Q (@)');
  await page.keyboard.press('Backspace');
  await expectPrompt(page, '?', 'Backspace');

  // A key typed while paused reaches nothing, not even after the pause.
  await page.click('#btn-pause');
  await page.waitForFunction(() => !document.getElementById('paused').hidden, { timeout: 5000 });
  await page.keyboard.press('3');
  await pause(kPausedLookMs + 200);
  await page.click('#btn-pause');
  await page.waitForFunction(() => document.getElementById('paused').hidden, { timeout: 5000 });
  await page.keyboard.press('4');
  await expectPrompt(page, '? 4', 'typing 3 while paused, then 4 after it');

  await page.keyboard.press('Enter');
  await waitForText(page, 'WHAT SIZE');
  await page.keyboard.press('9');
  await waitForText(page, 'PRESS ANY KEY');

  // The stick pushed all the way right is a key: the controls screen ends and the battle begins.
  await plugFakeGamepad(page);
  await page.evaluate(() => {
    window.sgPad.axes[0] = 1;
    window.sgPad.timestamp = performance.now();
  });
  await waitForText(page, 'NUV');
  await page.evaluate(() => {
    window.sgPad.axes[0] = 0;
    window.sgPad.timestamp = performance.now();
  });
  assert.deepEqual(errors, [], 'no errors in the page');
  await page.close();
});
