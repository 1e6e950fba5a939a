// A game shared as a link: a whole lost game played in the page, its link replayed by the native
// program to the same end, written again by the native program and played back in the page to
// the same defeat screen; a native recording's link played in the page, then the player takes
// over; the player's choices remembered and forgotten.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';
import {
  openGame, pause, repoRoot, runNative, screenRows, siteAndBrowser, startBattle, waitForText,
} from './harness.js';

const nativePath = process.env.SG_NATIVE || join(repoRoot, 'build/app/skyward-guard');

const shared = siteAndBrowser();

// The native program's link ("#replay=...") to the game in `file` (a recording or a link).
function nativeLink(dir, file) {
  const run = spawnSync(nativePath, ['--link', file], { cwd: dir, encoding: 'utf8' });
  assert.equal(run.status, 0, `--link should make a link: ${run.stderr}`);
  return run.stdout.trim();
}

// Plays to the defeat screen at handicap 0, warhead 9, with no key in the battle.
async function loseAGame(page) {
  await startBattle(page);
  await waitForText(page, 'ALL CITIES HAVE BEEN DESTROYED', 90000);
}

test('share: a lost game\'s link replays natively and, written again there, in the page',
  { timeout: 300000 }, async () => {
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url, { timeOfDay: [9, 15, 30] });
    await loseAGame(page);
    const defeat = await screenRows(page);
    await pause(100);
    await page.keyboard.press('n');
    await page.waitForFunction(() => window.sgTest.ended === true, { timeout: 5000 });

    await page.click('#btn-share');
    await page.waitForFunction(() => document.getElementById('share-link').value.length > 0,
      { timeout: 5000 });
    const link = await page.$eval('#share-link', (e) => e.value);
    assert.ok(link.startsWith(`${shared.site.url}#replay=`), `a link to this page: ${link.slice(0, 80)}`);
    // What a whole lost game at handicap 0 costs as a link.
    console.log(`# share link of a whole lost game at handicap 0: ${link.length} characters`);
    assert.ok(link.length <= 2000, `the link should be short enough to share: ${link.length}`);
    await page.close();

    // The native program replays the link text to the same end.
    const dir = runNative(`${link}\n`, '12:00:00.00',
      { replay: true, after: 'end\nstate end.json\n' });
    const end = JSON.parse(readFileSync(join(dir, 'end.json'), 'utf8'));
    const score = Number(/SCORE IS +(\d+)/.exec(defeat.join('\n'))[1]);
    assert.deepEqual({ score: end.score, handicap: end.handicap, warhead: end.warhead_size,
      cities: end.city_table.filter((c) => c.alive).length, key: end.key_text },
    { score, handicap: 0, warhead: 9, cities: 0, key: 'n' }, 'the page\'s link played natively');

    // Written again by the native program's own compressor, the link plays in the page to the
    // same defeat screen, row for row.
    writeFileSync(join(dir, 'page.link'), `${link}\n`);
    const again = nativeLink(dir, 'page.link');
    // (Both are zlib's now, so the two links are alike; links of the native program's own former
    // compressor are played in the next test.)
    const replay = await openGame(shared.chromium.browser, shared.site.url + again);
    // Read in the page as soon as it shows (the replay's "N" follows at once).
    const shown = await replay.page.waitForFunction(() => {
      const text = window.sgTest.screenText();
      return text.includes('ALL CITIES HAVE BEEN DESTROYED') && text;
    }, { timeout: 90000, polling: 1 });
    assert.deepEqual((await shown.jsonValue()).split('\n'), defeat,
      'the defeat screen replayed from the native link, as it was played');
    await replay.page.waitForFunction(() => window.sgTest.ended === true, { timeout: 10000 });
    assert.equal(await replay.page.evaluate(() => location.hash), '',
      'the address drops the link once taken, so a reload starts a new game');
    assert.deepEqual([...errors, ...replay.errors], []);
    await replay.page.close();
  });

