// Your games in the page: a lost game kept as its end screen shows, still there after a reload
// beside a damaged entry (skipped and said), listed, replayed to the same end screen (and not
// kept again), made a link, and forgotten.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { openGame, pause, screenRows, siteAndBrowser, startBattle, waitForText } from './harness.js';

const shared = siteAndBrowser();
const PREFIX = 'skyward-guard-game:';

const keptEntries = (page) => page.evaluate((prefix) => Object.keys(localStorage)
  .filter((key) => key.startsWith(prefix)).sort(), PREFIX);
const listed = (page) => page.$$eval('#games-list li span', (spans) => spans.map((s) => s.textContent));

async function openGames(page) {
  await page.click('#btn-games');
  await page.waitForFunction(() => document.getElementById('games-panel').open);
}
async function pressInList(page, index, label) {
  await page.evaluate((i, text) => {
    const item = document.querySelectorAll('#games-list li')[i];
    [...item.querySelectorAll('button')].find((b) => b.textContent === text).click();
  }, index, label);
}

test('your games: kept, listed best first after a reload, a damaged entry skipped, replayed, ' +
  'linked, forgotten', { timeout: 300000 }, async () => {
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url,
    { timeOfDay: [9, 15, 30] });
  assert.deepEqual(await keptEntries(page), [], 'a new profile keeps nothing');

  // A lost game at handicap 0, warhead 9: kept as its end screen asks to play again.
  await startBattle(page);
  await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 90000);
  await page.waitForFunction((prefix) => Object.keys(localStorage)
    .some((key) => key.startsWith(prefix)), { timeout: 10000 }, PREFIX);
  const defeat = (await screenRows(page)).join('\n');
  const [key] = await keptEntries(page);
  const kept = JSON.parse(await page.evaluate((k) => localStorage.getItem(k), key));
  assert.deepEqual({ won: kept.won, score: kept.score, handicap: kept.handicap, warhead: kept.warhead },
    { won: false, score: Number(/SCORE IS +(\d+)/.exec(defeat)[1]), handicap: 0, warhead: 9 });
  assert.match(kept.recording, /^# skyward-guard recording/);

  // A damaged entry beside it, and a better game written as the page writes one.
  await page.evaluate((prefix, better) => {
    localStorage.setItem(`${prefix}20000101-000000`, '{"date": "2000-01-01 00:00:00", "sco');
    localStorage.setItem(`${prefix}19990101-000000`, JSON.stringify(better));
  }, PREFIX, { ...kept, date: '1999-01-01 00:00:00', score: 120, won: true });
  await page.reload({ waitUntil: 'load' });
  await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true);
  await openGames(page);
  const lines = await listed(page);
  assert.equal(lines.length, 2, `the two good games: ${lines}`);
  assert.match(lines[0], /^1999-01-01 00:00:00: handicap 0, warhead 9, score 120, won$/);
  assert.match(lines[1], /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d: handicap 0, warhead 9, score \d+, lost$/);
  assert.equal(await page.$eval('#games-status', (e) => e.textContent),
    '1 damaged entry was skipped.');

  // The lost game replays to the same defeat screen, and is not kept a second time.
  await pressInList(page, 1, 'Replay');
  await page.waitForFunction(() => window.sgTest.replaying === true, { timeout: 20000 });
  await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 90000);
  assert.equal((await screenRows(page)).join('\n'), defeat, 'the same end screen');
  await pause(500);
  assert.equal((await keptEntries(page)).length, 3, 'the replay kept nothing new');

  // A kept game becomes a link.
  await openGames(page);
  await pressInList(page, 1, 'Link');
  await page.waitForFunction(() => document.getElementById('share-link').value.length > 0,
    { timeout: 5000 });
  assert.ok((await page.$eval('#share-link', (e) => e.value)).startsWith(`${shared.site.url}#replay=`));
  assert.ok(await page.$eval('#share-panel', (e) => e.open),
    'the share panel stays open when the games panel it replaced says it has closed');
  await page.click('#btn-share-close');

  // Forgotten: every entry, the damaged one too.
  await openGames(page);
  await page.click('#btn-games-forget');
  assert.deepEqual(await listed(page), []);
  assert.match(await page.$eval('#games-status', (e) => e.textContent), /^No games kept yet/);
  assert.deepEqual(await keptEntries(page), []);
  assert.deepEqual(errors, []);
  await page.close();
});
