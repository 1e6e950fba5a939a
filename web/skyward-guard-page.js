// The page's glue: canvas, keys, sound, buttons, touch keys and gamepads for the game's module
// (skyward-guard.js / .wasm). The game itself runs in the module; this file only carries events
// in and pictures and sound out.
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
// startReplay(text) starts a recording (the replay button and shared links go through it).
// The canvas is #screen; the touch keys are buttons with data-key (the script key name they
// type); #ended says the program has ended; #sound-notice asks for a gesture; the toolbar's
// buttons are #btn-fullscreen, #btn-sound, #btn-pause, #btn-shot, #btn-record, #btn-replay.
'use strict';

(function () {
  const SAMPLE_RATE = 48000;
  // The sound queue keeps at most this much; beyond it the oldest is dropped, so that the
  // latency cannot grow (the module sends only what lies ahead of the audio clock: a safety net).
  const MAX_QUEUED_S = 0.1;
  const KEEP_QUEUED_S = 0.03;
  // After this long without a sound heard the output rests (suspended: the audio thread and the
  // system's stream stop costing); the next tone wakes it, and waits in its queue meanwhile.
  const REST_AFTER_MS = 2000;
  // Modifier bits, as the module's key map reads them.
  const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_LEFT_ALT = 4, MOD_RIGHT_ALT = 8, MOD_CAPS = 16,
    MOD_NUM = 32;
  // Keys the page keeps for itself, as the module reports them (2 + its window key).
  const PAGE_FULLSCREEN = 3, PAGE_SCREENSHOT = 5, PAGE_PAUSE = 6;
  // The standard gamepad layout's buttons, by index, as the module's pad buttons.
  const PAD_BUTTONS = { 0: 0, 1: 1, 2: 2, 3: 3, 4: 9, 5: 10, 8: 4, 9: 6, 10: 7, 11: 8, 12: 11,
    13: 12, 14: 13, 15: 14, 16: 5 };

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context2d = canvas.getContext('2d', { alpha: false });
  const stage = $('stage');
  let running = false;  // the module's runtime is up
  let ended = false;

  // ---- Picture ------------------------------------------------------------------------------

  // The largest 4:3 box that fits the stage; the canvas keeps its own 320 or 640 x 200 pixels.
  function fit() {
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
  function present(pointer, width, height, x, y, w, h) {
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

  // ---- Sound --------------------------------------------------------------------------------

  // The worklet (skyward-guard-audio.js, a file of the site's own: the page's security policy
  // runs no script from elsewhere) plays the blocks the module posts, in order.

  const audio = { context: null, gain: null, post: null, clear: null, ready: false, on: true,
    path: 'none',
    // Resting after a silence, or waking for a tone; when a sound was last heard; the module's
    // clock as it was when a wake was asked for, and what it is ahead of the context's own.
    resting: false, waking: false, heardAt: 0, wokeInMs: 0, wakeFrom: 0, wakeAsked: 0, shift: 0,
    // The worklet's port, and what the test hooks hear through it.
    port: null, onsetMs: -1, heardReply: null };

  function setupAudio() {
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio.context = new AudioContextClass({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
    } catch (e) {
      audio.context = new AudioContextClass();
    }
    const ctx = audio.context;
    audio.gain = ctx.createGain();
    audio.gain.connect(ctx.destination);
    audio.heardAt = performance.now();
    ctx.addEventListener('statechange', showSoundState);
    const fallback = () => {
      // Played on the page's own thread: a little more latency, the same samples.
      const node = ctx.createScriptProcessor(1024, 0, 1);
      const blocks = [];
      let offset = 0, queued = 0;
      node.onaudioprocess = (e) => {
        const out = e.outputBuffer.getChannelData(0);
        let i = 0;
        while (i < out.length && blocks.length) {
          const n = Math.min(out.length - i, blocks[0].length - offset);
          out.set(blocks[0].subarray(offset, offset + n), i);
          i += n; offset += n; queued -= n;
          if (offset === blocks[0].length) { blocks.shift(); offset = 0; }
        }
        out.fill(0, i);
      };
      audio.post = (samples) => {
        blocks.push(samples); queued += samples.length;
        while (queued > MAX_QUEUED_S * ctx.sampleRate && blocks.length > 1) {
          queued -= blocks[0].length - offset; blocks.shift(); offset = 0;
        }
      };
      audio.clear = () => { blocks.length = 0; offset = 0; queued = 0; };
      node.connect(audio.gain);
      audio.path = 'script-processor';
      audio.ready = true;
    };
    if (ctx.audioWorklet) {
      ctx.audioWorklet.addModule('skyward-guard-audio.js').then(() => {
        const node = new AudioWorkletNode(ctx, 'speaker-queue', { numberOfInputs: 0,
          outputChannelCount: [1],
          processorOptions: { maxQueuedS: MAX_QUEUED_S, keepQueuedS: KEEP_QUEUED_S } });
        node.connect(audio.gain);
        audio.post = (samples) => node.port.postMessage(samples, [samples.buffer]);
        audio.port = node.port;
        node.port.onmessage = (e) => {
          if (e.data.onset !== undefined) audio.onsetMs = performance.now();
          if (e.data.heard !== undefined && audio.heardReply) audio.heardReply(e.data.heard);
        };
        audio.clear = () => node.port.postMessage('clear');
        audio.path = 'worklet';
        audio.ready = true;
      }, fallback);
    } else {
      fallback();
    }
    showSoundState();
  }

  // What the module posts: it rests the output once nothing has been heard for a while (all
  // zeros, or the sound turned off), from the running state only.
  function postAudio(samples) {
    audio.post(samples);
    let heard = false;
    if (audio.on) {
      for (let i = 0; i < samples.length && !heard; ++i) heard = samples[i] !== 0;
    }
    const now = performance.now();
    if (heard) {
      audio.heardAt = now;
    } else if (now - audio.heardAt > REST_AFTER_MS && !audio.resting && !audio.waking &&
               audio.context.state === 'running') {
      // What is queued is silence: dropped, so that it does not delay the next tone.
      audio.resting = true;
      audio.clear();
      audio.context.suspend();
    }
  }

  // The module has a tone for a resting output: it plays again. Its clock stood still while it
  // rested; while it wakes, the clock the module sees runs on from there in the page's time (the
  // samples posted meanwhile wait in the queue), and once it plays it goes on from that.
  function wakeAudio() {
    if (!audio.resting || !audio.on) return;
    audio.resting = false;
    audio.waking = true;
    audio.heardAt = performance.now();
    audio.wakeFrom = audio.context.currentTime + audio.shift;
    audio.wakeAsked = performance.now();
    const woken = () => {
      const now = performance.now();
      audio.waking = false;
      audio.wokeInMs = now - audio.wakeAsked;
      audio.shift = audio.wakeFrom + audio.wokeInMs / 1000 - audio.context.currentTime;
      showSoundState();
    };
    audio.context.resume().then(woken, woken);
  }

  // The clock the module renders ahead of, in seconds; negative while no sound plays.
  function audioSeconds() {
    if (!audio.ready) return -1;
    if (audio.waking) return audio.wakeFrom + (performance.now() - audio.wakeAsked) / 1000;
    return audio.context.state === 'running' ? audio.context.currentTime + audio.shift : -1;
  }

  function showSoundState() {
    const playing = audio.context &&
      (audio.context.state === 'running' || audio.resting || audio.waking);
    $('sound-notice').hidden = !(!playing && audio.on && !ended);
  }

  // Browsers start sound only after a gesture on the page; the output is made then, too (making
  // it can hold the page up for a moment, which would otherwise delay the first picture).
  function gesture() {
    if (!audio.on) return;
    if (!audio.context) setupAudio();
    if (audio.context && audio.context.state !== 'running' && !audio.resting && !audio.waking) {
      audio.context.resume().then(showSoundState, showSoundState);
    }
  }

  function setSound(on, remember = true) {
    audio.on = on;
    if (remember) saveChoice('sound', on);
    const button = $('btn-sound');
    button.textContent = on ? 'Sound on' : 'Sound off';
    button.setAttribute('aria-pressed', on ? 'true' : 'false');
    if (audio.gain) audio.gain.gain.value = on ? 1 : 0;
    if (on) gesture();
    showSoundState();
  }

  // ---- Calls into the module ----------------------------------------------------------------

  // The program sleeps between its steps; whatever the page gives it (a key, a pause) wakes it at
  // once rather than at the end of its sleep.
  let wakeProgram = null;
  let sleepTimer = 0;
  function sleep(ms, wakeUp) {
    const wake = () => {
      if (wakeProgram !== wake) return;
      wakeProgram = null;
      clearTimeout(sleepTimer);
      wakeUp();
    };
    wakeProgram = wake;
    sleepTimer = setTimeout(wake, ms);
  }
  // The program is dropped where it sleeps (the page starts another): it is never woken again.
  function dropProgram() {
    wakeProgram = null;
    clearTimeout(sleepTimer);
  }
  function wakeSoon() {
    const wake = wakeProgram;
    if (wake) Promise.resolve().then(wake);
  }

  // The module's exports are called directly: its main() sleeps between steps, and ccall takes
  // a call made during such a sleep for an asynchronous one.
  function withStrings(strings, f) {
    const pointers = strings.map((text) => {
      const size = Module.lengthBytesUTF8(text) + 1;
      const at = Module._malloc(size);
      Module.stringToUTF8(text, at, size);
      return at;
    });
    try {
      return f(...pointers);
    } finally {
      pointers.forEach((at) => Module._free(at));
    }
  }

  function typeKeyName(name) {
    if (!running) return false;
    const typed = withStrings([String(name)], (at) => Module._sg_web_key_name(at)) === 1;
    wakeSoon();
    return typed;
  }

  // The module owns the pause: the player's pause button (or key) pauses or ends any pause; a
  // hidden tab pauses, and showing it again ends only that pause.
  function togglePause() {
    if (!running) return;
    Module._sg_web_toggle_pause();
    wakeSoon();
    showPaused();
  }
  function pageHidden(hidden) {
    if (!running) return;
    Module._sg_web_page_hidden(hidden ? 1 : 0);
    wakeSoon();
    showPaused();
  }
  const isPaused = () => running && Module._sg_web_paused() === 1;
  // The pause as the page shows it (a gamepad's guide button pauses from inside the module).
  function showPaused() {
    const paused = isPaused();
    $('paused').hidden = !paused;
    const button = $('btn-pause');
    button.textContent = paused ? 'Resume' : 'Pause';
    button.setAttribute('aria-pressed', paused ? 'true' : 'false');
  }

  // ---- Keys ---------------------------------------------------------------------------------

  function modifiers(e) {
    let bits = 0;
    if (e.shiftKey) bits |= MOD_SHIFT;
    if (e.ctrlKey) bits |= MOD_CTRL;
    const altGraph = e.getModifierState && e.getModifierState('AltGraph');
    if (altGraph) bits |= MOD_RIGHT_ALT;
    else if (e.altKey) bits |= MOD_LEFT_ALT;
    if (e.getModifierState && e.getModifierState('CapsLock')) bits |= MOD_CAPS;
    if (e.getModifierState && e.getModifierState('NumLock')) bits |= MOD_NUM;
    return bits;
  }

  // The game has the keys while the picture has the focus (or nothing has). F6 goes from the game
  // to the page's buttons and back: the game reads every other key, F6 only as "any key", where
  // any other key serves. On the buttons, keys work as on any page (Tab, Enter, Space, Esc).
  const PAGE_SWITCH_KEY = 'F6';
  function gameHasKeys() {
    const at = document.activeElement;
    return !at || at === canvas || at === document.body;
  }
  const shown = (element) => element.getClientRects().length > 0;
  function toPageControls() {
    const first = [...$('toolbar').querySelectorAll('button')].find(shown);
    (first || $('btn-menu')).focus();
  }
  window.addEventListener('keydown', (e) => {
    gesture();
    if (e.key === PAGE_SWITCH_KEY && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      if (gameHasKeys()) toPageControls();
      else { closePanels(); canvas.focus(); }
      return;
    }
    if (!gameHasKeys()) {
      if (e.key === 'Escape' && closePanels()) e.preventDefault();
      return;
    }
    if (!running || e.metaKey || e.isComposing) return;
    if (e.key === 'Tab' && document.activeElement !== canvas) return;  // into the page's controls
    if (document.activeElement !== canvas) canvas.focus();
    const result = withStrings([e.code || '', e.key || ''],
      (code, key) => Module._sg_web_key_down(code, key, modifiers(e)));
    if (result === 0) return;
    e.preventDefault();
    wakeSoon();
    if (e.repeat && result !== 1) return;
    if (result === PAGE_FULLSCREEN) toggleFullscreen();
    else if (result === PAGE_SCREENSHOT) screenshot();
    else if (result === PAGE_PAUSE) togglePause();
  });
  window.addEventListener('pointerdown', gesture);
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

  // ---- Gamepads -----------------------------------------------------------------------------

  const padState = new Map();
  let padDigitTimer = 0;
  function pollPads() {
    if (!running || !navigator.getGamepads) return;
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

  // ---- Buttons ------------------------------------------------------------------------------

  function download(blob, name) {
    const url = URL.createObjectURL(blob);
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function stamp() {
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
      `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
  }

  // Where the browser can share files (phones), the picture goes to the share sheet.
  function screenshot() {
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

  function toggleFullscreen() {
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
  $('btn-sound').addEventListener('click', () => setSound(!audio.on));
  $('btn-pause').addEventListener('click', () => {
    // Pressed while a panel holds the game, the player's choice rules from then on.
    panelCovers = false;
    togglePause();
  });
  $('btn-shot').addEventListener('click', screenshot);
  $('btn-record').addEventListener('click', () => {
    if (!running) return;
    const text = Module.UTF8ToString(Module._sg_web_recording());
    download(new Blob([text], { type: 'text/plain' }), `skyward-guard-${stamp()}.txt`);
  });
  $('btn-replay').addEventListener('click', () => $('replay-file').click());
  $('replay-file').addEventListener('change', (e) => {
    const file = e.target.files && e.target.files[0];
    e.target.value = '';  // the same file chosen again is a new choice
    if (!file) return;
    if (file.size > MAX_RECORDING_BYTES) {
      showReplayError(`${file.name} cannot be replayed: it holds ${mib(file.size)}, and a ` +
        `recording may hold no more than ${mib(MAX_RECORDING_BYTES)}.`);
      return;
    }
    file.text().then((text) => startReplay(text, file.name),
      (error) => showReplayError(`${file.name} cannot be read: ${error.message || error}`));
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

  // ---- Panels: help, share, and the phone's menu ------------------------------------------

  // The game stands still while a panel or the menu covers it, as while its tab is hidden: the
  // module's pause owner takes both as the player looking away, and ends only that pause.
  let panelCovers = false;
  const coverChanged = () => pageHidden(document.hidden || panelCovers);
  function holdForPanel() {
    if (panelCovers || !running || ended) return;
    panelCovers = true;
    coverChanged();
  }
  function releasePanel() {
    if (!panelCovers) return;
    panelCovers = false;
    coverChanged();
  }
  let focusBefore = null;  // where the focus goes back to when a panel closes
  function openPanel(id, opener) {
    closePanels();
    focusBefore = document.activeElement;
    const panel = $(id);
    panel.hidden = false;
    if (opener) opener.setAttribute('aria-expanded', 'true');
    holdForPanel();
    const first = panel.querySelector('button, input');
    if (first) first.focus();
  }
  // Closes whatever panel is open; whether one was.
  function closePanels() {
    const at = document.activeElement;
    let closed = closeMenu();
    if (closed && $('toolbar').contains(at)) $('btn-menu').focus();
    let focusWasInside = !at || at === document.body;
    for (const id of ['help-panel', 'share-panel']) {
      if (!$(id).hidden) {
        if ($(id).contains(at)) focusWasInside = true;
        $(id).hidden = true;
        closed = true;
      }
    }
    $('btn-help').setAttribute('aria-expanded', 'false');
    if (closed) releasePanel();
    const back = focusBefore;
    focusBefore = null;
    if (closed && focusWasInside) {
      (back && back !== document.body && shown(back) ? back : canvas).focus();
    }
    return closed;
  }
  function closeMenu() {
    const open = document.body.classList.contains('menu-open');
    document.body.classList.remove('menu-open');
    $('btn-menu').setAttribute('aria-expanded', 'false');
    if (open) releasePanel();
    return open;
  }
  $('btn-menu').addEventListener('click', () => {
    const open = !document.body.classList.contains('menu-open');
    closePanels();
    document.body.classList.toggle('menu-open', open);
    $('btn-menu').setAttribute('aria-expanded', String(open));
    if (open) {
      holdForPanel();
      toPageControls();
    }
  });
  $('btn-help').addEventListener('click', () => openPanel('help-panel', $('btn-help')));
  for (const id of ['btn-help-close', 'btn-share-close']) {
    $(id).addEventListener('click', () => {
      closePanels();
      canvas.focus();
    });
  }

  // ---- Remembered choices -----------------------------------------------------------------

  const CHOICES_KEY = 'skyward-guard-choices';
  function loadChoices() {
    try {
      return JSON.parse(localStorage.getItem(CHOICES_KEY)) || {};
    } catch (e) {
      return {};  // storage refused (private mode) or a damaged entry: the defaults
    }
  }
  function saveChoice(name, value) {
    try {
      localStorage.setItem(CHOICES_KEY, JSON.stringify({ ...loadChoices(), [name]: value }));
    } catch (e) {
      // Not kept; the choice still holds for this visit.
    }
  }
  $('btn-forget').addEventListener('click', () => {
    try { localStorage.removeItem(CHOICES_KEY); } catch (e) { /* nothing was kept */ }
    setSound(true, false);
  });
  if (loadChoices().sound === false) setSound(false, false);

  // ---- Share this game --------------------------------------------------------------------

  const LINK_MARKER = '#replay=';
  // The recording as a link: raw DEFLATE (CompressionStream), base64url, after "#replay=" in
  // the page's address. host/recording/record_link.hpp defines the format; the page reads them.
  async function linkTo(recording) {
    const compressed = new Response(new Blob([recording]).stream()
      .pipeThrough(new CompressionStream('deflate-raw')));
    const bytes = new Uint8Array(await compressed.arrayBuffer());
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    }
    const data = btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    return location.href.split('#')[0] + LINK_MARKER + data;
  }
  // The most a recording may hold, a link's included: the native program's limit.
  const MAX_RECORDING_BYTES = 16 * 1024 * 1024;
  const mib = (bytes) => `${Number.isInteger(bytes / 1048576) ? bytes / 1048576
    : (bytes / 1048576).toFixed(1)} MiB`;
  // The recording a link carries, read here with the browser's DecompressionStream (the module
  // is built without a DEFLATE reader), in slices as they come, never past the limit; the lines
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
  $('btn-share').addEventListener('click', async () => {
    if (!running) return;
    const recording = Module.UTF8ToString(Module._sg_web_recording());
    openPanel('share-panel', null);
    const status = $('share-status');
    status.textContent = 'Making the link…';
    const link = await linkTo(recording);
    $('share-link').value = link;
    $('share-link').select();
    status.textContent = `The link (${link.length} characters) replays this game to here.`;
    if (navigator.share) {
      navigator.share({ url: link, title: 'Skyward Guard: a game' }).catch(() => {});
    }
  });
  $('btn-share-copy').addEventListener('click', () => {
    const link = $('share-link').value;
    const status = $('share-status');
    const copied = () => { status.textContent = 'Link copied.'; };
    const manual = () => {
      $('share-link').select();
      status.textContent = 'Copy the selected link (Ctrl+C).';
    };
    if (navigator.clipboard && navigator.clipboard.writeText) {
      navigator.clipboard.writeText(link).then(copied, manual);
    } else {
      manual();
    }
  });
  // A link opened on a page already showing the game: it starts again on the linked game.
  window.addEventListener('hashchange', () => {
    if (!location.hash.startsWith(LINK_MARKER)) return;
    const link = location.href;
    history.replaceState(null, '', link.split('#')[0]);
    startReplay(link, 'The link');
  });

  // ---- What the game waits for, and a tap on the picture ----------------------------------

  const KEY_WAITS = ['play', 'any', 'number', 'digit', 'yesno'];
  const keyWait = () => (running ? KEY_WAITS[Module._sg_web_key_wait()] || 'play' : 'play');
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

  // Hidden tab: the game stands still, as the window does when it loses focus (if asked).
  document.addEventListener('visibilitychange', coverChanged);

  // ---- The module ---------------------------------------------------------------------------


  function ended_(status) {
    ended = true;
    test.ended = true;
    test.exitStatus = status;
    $('ended').hidden = false;
    $('ended').querySelector('p').textContent =
      status === 0 ? 'The program has ended.' : `The program has ended (status ${status}).`;
    showSoundState();
    $('btn-restart').focus();
  }

  const test = {
    ready: false,
    ended: false,
    exitStatus: null,
    failure: null,
    replaying: false,
    screenText: () => (running ? Module.UTF8ToString(Module._sg_web_screen_text()) : ''),
    pixels: () => {
      if (!running) return new Uint8Array(320 * 200);
      const at = Module._sg_web_pixels();
      return Module.HEAPU8.slice(at, at + 320 * 200);
    },
    toneLog: () => {
      if (!running) return [];
      const countAt = Module._malloc(4);
      const at = Module._sg_web_tone_log(countAt);
      const count = Module.HEAP32[countAt >> 2];
      Module._free(countAt);
      const values = Module.HEAPF64.subarray(at >> 3, (at >> 3) + count * 3);
      const log = [];
      for (let i = 0; i < count; ++i) {
        log.push({ ms: values[3 * i], hz: values[3 * i + 1], units: values[3 * i + 2] });
      }
      return log;
    },
    samplesRendered: () => (running ? Module._sg_web_samples_rendered() : 0),
    key: (name) => typeKeyName(name),
    // The sound output: its path (worklet, script-processor or none), state and latencies.
    audio: () => ({
      path: audio.path,
      state: audio.context ? audio.context.state : 'none',
      rate: audio.context ? audio.context.sampleRate : 0,
      seconds: audio.context ? audio.context.currentTime : 0,
      baseLatency: audio.context ? audio.context.baseLatency || 0 : 0,
      outputLatency: audio.context ? audio.context.outputLatency || 0 : 0,
      resting: audio.resting,
      waking: audio.waking,
      wokeInMs: audio.wokeInMs,
    }),
    // What the worklet plays from now on: listen() starts, heard() resolves to the first and last
    // frame that was not silent (-1 for none), how many were not, and the page's time when the
    // first was played.
    listen: () => {
      if (!audio.port) return false;
      audio.onsetMs = -1;
      audio.port.postMessage('listen');
      return true;
    },
    heard: () => new Promise((ok) => {
      if (!audio.port) { ok(null); return; }
      audio.heardReply = (heard) => ok(heard && { ...heard, onsetMs: audio.onsetMs });
      audio.port.postMessage('heard');
    }),
  };
  window.sgTest = test;

  showSoundState();

  // What the module is started with (again for each replay: see startReplay).
  const moduleConfig = () => ({
    canvas,
    instantiateWasm,
    onAbort: (what) => failStart('stopped', String(what)),
    sgPage: {
      present,
      sleep,
      audioSeconds,
      audioRate: () => (audio.context ? audio.context.sampleRate : SAMPLE_RATE),  // asked for
      postAudio: (pointer, count) => {
        if (audio.post) postAudio(Module.HEAPF32.slice(pointer >> 2, (pointer >> 2) + count));
      },
      wakeAudio,
      ended: ended_,
      padDigit: (digit) => {
        // The shoulder buttons choose a digit, B types it: shown for a moment, as in the window.
        const shown = $('pad-digit');
        shown.textContent = `Digit ${digit}: B types it`;
        shown.hidden = false;
        clearTimeout(padDigitTimer);
        padDigitTimer = setTimeout(() => { shown.hidden = true; }, 2000);
      },
      takeReplay,
      replayFailed,
    },
    onRuntimeInitialized: () => { running = true; },
    print: (text) => console.log(text),
    printErr: (text) => console.warn(text),
  });

  // ---- Replays ------------------------------------------------------------------------------

  // A recording plays from the program's start, so the page starts the module again with it (in
  // this page: a recording of any size, no storage in between). The running program is dropped.
  // What the next start of the module replays: at first, the game of a shared link the page was
  // opened with. The address loses the link, so that a reload afterwards starts a new game.
  let pendingReplay = null;
  if (location.hash.startsWith(LINK_MARKER)) {
    const link = location.href;
    history.replaceState(null, '', link.split('#')[0]);
    // Read as the module loads: taken as it starts, or starting it again if it was quicker.
    setTimeout(() => startReplay(link, 'The link'), 0);
  }
  let replayWatch = 0;

  // Starts `text` as a recording (from the replay button, a shared link, ...). A recording that
  // cannot be replayed is refused with its reason and line, and the game on the page plays on.
  // Returns false when refused (or the page cannot run the game at all).
  function startReplay(text, name = 'The recording') {
    text = String(text);
    hideReplayError();
    if (text.length > 2 * MAX_RECORDING_BYTES) {  // UTF-16: twice the bytes at the most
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
    if (startFailed) return false;
    if (!running) {
      // The module has not started its program yet: it takes the recording as it starts.
      pendingReplay = text;
      return true;
    }
    const why = withStrings([text], (at) => Module.UTF8ToString(Module._sg_web_check_recording(at)));
    if (why) {
      showReplayError(`${name} cannot be replayed: ${why}`);
      return false;
    }
    restartModule(text);
    return true;
  }

  function restartModule(replay) {
    dropProgram();
    running = false;
    ended = false;
    Object.assign(test, { ready: false, ended: false, exitStatus: null });
    $('ended').hidden = true;
    $('paused').hidden = true;
    showReplayBanner(false);
    if (audio.clear) audio.clear();
    pendingReplay = replay;
    window.Module = moduleConfig();
    // The module's script runs again in this page, over its own globals; the one that says it has
    // run already is the only one it declares without a value, so it would keep it: cleared.
    window.calledRun = undefined;
    loadModuleScript();
    canvas.focus();
  }

  // Called by the module as its program starts.
  function takeReplay() {
    const text = pendingReplay;
    pendingReplay = null;
    if (text !== null) watchReplay();
    return text;
  }

  // The module could not read the recording it was started with; it plays without it.
  function replayFailed(reason) {
    showReplayBanner(false);
    clearInterval(replayWatch);
    showReplayError(`The recording cannot be replayed: ${reason}. A new game starts instead.`);
  }

  // While the recording plays the page says so; the banner goes once the keys have taken over.
  function watchReplay() {
    showReplayBanner(true);
    clearInterval(replayWatch);
    replayWatch = setInterval(() => {
      if (running && Module._sg_web_replaying() === 1) return;
      if (running) {
        clearInterval(replayWatch);
        showReplayBanner(false);
      }
    }, 250);
  }

  function showReplayBanner(shown) {
    $('replay-banner').hidden = !shown;
    test.replaying = shown;
  }

  function showReplayError(message) {
    $('replay-error-text').textContent = message;
    $('replay-error').hidden = false;
    $('btn-replay-error').focus();
  }
  function hideReplayError() {
    $('replay-error').hidden = true;
  }

  $('btn-take-over').addEventListener('click', () => {
    if (running) Module._sg_web_end_replay();
    wakeSoon();
    clearInterval(replayWatch);
    showReplayBanner(false);
    canvas.focus();
  });
  $('btn-new-game').addEventListener('click', () => restartModule(null));
  $('btn-replay-error').addEventListener('click', () => {
    hideReplayError();
    canvas.focus();
  });

  // ---- Starting, and saying why it cannot ---------------------------------------------------

  // Whatever stops the game from starting is said where the picture would be, with what to do;
  // the controls, which could do nothing, are disabled.
  let startFailed = false;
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

  function failStart(kind, detail) {
    if (startFailed) return;
    startFailed = true;
    dropProgram();
    running = false;
    const [title, ...lines] = kFailures[kind];
    const box = $('failure');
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
    canvas.hidden = true;
    showReplayBanner(false);
    $('sound-notice').hidden = true;
    for (const button of document.querySelectorAll('#toolbar button, #touch button')) {
      button.disabled = true;
    }
    test.failure = kind;
    console.warn(`skyward-guard: ${title}${detail ? `: ${detail}` : ''}`);
  }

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
    if (startFailed) return {};  // said already (opened from a file, say): nothing to load
    compileProgram()
      .then((module) => WebAssembly.instantiate(module, imports).then((instance) => [instance, module]))
      .then(([instance, module]) => receive(instance, module), (error) => {
        failStart(error.kind === 'fetch' ? 'fetch' : 'compile', error.message || String(error));
      });
    return {};
  }

  function loadModuleScript() {
    const script = document.createElement('script');
    script.src = 'skyward-guard.js';
    script.addEventListener('error', () => failStart('fetch', 'skyward-guard.js could not be loaded'));
    document.body.appendChild(script);
  }

  // ---- Installed and offline ----------------------------------------------------------------

  // The service worker keeps the whole site for offline play. A new build it has fetched whole on
  // an earlier visit waits: it is taken as the page starts, and the page loads again from it.
  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    // The first visit's fetch of the whole site waits until the game has started (it would take
    // from the page's start); the look for a waiting build is made at once.
    const register = () => navigator.serviceWorker.register('skyward-guard-sw.js',
      { updateViaCache: 'none' }).catch((error) => console.warn(`skyward-guard: no offline play: ${error.message || error}`));
    const registerSoon = () => (window.requestIdleCallback
      ? requestIdleCallback(register, { timeout: 2000 }) : setTimeout(register, 500));
    if (document.readyState === 'complete') registerSoon();
    else window.addEventListener('load', registerSoon, { once: true });
    navigator.serviceWorker.getRegistration().then((registration) => {
      if (!registration) return;
      const controller = navigator.serviceWorker.controller;
      if (registration.waiting && controller) {
        navigator.serviceWorker.addEventListener('controllerchange', () => location.reload(),
          { once: true });
        registration.waiting.postMessage('take-new-build');
      } else if (controller) {
        // The new build's worker may have taken over while this page loaded (its files are the
        // old build's still): it says so, and the page loads again, all new.
        const channel = new MessageChannel();
        channel.port1.onmessage = (e) => { if (e.data.page !== e.data.current) location.reload(); };
        controller.postMessage('which-build', [channel.port2]);
      }
    }, () => {});
  }

  // "Install" shows only where the browser offers to install the page, and goes once it has.
  let installOffer = null;
  window.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    installOffer = e;
    $('btn-install').hidden = false;
  });
  window.addEventListener('appinstalled', () => {
    installOffer = null;
    $('btn-install').hidden = true;
  });
  $('btn-install').addEventListener('click', () => {
    const offer = installOffer;
    installOffer = null;
    $('btn-install').hidden = true;
    if (offer) offer.prompt().catch(() => {});
    canvas.focus();
  });

  // ---- Start --------------------------------------------------------------------------------

  window.Module = moduleConfig();
  if (location.protocol === 'file:') {
    failStart('file', '');
  } else if (typeof WebAssembly !== 'object') {
    failStart('no-wasm', '');
  } else {
    // The program compiles while the module's script loads and runs (its failures are said when
    // the module asks for it).
    compileProgram().catch(() => {});
    keepOffline();
    // The module's script is in the page; if it cannot be loaded, that is said too.
    const script = document.querySelector('script[src="skyward-guard.js"]');
    if (script) script.addEventListener('error', () => failStart('fetch', 'skyward-guard.js could not be loaded'));
  }
  canvas.focus();
})();
