// The page's first script, a classic one: it runs where the page's modules (page/*.js) cannot,
// so that whatever stops the game from starting is said where the picture would be, with what to
// do: the page opened as a file, no WebAssembly, a file of the site missing or broken. It also
// makes the test hooks' object, which the modules fill in (page/test-hooks.js).
//
// Hooks for the browser tests (kept exactly; none of them is part of the visible page):
//   window.sgTest.ready            true once the first frame has been drawn
//   window.sgTest.screenText()     the 25 text rows joined by "\n", UTF-8 (as headless `text`)
//   window.sgTest.pixels()         Uint8Array of the 320x200 graphics pixels, values 0..3
//   window.sgTest.toneLog()        [{ms, hz, units}] for every tone started since load (hz 0: silence)
//   window.sgTest.samplesRendered() audio samples produced so far
//   window.sgTest.ended            true once the program has ended; sgTest.exitStatus its status
//   window.sgTest.key(name)        presses a key by the headless script's name (up, esc, 7, ...)
//   window.sgTest.audio()          the sound output's path, state, rate, clock, latencies, and
//                                  whether it rests after a silence or wakes from it (extra)
//   window.sgTest.listen(), heard() what the worklet plays from now on: its first and last frame
//                                  not silent, and the page's time when the first was played
//   window.sgTest.failure          why the game could not start (file, no-wasm, fetch, compile,
//                                  stopped), or null; #failure says it on the page
//   window.sgTest.replaying        true while the page shows that a recording plays
// The canvas is #screen; the touch keys are buttons with data-key (the script key name they
// type); #ended says the program has ended; #sound-notice asks for a gesture; the toolbar's
// buttons are #btn-fullscreen, #btn-sound, #btn-pause, #btn-shot, #btn-record, #btn-replay.
'use strict';

(function () {
  // Whole from the start, as the page is before the game's program runs; the modules put in the
  // hooks that read the program (page/test-hooks.js).
  window.sgTest = {
    ready: false,
    ended: false,
    exitStatus: null,
    failure: null,
    replaying: false,
    screenText: () => '',
    pixels: () => new Uint8Array(320 * 200),
    toneLog: () => [],
    samplesRendered: () => 0,
    key: () => false,
    audio: () => ({ path: 'none', state: 'none', rate: 0, seconds: 0, baseLatency: 0,
      outputLatency: 0, resting: false, waking: false, wokeInMs: 0 }),
    listen: () => false,
    heard: () => Promise.resolve(null),
  };

  const kServeHint = 'Serve the folder instead: in the game\'s source folder run "make serve-web" ' +
    'and open the address it prints, or serve this folder with any static web server (for ' +
    'example "python3 -m http.server" run inside it) and open it from there.';
  const kFailures = {
    file: ['The game cannot start from a file on disk',
      'Browsers do not load the game\'s WebAssembly from a page opened as a file (file://).',
      kServeHint],
    'no-wasm': ['This browser cannot run the game',
      'The game is a WebAssembly program, and this browser has no WebAssembly (it may be switched ' +
      'off by a setting or a policy).',
      'Open the page in a current browser, or allow WebAssembly for this site.'],
    fetch: ['The game\'s program could not be loaded',
      'Loading skyward-guard.wasm (or skyward-guard.js) from the server failed.',
      'Check the connection and reload the page. If it goes on, the site\'s folder on the server ' +
      'is incomplete: build it again ("make web") and copy the whole folder.'],
    compile: ['The game\'s program does not start in this browser',
      'skyward-guard.wasm was loaded but could not be compiled or linked: it may be damaged, or ' +
      'come from another build than skyward-guard.js.',
      'Reload the page; if it goes on, build the site again ("make web") and copy the whole folder.'],
    stopped: ['The game stopped with an error',
      'Reload the page to start it again.'],
  };

  // Says why the game cannot start (or go on), once; the page's modules drop the program when
  // told (the "sg-start-failed" event), and start none after this.
  function failStart(kind, detail) {
    if (window.sgTest.failure) return;
    const [title, ...lines] = kFailures[kind];
    const box = document.getElementById('failure');
    box.textContent = '';
    const heading = document.createElement('h1');
    heading.textContent = title;
    box.appendChild(heading);
    for (const line of lines) {
      const p = document.createElement('p');
      p.textContent = line;
      box.appendChild(p);
    }
    if (detail) {
      const p = document.createElement('p');
      const code = document.createElement('code');
      code.textContent = detail;
      p.append('The browser said: ', code);
      box.appendChild(p);
    }
    box.hidden = false;
    box.dataset.kind = kind;
    document.body.classList.add('start-failed');
    document.getElementById('screen').hidden = true;
    document.getElementById('sound-notice').hidden = true;
    for (const button of document.querySelectorAll('#toolbar button, #touch button')) {
      button.disabled = true;
    }
    window.sgTest.failure = kind;
    window.dispatchEvent(new Event('sg-start-failed'));
    console.warn(`skyward-guard: ${title}${detail ? `: ${detail}` : ''}`);
  }
  window.sgFailStart = failStart;

  if (location.protocol === 'file:') failStart('file', '');
  else if (typeof WebAssembly !== 'object') failStart('no-wasm', '');

  // A script of the site that cannot be loaded (the page's modules, the module's script).
  window.addEventListener('error', (e) => {
    const target = e.target;
    if (target && target.tagName === 'SCRIPT') {
      failStart('fetch', `${target.getAttribute('src')} could not be loaded`);
    }
  }, true);
  // The page's modules have run by the time the document is parsed (they are deferred); if they
  // have not, one of them could not be loaded or failed as it ran.
  document.addEventListener('DOMContentLoaded', () => {
    if (!window.sgPageRan) failStart('fetch', 'the page\'s scripts (page/*.js) did not run');
  });
})();
