// The keyboard: the game's keys passed to the module while the picture has the focus, F6 between
// the game and the page's buttons, and the keys the page keeps (full screen, picture, pause).
import { canvas, state } from './shared.js';
import { togglePause, wakeSoon, withStrings } from './program.js';
import { gesture } from './sound.js';
import { closePanels, toPageControls } from './panels.js';
import { screenshot, toggleFullscreen } from './toolbar.js';

// Modifier bits, as the module's key map reads them.
const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_LEFT_ALT = 4, MOD_RIGHT_ALT = 8, MOD_CAPS = 16,
  MOD_NUM = 32;
// Keys the page keeps for itself, as the module reports them (2 + its window key).
const PAGE_FULLSCREEN = 3, PAGE_SCREENSHOT = 5, PAGE_PAUSE = 6;

function modifiers(e) {
  let bits = 0;
  if (e.shiftKey) bits |= MOD_SHIFT;
  if (e.ctrlKey) bits |= MOD_CTRL;
  const altGraph = e.getModifierState && e.getModifierState('AltGraph');
  if (altGraph) bits |= MOD_RIGHT_ALT;
  else if (e.altKey) bits |= MOD_LEFT_ALT;
  if (e.getModifierState && e.getModifierState('CapsLock')) bits |= MOD_CAPS;
  if (e.getModifierState && e.getModifierState('NumLock')) bits |= MOD_NUM;
  return bits;
}

// The game has the keys while the picture has the focus (or nothing has). F6 goes from the game
// to the page's buttons and back: the game reads every other key, F6 only as "any key", where
// any other key serves. On the buttons, keys work as on any page (Tab, Enter, Space, Esc).
const PAGE_SWITCH_KEY = 'F6';
function gameHasKeys() {
  const at = document.activeElement;
  return !at || at === canvas || at === document.body;
}
window.addEventListener('keydown', (e) => {
  gesture();
  if (e.key === PAGE_SWITCH_KEY && !e.ctrlKey && !e.altKey && !e.metaKey) {
    e.preventDefault();
    if (gameHasKeys()) toPageControls();
    else { closePanels(); canvas.focus(); }
    return;
  }
  if (!gameHasKeys()) {
    if (e.key === 'Escape' && closePanels()) e.preventDefault();
    return;
  }
  if (!state.running || e.metaKey || e.isComposing) return;
  if (e.key === 'Tab' && document.activeElement !== canvas) return;  // into the page's controls
  if (document.activeElement !== canvas) canvas.focus();
  const result = withStrings([e.code || '', e.key || ''],
    (code, key) => Module._sg_web_key_down(code, key, modifiers(e)));
  if (result === 0) return;
  e.preventDefault();
  wakeSoon();
  if (e.repeat && result !== 1) return;
  if (result === PAGE_FULLSCREEN) toggleFullscreen();
  else if (result === PAGE_SCREENSHOT) screenshot();
  else if (result === PAGE_PAUSE) togglePause();
});
window.addEventListener('pointerdown', gesture);
