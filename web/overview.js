// The waveform of the whole render: the range of the samples in each
// column, the part played so far in another colour, the playhead, and the
// stretch the pins view shows. A click or a drag seeks; as a slider it
// takes the arrow keys, Page Up and Down, Home and End.
import { blocksOf, rangeOf } from './blocks.js';
import { formatTime } from './player.js';

export class Overview {
  constructor(canvas, { onSeek }) {
    this.canvas = canvas;
    this.onSeek = onSeek;
    this.audio = null;
    this.peaks = null;
    this.position = 0;
    this.band = null;
    this.listen();
  }

  setAudio(audio) {
    this.audio = audio;
    this.peaks = null;
    this.position = 0;
    this.draw();
  }

  get duration() {
    return this.audio ? this.audio.samples.length / this.audio.rate : 0;
  }

  setPosition(seconds) {
    this.position = seconds;
    const c = this.canvas;
    c.setAttribute('aria-valuemax', this.duration.toFixed(1));
    c.setAttribute('aria-valuenow', seconds.toFixed(1));
    c.setAttribute('aria-valuetext', `${formatTime(seconds)} of ${formatTime(this.duration)}`);
    this.draw();
  }

  // [from, to] in seconds, or null.
  setBand(band) {
    this.band = band;
    this.draw();
  }

  resize() {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(this.canvas.clientWidth * dpr));
    const h = Math.max(1, Math.round(this.canvas.clientHeight * dpr));
    if (this.canvas.width !== w || this.canvas.height !== h) {
      this.canvas.width = w;
      this.canvas.height = h;
      this.peaks = null;
    }
    this.draw();
  }

  // The lowest and highest sample of each device column (at least one
  // sample a column, 0 past the last), from the blocks the pins view shares.
  computePeaks() {
    const W = this.canvas.width;
    const { samples } = this.audio;
    const blocks = blocksOf(samples);
    const lo = new Float32Array(W);
    const hi = new Float32Array(W);
    const per = samples.length / W;
    const range = [0, 0];
    for (let x = 0; x < W; x++) {
      const k0 = Math.floor(x * per);
      const k1 = Math.max(k0 + 1, Math.floor((x + 1) * per));
      const [a, b] = rangeOf(samples, blocks, Math.min(k0, samples.length), Math.min(k1, samples.length), range);
      lo[x] = a === Infinity ? 0 : a;
      hi[x] = b === -Infinity ? 0 : b;
    }
    let peak = 0;
    for (let x = 0; x < W; x++) peak = Math.max(peak, -lo[x], hi[x]);
    this.peaks = { lo, hi, gain: peak > 0 ? 0.95 / peak : 1 };
  }

  draw() {
    const ctx = this.canvas.getContext('2d');
    const W = this.canvas.width;
    const H = this.canvas.height;
    const style = getComputedStyle(this.canvas);
    const color = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
    const dpr = window.devicePixelRatio || 1;
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = color('--view-bg', '#0b1020');
    ctx.fillRect(0, 0, W, H);
    if (!this.audio || this.audio.samples.length === 0) {
      ctx.fillStyle = color('--view-muted', '#7f8aa6');
      ctx.font = `${13 * dpr}px system-ui, sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(this.emptyText || 'Choose a wave file to render it.', W / 2, H / 2);
      return;
    }
    if (!this.peaks || this.peaks.lo.length !== W) this.computePeaks();
    const { lo, hi, gain } = this.peaks;
    const mid = H / 2;
    const half = H / 2 - 2 * dpr;
    const playedX = (this.position / this.duration) * W;
    if (this.band) {
      const x1 = (this.band[0] / this.duration) * W;
      const x2 = (this.band[1] / this.duration) * W;
      if (x2 - x1 < W - 1) {
        ctx.fillStyle = color('--view-band', 'rgba(90,209,195,0.12)');
        ctx.fillRect(x1, 0, Math.max(2 * dpr, x2 - x1), H);
      }
    }
    ctx.fillStyle = color('--view-grid', 'rgba(255,255,255,0.08)');
    ctx.fillRect(0, Math.round(mid), W, 1);
    const played = color('--view-sample', '#f2b84b');
    const ahead = color('--view-wave', '#8d97ad');
    for (let x = 0; x < W; x++) {
      ctx.fillStyle = x < playedX ? played : ahead;
      const y1 = mid - hi[x] * gain * half;
      const y2 = mid - lo[x] * gain * half;
      ctx.fillRect(x, y1, 1, Math.max(1, y2 - y1));
    }
    ctx.fillStyle = color('--view-playhead', '#ff7a90');
    ctx.fillRect(Math.round(playedX) - Math.floor(dpr), 0, Math.max(2, Math.round(2 * dpr)), H);
  }

  listen() {
    const el = this.canvas;
    let dragging = false;
    const seekAt = (event) => {
      const rect = el.getBoundingClientRect();
      const f = Math.min(1, Math.max(0, (event.clientX - rect.left) / rect.width));
      this.onSeek(f * this.duration);
    };
    el.addEventListener('pointerdown', (event) => {
      if (!this.audio) return;
      dragging = true;
      el.setPointerCapture(event.pointerId);
      seekAt(event);
    });
    el.addEventListener('pointermove', (event) => {
      if (dragging) seekAt(event);
    });
    const end = () => {
      dragging = false;
    };
    el.addEventListener('pointerup', end);
    el.addEventListener('pointercancel', end);
    el.addEventListener('keydown', (event) => {
      if (!this.audio) return;
      const d = this.duration;
      const at = this.position;
      const to = {
        ArrowLeft: at - 1,
        ArrowDown: at - 1,
        ArrowRight: at + 1,
        ArrowUp: at + 1,
        PageDown: at - 10,
        PageUp: at + 10,
        Home: 0,
        End: d,
      }[event.key];
      if (to === undefined) return;
      event.preventDefault();
      this.onSeek(Math.max(0, Math.min(d, to)));
    });
  }
}
