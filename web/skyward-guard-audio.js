// The page's sound output: an audio worklet that plays the blocks of samples the page posts, in
// order, and silence when it runs dry. It keeps at most processorOptions.maxQueuedS seconds; beyond
// that the oldest is dropped down to keepQueuedS, so the latency cannot grow.
'use strict';

class SpeakerQueue extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { maxQueuedS, keepQueuedS } = options.processorOptions;
    this.blocks = []; this.offset = 0; this.queued = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'clear') { this.blocks = []; this.offset = 0; this.queued = 0; return; }
      if (e.data === 'listen') { this.heard = { first: -1, last: -1, count: 0 }; return; }
      if (e.data === 'heard') { this.port.postMessage({ heard: this.heard || null }); return; }
      this.blocks.push(e.data); this.queued += e.data.length;
      const max = maxQueuedS * sampleRate, keep = keepQueuedS * sampleRate;
      if (this.queued > max) this.drop(this.queued - keep);
    };
  }
  drop(count) {
    while (count > 0 && this.blocks.length) {
      const n = Math.min(count, this.blocks[0].length - this.offset);
      this.offset += n; this.queued -= n; count -= n;
      if (this.offset === this.blocks[0].length) { this.blocks.shift(); this.offset = 0; }
    }
  }
  process(inputs, outputs) {
    const out = outputs[0][0];
    let i = 0;
    while (i < out.length && this.blocks.length) {
      const block = this.blocks[0];
      const n = Math.min(out.length - i, block.length - this.offset);
      out.set(block.subarray(this.offset, this.offset + n), i);
      i += n; this.offset += n; this.queued -= n;
      if (this.offset === block.length) { this.blocks.shift(); this.offset = 0; }
    }
    out.fill(0, i);
    if (this.heard) this.listen(out);
    return true;
  }
  // For the tests: the first and last sample played that was not silent, by the output's
  // frame, and how many were not, since 'listen'; the first is told at once.
  listen(out) {
    for (let i = 0; i < out.length; ++i) {
      if (out[i] === 0) continue;
      if (this.heard.first < 0) {
        this.heard.first = currentFrame + i;
        this.port.postMessage({ onset: this.heard.first });
      }
      this.heard.last = currentFrame + i;
      ++this.heard.count;
    }
  }
}
registerProcessor('speaker-queue', SpeakerQueue);
