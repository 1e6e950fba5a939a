// Replays: a recording (from a file, or a shared link read here) is checked, then the module is
// started again with it; while it plays the page says so, and says why one cannot be replayed.
import { $, canvas, state, test } from './shared.js';
import { wakeSoon, withStrings } from './program.js';

export const LINK_MARKER = '#replay=';
// The most a recording may hold, a link's included: the native program's limit.
export const MAX_RECORDING_BYTES = 16 * 1024 * 1024;
const mib = (bytes) => `${Number.isInteger(bytes / 1048576) ? bytes / 1048576
  : (bytes / 1048576).toFixed(1)} MiB`;

// The recording a link carries, read here with the browser's DecompressionStream (the module is
// built without a DEFLATE reader), chunk by chunk as it comes, never past the limit; the lines
// after the link's own go on after it. Rejects with the reason.
async function recordingOfLink(text) {
  const at = text.indexOf(LINK_MARKER);
  const data = /^[A-Za-z0-9_-]*/.exec(text.slice(at + LINK_MARKER.length))[0];
  if (!data) throw new Error('the link carries no game after "#replay="');
  if (data.length % 4 === 1) {
    throw new Error('the link\'s game is cut short (its length is no base64url length)');
  }
  const binary = atob(data.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  const reader = new Blob([bytes]).stream()
    .pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const parts = [];
  let size = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      size += value.length;
      if (size > MAX_RECORDING_BYTES) {
        reader.cancel().catch(() => {});
        throw new RangeError(`the link's game holds more than ${mib(MAX_RECORDING_BYTES)}, ` +
          'the most a recording may hold');
      }
      parts.push(value);
    }
  } catch (error) {
    if (error instanceof RangeError) throw error;
    throw new Error('the link\'s game is damaged');
  }
  let recording = await new Blob(parts).text();
  const lineEnd = text.indexOf('\n', at);
  if (lineEnd >= 0 && lineEnd + 1 < text.length) {
    if (recording && !recording.endsWith('\n')) recording += '\n';
    recording += text.slice(lineEnd + 1);
  }
  return recording;
}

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
  if (text.length > 2 * MAX_RECORDING_BYTES) {  // a link's text is never longer than that
    showReplayError(`${name} cannot be replayed: it holds more than ` +
      `${mib(MAX_RECORDING_BYTES)}, the most a recording may hold`);
    return false;
  }
  if (text.includes(LINK_MARKER)) {
    // A link is read here first; its recording then starts as any other.
    recordingOfLink(text).then((recording) => startRecording(recording, name),
      (error) => showReplayError(`${name} cannot be replayed: ${error.message}`));
    return true;
  }
  return startRecording(text, name);
}

function startRecording(text, name) {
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
  if (file.size > MAX_RECORDING_BYTES) {
    showReplayError(`${file.name} cannot be replayed: it holds ${mib(file.size)}, and a ` +
      `recording may hold no more than ${mib(MAX_RECORDING_BYTES)}`);
    return;
  }
  file.text().then((text) => startReplay(text, file.name),
    (error) => showReplayError(`${file.name} cannot be read: ${error.message || error}`));
});