test('share: a native recording\'s link plays in the page, then the player plays on',
  { timeout: 120000 }, async () => {
    // The native program's game up to the warhead choice, recorded, then made a link.
    const dir = runNative('until 5=JUNIOR 10000\ntype 3\nkey enter\nuntil WHAT SIZE 5000\n',
      '09:15:00.00', { args: ['--record', 'recording.txt'] });
    const recording = readFileSync(join(dir, 'recording.txt'), 'utf8').replace(/^quit\n/m, '');
    writeFileSync(join(dir, 'recording.txt'), recording);
    const link = nativeLink(dir, 'recording.txt');
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url + link);
    // No key from here: the replay types the handicap and Enter.
    await waitForText(page, 'WHAT SIZE', 20000);
    // The recording has run out: the keys are the player's now.
    await pause(300);
    await page.keyboard.press('5');
    await waitForText(page, 'PRESS ANY KEY', 5000);
    // A link the native program wrote with its former compressor, before links went through
    // zlib, still plays.
    const former = readFileSync(join(repoRoot, 'tests/data/links/game.link'), 'utf8').trim();
    const old = await openGame(shared.chromium.browser, shared.site.url + former);
    await old.page.waitForFunction(() => window.sgTest.replaying === true, { timeout: 20000 });
    assert.equal(await old.page.$eval('#replay-error', (e) => e.hidden), true);
    assert.deepEqual(old.errors, []);
    await old.page.close();
    // A link that is cut short says nothing wrong to the game and starts a new one.
    const cut = await openGame(shared.chromium.browser, shared.site.url + link.slice(0, link.length - 10));
    await waitForText(cut.page, '5=JUNIOR', 20000);
    assert.deepEqual([...errors, ...cut.errors], []);
    await page.close();
    await cut.page.close();
  });

// A link that unpacks past the 16 MiB a recording may hold is refused while it is read, with the
// limit, and the game on the page plays on; a long one within it replays.
test('share: a link is read within the limit a recording has', { timeout: 120000 }, async () => {
  const link = (recording) => `#replay=${deflateRawSync(Buffer.from(recording), { level: 9 })
    .toString('base64').replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')}`;
  const over = 'reads 3\nkey 3\n' + '# a long note\n'.repeat(Math.ceil((16 << 20) / 14));
  const { page, errors } = await openGame(shared.chromium.browser, shared.site.url + link(over));
  await page.waitForFunction(() => !document.getElementById('replay-error').hidden,
    { timeout: 20000 });
  const said = await page.$eval('#replay-error-text', (e) => e.textContent);
  assert.match(said, /holds more than 16 MiB, the most a recording may hold/, said);
  await waitForText(page, '5=JUNIOR', 20000);
  assert.equal(await page.evaluate(() => window.sgTest.replaying), false);
  // Within the limit (3.5 MiB of notes), with the handicap typed by the recording.
  const within = 'reads 1\nkey 3\nkey enter\n' + '# a long note\n'.repeat(1 << 18);
  const replay = await openGame(shared.chromium.browser, shared.site.url + link(within));
  await waitForText(replay.page, 'WHAT SIZE', 20000);
  assert.deepEqual([...errors, ...replay.errors], []);
  await page.close();
  await replay.page.close();
});

test('remembered choices: sound off survives a reload until forgotten', { timeout: 60000 },
  async () => {
    const { page, errors } = await openGame(shared.chromium.browser, shared.site.url);
    await page.click('#btn-sound');
    assert.equal(await page.$eval('#btn-sound', (b) => b.textContent), 'Sound off');
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true);
    assert.equal(await page.$eval('#btn-sound', (b) => b.textContent), 'Sound off',
      'sound off is remembered');
    await page.click('#btn-help');
    await page.click('#btn-forget');
    assert.equal(await page.$eval('#btn-sound', (b) => b.textContent), 'Sound on');
    await page.reload({ waitUntil: 'load' });
    await page.waitForFunction(() => window.sgTest && window.sgTest.ready === true);
    assert.equal(await page.$eval('#btn-sound', (b) => b.textContent), 'Sound on',
      'forgotten: the default again');
    assert.equal(await page.evaluate(() => localStorage.getItem('skyward-guard-choices')), null);
    assert.deepEqual(errors, []);
    await page.close();
  });
