// Gamepads: the standard layout's buttons and left stick passed to the module while a pad is
// connected, and the digit the shoulder buttons choose shown for a moment.
import { $, state } from './shared.js';
import { showPaused, wakeSoon } from './program.js';

// The standard gamepad layout's buttons, by index, as the module's pad buttons.
const PAD_BUTTONS = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11,
  13: 12, 14: 13, 15: 14, 16: 5 };

const padState = new Map();
let padDigitTimer = 0;
function pollPads() {
  if (!state.running || !navigator.getGamepads) return;
  let any = false;
  for (const pad of navigator.getGamepads()) {
    if (!pad) continue;
    any = true;
    const last = padState.get(pad.index) || { buttons: [], axes: [0, 0] };
    pad.buttons.forEach((b, i) => {
      const down = b.pressed;
      if (down !== !!last.buttons[i] && i in PAD_BUTTONS) {
        Module._sg_web_pad_button(PAD_BUTTONS[i], down ? 1 : 0);
        wakeSoon();
        showPaused();
      }
      last.buttons[i] = down;
    });
    for (let axis = 0; axis < 2 && axis < pad.axes.length; ++axis) {
      const value = Math.round(Math.max(-1, Math.min(1, pad.axes[axis])) * 32767);
      if (value !== last.axes[axis]) {
        Module._sg_web_pad_axis(axis, value);
        wakeSoon();
      }
      last.axes[axis] = value;
    }
    padState.set(pad.index, last);
  }
  if (any) requestAnimationFrame(pollPads);
}
window.addEventListener('gamepadconnected', () => requestAnimationFrame(pollPads));


// The shoulder buttons choose a digit, B types it: shown for a moment, as in the window.
export function padDigit(digit) {
  const shown = $('pad-digit');
  shown.textContent = `Digit ${digit}: B types it`;
  shown.hidden = false;
  clearTimeout(padDigitTimer);
  padDigitTimer = setTimeout(() => { shown.hidden = true; }, 2000);
}
