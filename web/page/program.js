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

// The module owns the pause: the player's pause button (or key) pauses or ends any pause; a
// hidden tab pauses, and showing it again ends only that pause.
export function togglePause() {
  if (!state.running) return;
  Module._sg_web_toggle_pause();
  wakeSoon();
  showPaused();
}
export function pageHidden(hidden) {
  if (!state.running) return;
  Module._sg_web_page_hidden(hidden ? 1 : 0);
  wakeSoon();
  showPaused();
}
const isPaused = () => state.running && Module._sg_web_paused() === 1;
// The pause as the page shows it (a gamepad's guide button pauses from inside the module).
export function showPaused() {
  const paused = isPaused();
  $('paused').hidden = !paused;
  const button = $('btn-pause');
  button.textContent = paused ? 'Resume' : 'Pause';
  button.setAttribute('aria-pressed', paused ? 'true' : 'false');
}
