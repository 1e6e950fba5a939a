// The game's sound: a Web Audio output made at the player's first gesture, fed the blocks the
// module renders, resting after a silence and woken by the next tone; the sound on/off choice.
import { $, state } from './shared.js';
import { loadChoices, saveChoice, forgetChoices } from './choices.js';

export const SAMPLE_RATE = 48000;
// The sound queue keeps at most this much; beyond it the oldest is dropped, so that the
// latency cannot grow (the module sends only what lies ahead of the audio clock: a safety net).
const MAX_QUEUED_S = 0.1;
const KEEP_QUEUED_S = 0.03;
// After this long without a sound heard the output rests (suspended: the audio thread and the
// system's stream stop costing); the next tone wakes it, and waits in its queue meanwhile.
const REST_AFTER_MS = 2000;


// The worklet (skyward-guard-audio.js, a file of the site's own: the page's security policy
// runs no script from elsewhere) plays the blocks the module posts, in order.

export const audio = { context: null, gain: null, post: null, clear: null, ready: false, on: true,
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
export function postAudio(samples) {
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
export function wakeAudio() {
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
export function audioSeconds() {
  if (!audio.ready) return -1;
  if (audio.waking) return audio.wakeFrom + (performance.now() - audio.wakeAsked) / 1000;
  return audio.context.state === 'running' ? audio.context.currentTime + audio.shift : -1;
}

export function showSoundState() {
  const playing = audio.context &&
    (audio.context.state === 'running' || audio.resting || audio.waking);
  $('sound-notice').hidden = !(!playing && audio.on && !state.ended);
}

// Browsers start sound only after a gesture on the page; the output is made then, too (making
// it can hold the page up for a moment, which would otherwise delay the first picture).
export function gesture() {
  if (!audio.on) return;
  if (!audio.context) setupAudio();
  if (audio.context && audio.context.state !== 'running' && !audio.resting && !audio.waking) {
    audio.context.resume().then(showSoundState, showSoundState);
  }
}

export function setSound(on, remember = true) {
  audio.on = on;
  if (remember) saveChoice('sound', on);
  const button = $('btn-sound');
  button.textContent = on ? 'Sound on' : 'Sound off';
  button.setAttribute('aria-pressed', on ? 'true' : 'false');
  if (audio.gain) audio.gain.gain.value = on ? 1 : 0;
  if (on) gesture();
  showSoundState();
}

// What a sound wants of the module: the rate it renders at, and its blocks posted.
export const audioRate = () => (audio.context ? audio.context.sampleRate : SAMPLE_RATE);
export function postModuleAudio(pointer, count) {
  if (audio.post) postAudio(Module.HEAPF32.slice(pointer >> 2, (pointer >> 2) + count));
}

$('btn-sound').addEventListener('click', () => setSound(!audio.on));
$('btn-forget').addEventListener('click', () => {
  forgetChoices();
  setSound(true, false);
});
if (loadChoices().sound === false) setSound(false, false);
showSoundState();
