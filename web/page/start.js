// Starting the game's module (skyward-guard.js, which runs skyward-guard.wasm): its program
// compiled once, the page's side of it handed over, started again for a replay, and its end.
import { $, canvas, state, test } from './shared.js';
import { dropProgram, sleep } from './program.js';
import { failStart } from './failure.js';
import { present } from './picture.js';
import { audio, audioRate, audioSeconds, postModuleAudio, showSoundState, wakeAudio } from './sound.js';
import { padDigit } from './pads.js';
import { replayFailed, setPendingReplay, showReplayBanner, takeReplay, whenRestarting } from './replay.js';

// The program, compiled once and instantiated for every start of the module. Its fetch is the
// one the module's own loader would make; its failures are told apart for the message.
let compiled = null;
function compileProgram() {
  if (!compiled) {
    const load = () => fetch('skyward-guard.wasm', { credentials: 'same-origin' }).then((reply) => {
      if (!reply.ok) throw Object.assign(new Error(`HTTP ${reply.status} for skyward-guard.wasm`), { kind: 'fetch' });
      return reply;
    }, (error) => { throw Object.assign(error, { kind: 'fetch' }); });
    compiled = load().then((reply) => (WebAssembly.compileStreaming
      ? WebAssembly.compileStreaming(reply).catch((error) => {
        // A server that sends another type than application/wasm: compiled from the bytes.
        if (error instanceof WebAssembly.CompileError) throw error;
        return load().then((again) => again.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes));
      })
      : reply.arrayBuffer().then((bytes) => WebAssembly.compile(bytes))));
    compiled.catch(() => { compiled = null; });
  }
  return compiled;
}

function instantiateWasm(imports, receive) {
  if (state.startFailed) return {};  // said already (opened from a file, say): nothing to load
  compileProgram()
    .then((module) => WebAssembly.instantiate(module, imports).then((instance) => [instance, module]))
    .then(([instance, module]) => receive(instance, module), (error) => {
      failStart(error.kind === 'fetch' ? 'fetch' : 'compile', error.message || String(error));
    });
  return {};
}

// The module's script, added to the page (again for each start); if it cannot be loaded, that
// is said.
function loadModuleScript() {
  const script = document.createElement('script');
  script.src = 'skyward-guard.js';
  script.addEventListener('error', () => failStart('fetch', 'skyward-guard.js could not be loaded'));
  document.body.appendChild(script);
}

function ended(status) {
  state.ended = true;
  test.ended = true;
  test.exitStatus = status;
  $('ended').hidden = false;
  $('ended').querySelector('p').textContent =
    status === 0 ? 'The program has ended.' : `The program has ended (status ${status}).`;
  showSoundState();
  $('btn-restart').focus();
}

// What the module is started with (again for each replay).
const moduleConfig = () => ({
  canvas,
  instantiateWasm,
  onAbort: (what) => failStart('stopped', String(what)),
  sgPage: {
    present,
    sleep,
    audioSeconds,
    audioRate,  // asked for
    postAudio: postModuleAudio,
    wakeAudio,
    ended,
    padDigit,
    takeReplay,
    replayFailed,
  },
  onRuntimeInitialized: () => { state.running = true; },
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
});

// The running program is dropped, and the module started again: with the recording `replay`
// (or none: null).
function restartModule(replay) {
  dropProgram();
  state.running = false;
  state.ended = false;
  Object.assign(test, { ready: false, ended: false, exitStatus: null });
  $('ended').hidden = true;
  $('paused').hidden = true;
  showReplayBanner(false);
  if (audio.clear) audio.clear();
  setPendingReplay(replay);
  window.Module = moduleConfig();
  // The module's script runs again in this page, over its own globals; the one that says it has
  // run already is the only one it declares without a value, so it would keep it: cleared.
  window.calledRun = undefined;
  loadModuleScript();
  canvas.focus();
}
whenRestarting(restartModule);

// The first start: the program compiles while the module's script loads and runs (its failures
// are said when the module asks for it). Nothing starts where the page has said it cannot.
export function startGame() {
  window.Module = moduleConfig();
  if (state.startFailed) return;
  compileProgram().catch(() => {});
  loadModuleScript();
}
