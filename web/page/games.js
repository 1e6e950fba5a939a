// Your games: each battle that ends, won or lost, kept on this device (localStorage, one entry a
// game) with its recording to its end screen; listed best first, each replayed or made a link;
// forgotten on request. The same bound as the window's: the best 50 scores and the last 20 games.
import { $, canvas } from './shared.js';
import { closePanels, openPanel } from './panels.js';
import { startReplay } from './replay.js';
import { linkTo } from './share.js';

const PREFIX = 'skyward-guard-game:';
const BEST = 50;
const LAST = 20;
// A recording longer than this (a very long run) is not kept: the entry would crowd out the rest
// of the browser's storage for this site.
const MOST_CHARACTERS = 1 << 20;

const two = (n) => String(n).padStart(2, '0');
function dateText(d) {
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ` +
    `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

// An entry as it was written, or null when it is damaged.
function parse(text) {
  let game;
  try {
    game = JSON.parse(text);
  } catch (e) {
    return null;
  }
  const whole = (n) => Number.isInteger(n);
  if (!game || typeof game !== 'object' || typeof game.date !== 'string' ||
      !whole(game.handicap) || !whole(game.warhead) || !Number.isFinite(game.score) ||
      typeof game.won !== 'boolean' || typeof game.recording !== 'string' ||
      !game.recording.startsWith('# skyward-guard recording')) {
    return null;
  }
  return game;
}

const bestFirst = (a, b) => b.score - a.score || a.date.localeCompare(b.date) ||
  a.id.localeCompare(b.id);

// The kept games best first, and how many entries were damaged (skipped, each said once).
export function keptGames() {
  const games = [];
  let damaged = 0;
  try {
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (!key || !key.startsWith(PREFIX)) continue;
      const game = parse(localStorage.getItem(key));
      if (game) {
        games.push({ ...game, id: key.slice(PREFIX.length) });
      } else {
        damaged++;
        console.warn(`skyward-guard: a damaged kept game (${key}) was skipped`);
      }
    }
  } catch (e) {
    // Storage refused (private mode): nothing kept.
  }
  return { games: games.sort(bestFirst), damaged };
}

// The games neither among the best nor among the last go.
function bound(games) {
  const staying = new Set(games.slice().sort(bestFirst).slice(0, BEST).map((g) => g.id));
  const latest = games.slice().sort((a, b) => b.date.localeCompare(a.date) || b.id.localeCompare(a.id));
  for (const game of latest.slice(0, LAST)) staying.add(game.id);
  for (const game of games) {
    if (!staying.has(game.id)) localStorage.removeItem(PREFIX + game.id);
  }
}

// Called by the module as each game ends (never for a game a recording plays).
export function gameEnded({ won, score, handicap, warhead, recording }) {
  if (recording.length > MOST_CHARACTERS) {
    console.warn('skyward-guard: the game was not kept: its recording is over 1 MB');
    return;
  }
  const date = dateText(new Date());
  let id = date.replace(/[-: ]/g, '').replace(/^(\d{8})/, '$1-');
  try {
    for (let n = 2; localStorage.getItem(PREFIX + id) !== null; n++) id = `${id.split('~')[0]}~${n}`;
    localStorage.setItem(PREFIX + id, JSON.stringify({ date, handicap, warhead, score, won, recording }));
    bound(keptGames().games);
  } catch (e) {
    console.warn(`skyward-guard: the game was not kept: ${e.message || e}`);
  }
  if ($('games-panel').open) showGames();
}

function button(text, label, action) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  b.setAttribute('aria-label', label);
  b.addEventListener('click', action);
  return b;
}

function showGames() {
  const { games, damaged } = keptGames();
  const list = $('games-list');
  list.textContent = '';
  for (const game of games) {
    const item = document.createElement('li');
    const what = `${game.date}: handicap ${game.handicap}, warhead ${game.warhead}, ` +
      `score ${game.score}, ${game.won ? 'won' : 'lost'}`;
    const text = document.createElement('span');
    text.textContent = what;
    item.append(text, ' ',
      button('Replay', `Replay the game of ${game.date}`, () => {
        closePanels();
        canvas.focus();
        startReplay(game.recording, `The game of ${game.date}`);
      }), ' ',
      button('Link', `A link to the game of ${game.date}`, async () => {
        openPanel('share-panel', null);
        $('share-status').textContent = 'Making the link…';
        const link = await linkTo(game.recording);
        $('share-link').value = link;
        $('share-link').select();
        $('share-status').textContent =
          `The link (${link.length} characters) replays the game of ${game.date} to its end.`;
      }));
    list.appendChild(item);
  }
  const notes = [];
  if (games.length === 0) notes.push('No games kept yet: each battle that ends is kept here.');
  if (damaged > 0) notes.push(`${damaged} damaged entr${damaged === 1 ? 'y was' : 'ies were'} skipped.`);
  $('games-status').textContent = notes.join(' ');
  $('btn-games-forget').disabled = games.length === 0 && damaged === 0;
}

export function forgetGames() {
  try {
    const keys = [];
    for (let i = 0; i < localStorage.length; i++) {
      const key = localStorage.key(i);
      if (key && key.startsWith(PREFIX)) keys.push(key);
    }
    keys.forEach((key) => localStorage.removeItem(key));
  } catch (e) {
    // Nothing was kept.
  }
}

$('btn-games').addEventListener('click', () => {
  showGames();
  openPanel('games-panel', $('btn-games'));
});
$('btn-games-forget').addEventListener('click', () => {
  forgetGames();
  showGames();
  $('btn-games-close').focus();
});
