// Plays a render through Web Audio: one AudioBuffer at the render's own
// rate (the context resamples it to the device's), a position kept while
// stopped, so Play goes on where Stop left off.
export class Player {
  constructor(onChange) {
    this.onChange = onChange;
    this.context = null;
    this.buffer = null;
    this.source = null;
    this.offset = 0; // seconds into the buffer while stopped
    this.startedAt = 0; // context time at which offset was playing
  }

  get duration() {
    return this.buffer ? this.buffer.duration : 0;
  }

  get playing() {
    return this.source !== null;
  }

  get position() {
    if (!this.playing) return this.offset;
    return Math.min(this.duration, this.offset + this.context.currentTime - this.startedAt);
  }

  // A new render's samples; playback, if running, goes on with them from
  // the same time, so two settings can be heard one after the other.
  setSamples(samples, rate) {
    const wasPlaying = this.playing;
    const at = this.position;
    this.halt();
    if (!samples || samples.length === 0) {
      this.buffer = null;
      this.offset = 0;
    } else {
      this.buffer = new AudioBuffer({ length: samples.length, sampleRate: rate, numberOfChannels: 1 });
      this.buffer.copyToChannel(samples, 0);
      this.offset = at < this.duration ? at : 0;
      if (wasPlaying) this.play();
    }
    this.onChange();
  }

  async play() {
    if (!this.buffer || this.playing) return;
    // Made on the first Play, inside its gesture, as browsers require.
    if (!this.context) this.context = new AudioContext();
    if (this.context.state === 'suspended') await this.context.resume();
    if (this.playing) return;
    if (this.offset >= this.duration) this.offset = 0;
    const source = new AudioBufferSourceNode(this.context, { buffer: this.buffer });
    source.connect(this.context.destination);
    source.onended = () => {
      if (this.source !== source) return;
      this.source = null;
      this.offset = 0;
      this.onChange();
    };
    this.startedAt = this.context.currentTime;
    source.start(0, this.offset);
    this.source = source;
    this.onChange();
  }

  stop() {
    if (!this.playing) return;
    this.halt();
    this.onChange();
  }

  toggle() {
    if (this.playing) this.stop();
    else this.play();
  }

  seek(seconds) {
    if (!this.buffer) return;
    const to = Math.max(0, Math.min(seconds, this.duration));
    if (this.playing) {
      this.halt();
      this.offset = to;
      this.play();
    } else {
      this.offset = to;
    }
    this.onChange();
  }

  halt() {
    if (!this.source) return;
    const source = this.source;
    this.source = null;
    this.offset = Math.min(this.duration, this.offset + this.context.currentTime - this.startedAt);
    source.onended = null;
    source.stop();
    source.disconnect();
  }
}

// 83.25 as "1:23.2"; a length under an hour needs no hours.
export function formatTime(seconds) {
  const tenths = Math.floor(seconds * 10 + 1e-6);
  const m = Math.floor(tenths / 600);
  const s = (tenths % 600) / 10;
  return `${m}:${s.toFixed(1).padStart(4, '0')}`;
}
