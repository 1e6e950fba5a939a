// The test hooks' functions on window.sgTest (listed in skyward-guard-page.js, which makes the
// object); none of them is part of the visible page.
import { state, test } from './shared.js';
import { typeKeyName } from './program.js';
import { audio } from './sound.js';

Object.assign(test, {
  screenText: () => (state.running ? Module.UTF8ToString(Module._sg_web_screen_text()) : ''),
  pixels: () => {
    if (!state.running) return new Uint8Array(320 * 200);
    const at = Module._sg_web_pixels();
    return Module.HEAPU8.slice(at, at + 320 * 200);
  },
  toneLog: () => {
    if (!state.running) return [];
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
  samplesRendered: () => (state.running ? Module._sg_web_samples_rendered() : 0),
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
});
