// Calls into the game's module: its sleeps and wakes, strings passed in, keys typed by name, and
// the pause it owns (as the page shows it).
import { $, state } from './shared.js';

// The program sleeps between its steps; whatever the page gives it (a key, a pause) wakes it at
// once rather than at the end of its sleep.
let wakeProgram = null;
let sleepTimer = 0;
export function sleep(ms, wakeUp) {
  const wake = () => {
    if (wakeProgram !== wake) return;
    wakeProgram = null;
    clearTimeout(sleepTimer);
    wakeUp();
  };
  wakeProgram = wake;
  sleepTimer = setTimeout(wake, ms);
}
// The program is dropped where it sleeps (the page starts another): it is never woken again.
export function dropProgram() {
  wakeProgram = null;
  clearTimeout(sleepTimer);
}
export function wakeSoon() {
  const wake = wakeProgram;
  if (wake) Promise.resolve().then(wake);
}

// The module's exports are called directly: its main() sleeps between steps, and ccall takes
// a call made during such a sleep for an asynchronous one.
export function withStrings(strings, f) {
  const pointers = strings.map((text) => {
    const size = Module.lengthBytesUTF8(text) + 1;
    const at = Module._malloc(size);
    Module.stringToUTF8(text, at, size);
    return at;
  });
  try {
    return f(...pointers);
  } finally {
    pointers.forEach((at) => Module._free(at));
  }
}

export function typeKeyName(name) {
  if (!state.running) return false;
  const typed = withStrings([String(name)], (at) => Module._sg_web_key_name(at)) === 1;
  wakeSoon();
  return typed;
}

// The module owns the pause and says who took it: the player's pause button (or key, or a pad's
// guide button) pauses or ends any pause; a hidden tab, the page's menu or a panel over the game
// pause as the player looking away, and their going ends only that pause.
const PAUSED_BY_PLAYER = 1, PAUSED_AWAY = 2;
const pausedBy = () => (state.running ? Module._sg_web_paused() : 0);

export function togglePause() {
  if (!state.running) return;
  Module._sg_web_toggle_pause();
  wakeSoon();
  showPaused();
}
// The pause button: under the menu or a panel (which hold the game already) it takes or ends
// the player's own pause, which outlasts them; the game stays held while they are open.
export function pauseButton() {
  if (!state.running) return;
  const by = pausedBy();
  if (state.covered && by === PAUSED_AWAY) {
    Module._sg_web_toggle_pause();  // the hold ends...
    Module._sg_web_toggle_pause();  // ...and the player's pause begins
  } else if (state.covered && by === PAUSED_BY_PLAYER) {
    Module._sg_web_toggle_pause();
    Module._sg_web_page_hidden(1);  // still held while the menu or panel is open
  } else {
    Module._sg_web_toggle_pause();
  }
  wakeSoon();
  showPaused();
}
export function pageHidden(hidden) {
  if (!state.running) return;
  Module._sg_web_page_hidden(hidden ? 1 : 0);
  wakeSoon();
  showPaused();
}
// The pause as the page shows it (a gamepad's guide button pauses from inside the module): the
// button says what it does, the notice why the game stands still.
export function showPaused() {
  const by = pausedBy();
  const players = by === PAUSED_BY_PLAYER || (by === PAUSED_AWAY && !state.covered);
  const notice = $('paused');
  notice.hidden = by === 0;
  notice.textContent = players
    ? 'Paused: Pause, the pause button or a gamepad\'s guide button resumes'
    : `Paused while the ${state.covered} is open`;
  const button = $('btn-pause');
  button.textContent = players ? 'Resume' : 'Pause';
  button.setAttribute('aria-pressed', players ? 'true' : 'false');
}
