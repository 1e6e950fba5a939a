// Replays: a recording (from a file, or a shared link) is checked, then the module is started
// again with it; while it plays the page says so, and says why one cannot be replayed.
import { $, canvas, state, test } from './shared.js';
import { wakeSoon, withStrings } from './program.js';

// A recording plays from the program's start, so the page starts the module again with it (in
// this page: a recording of any size, no storage in between). The running program is dropped.
// What the next start of the module replays: at first, the game of a shared link the page was
// opened with (see share.js).
let pendingReplay = null;
let replayWatch = 0;
// How the module is started again with a recording (or with none: null); start.js tells.
let restartWith = () => {};
export function whenRestarting(restart) {
  restartWith = restart;
}
// What the next start of the module replays.
export function setPendingReplay(text) {
  pendingReplay = text;
}

// Starts `text` as a recording (from the replay button, a shared link, ...). A recording that
// cannot be replayed is refused with its reason and line, and the game on the page plays on.
// Returns false when refused (or the page cannot run the game at all).
export function startReplay(text, name = 'The recording') {
  text = String(text);
  hideReplayError();
  if (state.startFailed) return false;
  if (!state.running) {
    // The module has not started its program yet: it takes the recording as it starts.
    pendingReplay = text;
    return true;
  }
  const why = withStrings([text], (at) => Module.UTF8ToString(Module._sg_web_check_recording(at)));
  if (why) {
    showReplayError(`${name} cannot be replayed: ${why}`);
    return false;
  }
  restartWith(text);
  return true;
}

// Called by the module as its program starts.
export function takeReplay() {
  const text = pendingReplay;
  pendingReplay = null;
  if (text !== null) watchReplay();
  return text;
}

// The module could not read the recording it was started with; it plays without it.
export function replayFailed(reason) {
  showReplayBanner(false);
  clearInterval(replayWatch);
  showReplayError(`The recording cannot be replayed: ${reason}. A new game starts instead.`);
}

// While the recording plays the page says so; the banner goes once the keys have taken over.
function watchReplay() {
  showReplayBanner(true);
  clearInterval(replayWatch);
  replayWatch = setInterval(() => {
    if (state.running && Module._sg_web_replaying() === 1) return;
    if (state.running) {
      clearInterval(replayWatch);
      showReplayBanner(false);
    }
  }, 250);
}

export function showReplayBanner(shown) {
  $('replay-banner').hidden = !shown;
  test.replaying = shown;
}

export function showReplayError(message) {
  $('replay-error-text').textContent = message;
  $('replay-error').hidden = false;
  $('btn-replay-error').focus();
}
function hideReplayError() {
  $('replay-error').hidden = true;
}

$('btn-take-over').addEventListener('click', () => {
  if (state.running) Module._sg_web_end_replay();
  wakeSoon();
  clearInterval(replayWatch);
  showReplayBanner(false);
  canvas.focus();
});
$('btn-new-game').addEventListener('click', () => restartWith(null));
$('btn-replay-error').addEventListener('click', () => {
  hideReplayError();
  canvas.focus();
});

$('btn-replay').addEventListener('click', () => $('replay-file').click());
$('replay-file').addEventListener('change', (e) => {
  const file = e.target.files && e.target.files[0];
  e.target.value = '';  // the same file chosen again is a new choice
  if (!file) return;
  file.text().then((text) => startReplay(text, file.name),
    (error) => showReplayError(`${file.name} cannot be read: ${error.message || error}`));
});
