// The game's sound on the browser's audio thread: the synthesizer itself (pyrelle-son.wasm, the
// desktop's code, compiled by the page and handed over) renders here from the requests the
// page's game thread sends each frame (src/platform/web/audio.cpp). A busy or stalled page is
// never heard: the drone and the notes already asked for play on, and a note that arrives
// during a stall plays when it arrives. Reports what it played.
'use strict';

// How often the page hears what was played: about 11 ms at 48 kHz, four render quanta.
const REPORT_SAMPLES = 512;
// A sample this loud is a sound over the drone (which stays under 0.02 at rest): the first in a
// report says when a sound began, for the page's measure of key to sound.
const LOUD = 0.1;

class PyrelleSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    // No imports: the module needs nothing of this thread but its memory.
    this.synth = new WebAssembly.Instance(options.processorOptions.module, {}).exports;
    this.synth._initialize();
    this.handle = this.synth.pyrelle_synth_create(sampleRate);
    // The module's memory never grows (its size is fixed when it is built): one view serves.
    this.heap = new Float32Array(this.synth.memory.buffer);
    this.played = 0;      // samples rendered since the start
    this.silent = 0;      // render quanta of exact silence once the sound has started
    this.started = false;
    this.peak = 0;        // the loudest sample since the last report
    this.loud_frame = -1; // the audio clock's frame of its first loud sample, if any
    this.unreported = 0;
    this.port.onmessage = (event) => this.apply(event.data);
  }

  // Applies one message of requests (a Float32Array); a malformed one is said once.
  apply(requests) {
    const at = this.synth.pyrelle_synth_requests(this.handle, requests.length) >> 2;
    this.heap.set(requests, at);
    if (!this.synth.pyrelle_synth_apply(this.handle) && !this.said_malformed) {
      this.said_malformed = true;
      console.warn('son : une demande illisible a été ignorée');
    }
  }

  process(inputs, outputs) {
    const channels = outputs[0];
    const first = channels[0];
    const at = this.synth.pyrelle_synth_render(this.handle, first.length) >> 2;
    first.set(this.heap.subarray(at, at + first.length));
    for (let c = 1; c < channels.length; ++c) channels[c].set(first);
    let peak = 0;
    for (let i = 0; i < first.length; ++i) {
      const level = Math.abs(first[i]);
      if (level >= LOUD && this.loud_frame < 0) this.loud_frame = currentFrame + i;
      peak = Math.max(peak, level);
    }
    if (peak > 0) this.started = true;
    else if (this.started) this.silent += 1;
    this.peak = Math.max(this.peak, peak);
    this.played += first.length;
    this.unreported += first.length;
    if (this.unreported >= REPORT_SAMPLES) {
      this.unreported = 0;
      this.port.postMessage({played: this.played, silent: this.silent, peak: this.peak,
                             loud_frame: this.loud_frame});
      this.peak = 0;
      this.loud_frame = -1;
    }
    return true;
  }
}

registerProcessor('pyrelle-son', PyrelleSound);
