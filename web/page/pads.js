// Gamepads: the standard layout's buttons and left stick passed to the module while a pad is
// connected, and the digit the shoulder buttons choose shown for a moment.
import { $, state } from './shared.js';
import { showPaused, wakeSoon } from './program.js';

// The standard gamepad layout's buttons, by index, as the module's pad buttons.
const PAD_BUTTONS = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11,
  13: 12, 14: 13, 15: 14, 16: 5 };

const padState = new Map();
let padDigitTimer = 0;
// The pads are read once a frame only while one is connected: from its gamepadconnected event
// until the last one has gone (a page with none never asks the browser for them).
let polling = false;
function pollPads() {
  polling = false;
  if (!navigator.getGamepads) return;
  const pads = [...navigator.getGamepads()].filter((pad) => pad);
  if (pads.length === 0) return;
  for (const pad of state.running ? pads : []) {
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
  polling = true;
  requestAnimationFrame(pollPads);
}
window.addEventListener('gamepadconnected', () => {
  if (polling) return;  // one look a frame, however many pads
  polling = true;
  requestAnimationFrame(pollPads);
});
window.addEventListener('gamepaddisconnected', (e) => padState.delete(e.gamepad.index));

// The shoulder buttons choose a digit, B types it: shown for a moment, as in the window.
export function padDigit(digit) {
  const shown = $('pad-digit');
  shown.textContent = `Digit ${digit}: B types it`;
  shown.hidden = false;
  clearTimeout(padDigitTimer);
  padDigitTimer = setTimeout(() => { shown.hidden = true; }, 2000);
}
