// The touch screen's keys: the on-screen pad, digits and Launch, what the game waits for (which
// keys show), and a tap on the picture as the "any key" the game asks for.
import { $, canvas, state } from './shared.js';
import { typeKeyName } from './program.js';
import { gesture } from './sound.js';
import { fit } from './picture.js';

window.addEventListener('touchstart', () => {
  gesture();
  document.body.classList.add('touch');
  fit();
}, { passive: true });
if (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) {
  document.body.classList.add('touch');
}


// The on-screen keys: a press types the key at once; held arrows repeat like a keyboard's.
for (const button of document.querySelectorAll('#touch button[data-key]')) {
  let timer = null;
  const stop = () => { clearTimeout(timer); clearInterval(timer); timer = null; };
  button.addEventListener('pointerdown', (e) => {
    e.preventDefault();
    gesture();
    const name = button.dataset.key;
    typeKeyName(name);
    if (['up', 'down', 'left', 'right'].includes(name)) {
      stop();
      timer = setTimeout(() => { timer = setInterval(() => typeKeyName(name), 50); }, 400);
    }
  });
  for (const type of ['pointerup', 'pointercancel', 'pointerleave']) {
    button.addEventListener(type, stop);
  }
  button.addEventListener('contextmenu', (e) => e.preventDefault());
}

// What the game waits for shows the keys for it (the digits, Y/N) on a touch screen.
const KEY_WAITS = ['play', 'any', 'number', 'digit', 'yesno'];
const keyWait = () => (state.running ? KEY_WAITS[Module._sg_web_key_wait()] || 'play' : 'play');
function showKeyWait() {
  const wait = keyWait();
  if (document.body.dataset.wait !== wait) document.body.dataset.wait = wait;
}
setInterval(showKeyWait, 100);
// The picture is a key only where the game waits for any key; elsewhere a tap does nothing.
canvas.addEventListener('click', () => {
  if (keyWait() === 'any') typeKeyName('space');
});
$('btn-keys').addEventListener('click', () => {
  const open = document.body.classList.toggle('keys-open');
  $('btn-keys').setAttribute('aria-expanded', String(open));
});
