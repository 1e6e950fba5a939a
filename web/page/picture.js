// The game's picture: the canvas sized to the largest 4:3 box its stage holds, and the module's
// frames drawn into it (only the rectangle that changed).
import { canvas, stage, test } from './shared.js';

const context2d = canvas.getContext('2d', { alpha: false });

// The largest 4:3 box that fits the stage; the canvas keeps its own 320 or 640 x 200 pixels.
export function fit() {
  const width = stage.clientWidth;
  const height = stage.clientHeight;
  const w = Math.max(1, Math.floor(Math.min(width, height * 4 / 3)));
  canvas.style.width = w + 'px';
  canvas.style.height = Math.floor(w * 3 / 4) + 'px';
}
window.addEventListener('resize', fit);
if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
fit();

let image = null;
// The module's frame as RGBA bytes; only the rectangle x, y, w, h has changed since the last.
export function present(pointer, width, height, x, y, w, h) {
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
    image = null;
  }
  if (!image) {
    image = context2d.createImageData(width, height);
    x = 0; y = 0; w = width; h = height;
  }
  // Only the changed rows are copied: a blinking cursor touches a few of them.
  const from = y * width * 4, to = (y + h) * width * 4;
  image.data.set(Module.HEAPU8.subarray(pointer + from, pointer + to), from);
  context2d.putImageData(image, 0, 0, x, y, w, h);
  test.ready = true;
}
