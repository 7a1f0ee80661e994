// Plays a render through Web Audio: one AudioBuffer at the render's own
// rate (the context resamples it to the device's) through a gain for the
// volume (the render and its download are never scaled). Pause keeps the
// position and Play goes on from it; Stop goes back to the start. With loop
// set, the sound starts over at its end until stopped.
export class Player {
  constructor(onChange) {
    this.onChange = onChange;
    this.context = null;
    this.gain = null;
    this.buffer = null;
    this.source = null;
    this.offset = 0; // seconds into the buffer while not playing
    this.startedAt = 0; // context time at which offset was playing
    this.volume = 1;
    this.loop = false;
  }

  get duration() {
    return this.buffer ? this.buffer.duration : 0;
  }

  get playing() {
    return this.source !== null;
  }

  get position() {
    if (!this.playing) return this.offset;
    // The time played since the start added to the offset, so that a
    // position read at the start is the offset itself.
    const at = this.offset + (this.context.currentTime - this.startedAt);
    if (this.source.loop && this.duration > 0) return at % this.duration;
    return Math.min(this.duration, at);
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
    if (!this.context) {
      this.context = new AudioContext();
      this.gain = new GainNode(this.context, { gain: this.volume });
      this.gain.connect(this.context.destination);
    }
    if (this.context.state === 'suspended') await this.context.resume();
    if (this.playing || !this.buffer) return;
    if (this.offset >= this.duration) this.offset = 0;
    const source = new AudioBufferSourceNode(this.context, { buffer: this.buffer, loop: this.loop });
    source.connect(this.gain);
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

  // Holds the position: Play goes on from it.
  pause() {
    if (!this.playing) return;
    this.halt();
    this.onChange();
  }

  // Ends playback and goes back to the start.
  stop() {
    this.halt();
    this.offset = 0;
    this.onChange();
  }

  toggle() {
    if (this.playing) this.pause();
    else this.play();
  }

  setVolume(volume) {
    this.volume = volume;
    if (this.gain) this.gain.gain.value = volume;
  }

  // A loop set while playing takes effect at once: the source's loop spans
  // the whole buffer.
  setLoop(loop) {
    if (this.playing) {
      const at = this.position;
      this.offset = at;
      this.startedAt = this.context.currentTime;
      this.source.loop = loop;
    }
    this.loop = loop;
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
    const at = this.position;
    const source = this.source;
    this.source = null;
    this.offset = at;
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
