// Failures as the modules meet them: said by the page's first script (skyward-guard-page.js,
// which says them even where the modules cannot run); here the program is dropped when one is.
import { state } from './shared.js';
import { dropProgram } from './program.js';
import { showReplayBanner } from './replay.js';

// Says why the game cannot start or go on: `kind` is one of the first script's (file, no-wasm,
// fetch, compile, stopped), `detail` what the browser said.
export function failStart(kind, detail) {
  window.sgFailStart(kind, detail);
}

window.addEventListener('sg-start-failed', () => {
  dropProgram();
  state.running = false;
  showReplayBanner(false);
});
