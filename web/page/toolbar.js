// The page's own buttons beside the game: full screen, pause, the picture as a PNG and the game
// as a recording (saved as files, or shared where the browser shares files).
import { $, canvas, state } from './shared.js';
import { togglePause } from './program.js';
import { closeMenu, playerPauses } from './panels.js';
import { fit } from './picture.js';

export function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}

export function stamp() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
    `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
}

// Where the browser can share files (phones), the picture goes to the share sheet.
export function screenshot() {
  canvas.toBlob((blob) => {
    if (!blob) return;
    const name = `skyward-guard-${stamp()}.png`;
    const file = window.File ? new File([blob], name, { type: 'image/png' }) : null;
    if (file && navigator.canShare && navigator.canShare({ files: [file] })) {
      navigator.share({ files: [file], title: 'Skyward Guard' }).catch(() => {});
    } else {
      download(blob, name);
    }
  }, 'image/png');
}

export function toggleFullscreen() {
  const root = $('game');
  if (document.fullscreenElement) {
    document.exitFullscreen();
  } else if (root.requestFullscreen) {
    root.requestFullscreen().then(() => {
      // Esc launches: where the browser allows it, it stays the game's in full screen.
      if (navigator.keyboard && navigator.keyboard.lock) navigator.keyboard.lock(['Escape']);
    }, () => {});
  }
}
function showFullscreen() {
  const full = !!document.fullscreenElement;
  const button = $('btn-fullscreen');
  button.textContent = full ? 'Exit full screen' : 'Full screen';
  button.title = (full ? 'Leave full screen' : 'Full screen') + ' (F11; F6 returns to the game)';
  fit();
}
document.addEventListener('fullscreenchange', showFullscreen);

$('btn-fullscreen').addEventListener('click', toggleFullscreen);
$('btn-pause').addEventListener('click', () => {
  playerPauses();
  togglePause();
});
$('btn-shot').addEventListener('click', screenshot);
$('btn-record').addEventListener('click', () => {
  if (!state.running) return;
  const text = Module.UTF8ToString(Module._sg_web_recording());
  download(new Blob([text], { type: 'text/plain' }), `skyward-guard-${stamp()}.txt`);
});
$('btn-restart').addEventListener('click', () => location.reload());
// After a click or tap the keys go back to the game, not to the button (Space would press it
// again); pressed from the keyboard (no pointer: detail 0), the focus stays among the buttons.
for (const id of ['btn-fullscreen', 'btn-sound', 'btn-pause', 'btn-shot', 'btn-record']) {
  $(id).addEventListener('click', (e) => {
    if (e.detail > 0) {
      closeMenu();
      canvas.focus();
    }
  });
}

