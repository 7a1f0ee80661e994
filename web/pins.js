// The pins view: the speaker line (or the printer latch's value) as the
// emulated machine drove it, clock by clock, over the output samples on the
// same time axis. It zooms from the whole wave down to single timer clocks.
//
// Two canvases share the box: the base holds the tracks and is drawn again
// only when the view or the data changes (a whole wave may hold millions of
// changes); the overlay above it holds the playhead and the cursor, drawn
// every frame, and takes the pointer and the keyboard (pins_input.js).
// What is drawn is worked out in pins_data.js.
import { blocksOf, rangeOf } from './blocks.js';
import { clampView, fmtClocks, fmtCount, fmtSeconds, followStart, hex, lineColumns, segmentAt, upperBound, zoomView } from './pins_data.js';
import { listenToPins } from './pins_input.js';
import { drawRuler } from './ruler.js';

const MAX_PX_PER_CLOCK = 32; // the deepest zoom, in CSS pixels a clock
const LABEL_MIN_PX = 30; // a segment this wide (CSS px) is labelled

export class PinsView {
  constructor(base, overlay, readout, { onSeek, onViewChange }) {
    this.base = base;
    this.overlay = overlay;
    this.readout = readout;
    this.onSeek = onSeek;
    this.onViewChange = onViewChange;
    this.pins = null;
    this.audio = null;
    this.start = 0;
    this.span = 1;
    this.position = null; // playhead, seconds
    this.cursorX = null; // CSS px over the overlay
    this.labelBand = null; // device px rows of the speaker's labels, or null
    this.follow = true;
    this.frame = 0;
    listenToPins(this);
  }

  // pins: the core's record ({ clockHz, output, clocks, levels, endClock })
  // or null; audio: { samples, rate } of the same render, or null. With
  // keepView (another render of the same wave) a zoomed view stays on the
  // same stretch of time, so that two settings can be compared there.
  setData(pins, audio, { keepView = false } = {}) {
    const before = this.pins && this.span < this.endClock
      ? { from: this.start / this.pins.clockHz, length: this.span / this.pins.clockHz }
      : null;
    this.pins = pins;
    this.audio = audio;
    if (pins) {
      this.peak = 0;
      this.blocks = audio ? blocksOf(audio.samples) : null;
      if (this.blocks) for (let i = 0; i < this.blocks.lo.length; i++) this.peak = Math.max(this.peak, -this.blocks.lo[i], this.blocks.hi[i]);
      if (keepView && before) this.setView(before.from * pins.clockHz, before.length * pins.clockHz, false);
      else this.fit(false);
    }
    this.redraw();
  }

  get endClock() {
    return this.pins ? Math.max(1, this.pins.endClock) : 1;
  }

  get minSpan() {
    return Math.max(4, this.base.clientWidth / MAX_PX_PER_CLOCK);
  }

  // The visible range in seconds, for the overview's band.
  get range() {
    if (!this.pins) return null;
    return [this.start / this.pins.clockHz, (this.start + this.span) / this.pins.clockHz];
  }

  setView(start, span, notify = true) {
    ({ start: this.start, span: this.span } = clampView(start, span, this.endClock, this.minSpan));
    if (notify) {
      this.redraw();
      this.onViewChange();
    }
  }

  fit(notify = true) {
    this.setView(0, this.endClock, notify);
  }

  zoom(factor, anchorClock = this.start + this.span / 2) {
    const view = zoomView(this, factor, anchorClock, this.endClock, this.minSpan);
    this.setView(view.start, view.span);
  }

  // The deepest zoom, where each timer clock is some pixels wide.
  zoomToClocks(centerClock = this.start + this.span / 2) {
    const span = this.minSpan;
    this.setView(centerClock - span / 2, span);
  }

  pan(fraction) {
    this.setView(this.start + fraction * this.span, this.span);
  }

  // Brings a time into view, keeping the zoom: centred when it lies outside.
  reveal(seconds) {
    if (!this.pins) return;
    const clock = seconds * this.pins.clockHz;
    if (clock < this.start || clock > this.start + this.span) this.setView(clock - this.span / 2, this.span);
  }

  // The playhead; while playing, with follow on, the view keeps it in sight.
  setPosition(seconds, playing = false) {
    this.position = seconds;
    if (this.pins && playing && this.follow && seconds !== null && this.span < this.endClock) {
      const start = followStart(this, seconds * this.pins.clockHz);
      if (start !== null) this.setView(start, this.span);
    }
    this.drawOverlay();
  }

  resize() {
    const dpr = window.devicePixelRatio || 1;
    for (const canvas of [this.base, this.overlay]) {
      const w = Math.max(1, Math.round(canvas.clientWidth * dpr));
      const h = Math.max(1, Math.round(canvas.clientHeight * dpr));
      if (canvas.width !== w || canvas.height !== h) {
        canvas.width = w;
        canvas.height = h;
      }
    }
    if (this.pins) this.setView(this.start, this.span, false);
    this.redraw();
  }

  redraw() {
    if (this.frame) return;
    this.frame = requestAnimationFrame(() => {
      this.frame = 0;
      this.draw();
      this.drawOverlay();
      this.updateReadout();
    });
  }

  // Geometry in device pixels: the ruler, then the line's track and the
  // output's track.
  layout() {
    const dpr = window.devicePixelRatio || 1;
    const W = this.base.width;
    const H = this.base.height;
    const ruler = Math.round(26 * dpr);
    const gap = Math.round(18 * dpr);
    const pad = Math.round(6 * dpr);
    const trackH = Math.floor((H - ruler - gap - 2 * pad) / 2);
    return {
      dpr,
      W,
      H,
      ruler,
      line: { top: ruler + pad, height: trackH },
      output: { top: ruler + pad + trackH + gap, height: trackH },
    };
  }

  colors() {
    const style = getComputedStyle(this.base);
    const get = (name, fallback) => style.getPropertyValue(name).trim() || fallback;
    return {
      bg: get('--view-bg', '#0b1020'),
      grid: get('--view-grid', 'rgba(255,255,255,0.08)'),
      text: get('--view-text', '#c9d1e4'),
      muted: get('--view-muted', '#7f8aa6'),
      line: get('--view-line', '#5ad1c3'),
      fill: get('--view-fill', 'rgba(90,209,195,0.28)'),
      sample: get('--view-sample', '#f2b84b'),
      playhead: get('--view-playhead', '#ff7a90'),
    };
  }

  draw() {
    const ctx = this.base.getContext('2d');
    const L = this.layout();
    const c = this.colors();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.fillStyle = c.bg;
    ctx.fillRect(0, 0, L.W, L.H);
    if (!this.pins) {
      ctx.fillStyle = c.muted;
      ctx.font = `${13 * L.dpr}px system-ui, sans-serif`;
      ctx.textAlign = 'center';
      ctx.textBaseline = 'middle';
      ctx.fillText(this.emptyText || 'The pins appear here once a wave is rendered.', L.W / 2, L.H / 2);
      return;
    }
    const { clockHz } = this.pins;
    const cpp = this.span / L.W; // clocks a device pixel
    const xOf = (clock) => (clock - this.start) / cpp;

    // Past the end of the run there is nothing to draw.
    const endX = xOf(this.pins.endClock);
    if (endX < L.W) {
      ctx.fillStyle = c.grid;
      ctx.fillRect(Math.max(0, endX), L.ruler, L.W - Math.max(0, endX), L.H - L.ruler);
    }

    drawRuler(ctx, L, this.start, this.span, clockHz, c);
    this.drawSampleInstants(ctx, L, c, cpp);
    this.labelBand = null; // set where the line's labels are drawn
    this.drawLine(ctx, L, c, cpp, xOf);
    this.drawOutput(ctx, L, c, cpp);

    ctx.font = `600 ${11 * L.dpr}px system-ui, sans-serif`;
    ctx.textAlign = 'left';
    ctx.textBaseline = 'top';
    ctx.fillStyle = c.text;
    const speaker = this.pins.output === 'speaker';
    ctx.fillText(speaker ? 'Speaker line' : 'Printer latch', 6 * L.dpr, L.line.top + 2 * L.dpr);
    let outLabel = this.audio ? `Output, ${this.audio.rate} Hz` : 'Output';
    if (this.audio && this.peak > 0 && this.peak < 0.95) outLabel += `, ×${(1 / this.peak).toFixed(1)}`;
    ctx.fillText(outLabel, 6 * L.dpr, L.output.top + 2 * L.dpr);
  }

  // Faint lines at the output's sample instants once they are apart, tying
  // the two tracks together.
  drawSampleInstants(ctx, L, c, cpp) {
    if (!this.audio) return;
    const clocksPerSample = this.pins.clockHz / this.audio.rate;
    const px = clocksPerSample / cpp;
    if (px < 8 * L.dpr) return;
    ctx.strokeStyle = c.grid;
    ctx.lineWidth = 1;
    ctx.beginPath();
    const first = Math.ceil(this.start / clocksPerSample);
    const last = Math.floor((this.start + this.span) / clocksPerSample);
    for (let k = first; k <= last; k++) {
      const x = Math.round((k * clocksPerSample - this.start) / cpp) + 0.5;
      ctx.moveTo(x, L.line.top);
      ctx.lineTo(x, L.output.top + L.output.height);
    }
    ctx.stroke();
  }

  // The line (or latch) per device column (lineColumns): the mean over
  // the column as a filled area; the exact level as a trace, whose edges
  // become each pulse at a fine zoom; and where many pulses share a column,
  // the range of what they carry: of the speaker, the share of each pulse's
  // period that the line is high; of the latch, its values. That range is
  // the wave the widths carry.
  drawLine(ctx, L, c, cpp, xOf) {
    const { clocks, levels } = this.pins;
    const n = clocks.length;
    const speaker = this.pins.output === 'speaker';
    const top = L.line.top + 16 * L.dpr;
    const height = L.line.height - 16 * L.dpr;
    const full = speaker ? 1 : 255;
    const yOf = (v) => top + height - (v / full) * height;
    const y0 = yOf(0);

    const columns = Math.max(0, Math.min(L.W, Math.ceil(xOf(this.pins.endClock))));
    const { first, mean, lo, hi, end, bandLo, bandHi, changes: changesInView } = lineColumns(this.pins, this.start, cpp, columns);
    const trace = new Path2D();
    ctx.fillStyle = c.fill;
    trace.moveTo(0, yOf(first));
    for (let x = 0; x < columns; x++) {
      const ym = yOf(mean[x]);
      if (y0 - ym >= 0.5) ctx.fillRect(x, ym, 1, y0 - ym);
      if (lo[x] !== hi[x]) {
        trace.lineTo(x + 0.5, yOf(lo[x]));
        trace.lineTo(x + 0.5, yOf(hi[x]));
      }
      trace.lineTo(x + 1, yOf(end[x]));
    }
    // Where edges crowd into every column the trace would be a solid block;
    // it fades, and the range of what the pulses carry shows instead.
    const density = changesInView / Math.max(1, columns);
    ctx.globalAlpha = density > 1 ? Math.max(0.1, 0.8 / density) : 1;
    ctx.strokeStyle = c.line;
    ctx.lineWidth = Math.max(1, L.dpr * 1.25);
    ctx.lineJoin = 'miter';
    ctx.stroke(trace);
    ctx.globalAlpha = 1;
    if (density > 1.5) {
      ctx.fillStyle = c.line;
      const minH = Math.max(1, L.dpr);
      for (let x = 0; x < columns; x++) {
        if (Number.isNaN(bandLo[x])) continue;
        const y1 = yOf(bandHi[x]);
        const y2 = yOf(bandLo[x]);
        ctx.fillRect(x, y1 - minH / 2, 1, Math.max(minH, y2 - y1));
      }
      return;
    }

    // Each segment wide enough gets its length in clocks (the speaker) or
    // its value (the latch): the width that carries the sample.
    const minPx = LABEL_MIN_PX * L.dpr;
    this.labelBand = null;
    if (changesInView * minPx > 2 * L.W) return;
    // The speaker's labels share one row, which the playhead leaves clear.
    if (speaker) this.labelBand = { top: top + height / 2 - 9 * L.dpr, bottom: top + height / 2 + 9 * L.dpr };
    ctx.font = `${11 * L.dpr}px ui-monospace, "DejaVu Sans Mono", monospace`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    // Segment i runs from change i - 1 to change i (or the end).
    for (let i = upperBound(clocks, this.start); i <= n; i++) {
      const from = clocks[i - 1];
      const to = i < n ? clocks[i] : this.pins.endClock;
      if (from > this.start + this.span) break;
      const value = levels[i - 1];
      const x1 = Math.max(0, xOf(from));
      const x2 = Math.min(L.W, xOf(to));
      if (x2 - x1 < minPx) continue;
      const text = speaker ? `${fmtClocks(to - from)}` : `${hex(value)}`;
      const width = ctx.measureText(text).width;
      if (width + 6 * L.dpr > x2 - x1) continue;
      const y = speaker ? top + height / 2 : Math.max(top + 8 * L.dpr, yOf(value) - 9 * L.dpr);
      ctx.fillStyle = c.text;
      if (speaker && value) {
        // On a filled (high) segment the label sits on a patch of the trace's colour.
        ctx.fillStyle = c.line;
        ctx.globalAlpha = 0.9;
        ctx.fillRect((x1 + x2) / 2 - width / 2 - 3 * L.dpr, y - 8 * L.dpr, width + 6 * L.dpr, 16 * L.dpr);
        ctx.globalAlpha = 1;
        ctx.fillStyle = c.bg;
      }
      ctx.fillText(text, (x1 + x2) / 2, y);
    }
  }

  // The output's samples: per column their range while they crowd, then a
  // line through them with a dot at each once they are apart.
  drawOutput(ctx, L, c, cpp) {
    const top = L.output.top + 16 * L.dpr;
    const height = L.output.height - 16 * L.dpr;
    const mid = top + height / 2;
    ctx.strokeStyle = c.grid;
    ctx.lineWidth = 1;
    ctx.beginPath();
    ctx.moveTo(0, Math.round(mid) + 0.5);
    ctx.lineTo(L.W, Math.round(mid) + 0.5);
    ctx.stroke();
    if (!this.audio) return;
    const { samples, rate } = this.audio;
    const gain = this.peak > 0 ? 1 / this.peak : 1;
    const yOf = (s) => mid - s * gain * (height / 2 - 2 * L.dpr);
    const clocksPerSample = this.pins.clockHz / rate;
    const samplesPerPx = cpp / clocksPerSample;
    ctx.strokeStyle = c.sample;
    ctx.fillStyle = c.sample;
    ctx.lineWidth = Math.max(1, L.dpr * 1.25);
    if (samplesPerPx >= 1) {
      const range = [0, 0];
      ctx.beginPath();
      for (let x = 0; x < L.W; x++) {
        const k0 = Math.floor(((this.start + x * cpp) / clocksPerSample));
        const k1 = Math.min(samples.length, Math.floor((this.start + (x + 1) * cpp) / clocksPerSample) + 1);
        if (k0 >= samples.length) break;
        const [lo, hi] = rangeOf(samples, this.blocks, k0, k1, range);
        ctx.moveTo(x + 0.5, yOf(hi) - 0.5);
        ctx.lineTo(x + 0.5, yOf(lo) + 0.5);
      }
      ctx.stroke();
      return;
    }
    const first = Math.max(0, Math.floor(this.start / clocksPerSample));
    const last = Math.min(samples.length - 1, Math.ceil((this.start + this.span) / clocksPerSample));
    const xOfSample = (k) => (k * clocksPerSample - this.start) / cpp;
    ctx.beginPath();
    for (let k = first; k <= last; k++) {
      if (k === first) ctx.moveTo(xOfSample(k), yOf(samples[k]));
      else ctx.lineTo(xOfSample(k), yOf(samples[k]));
    }
    ctx.stroke();
    const apart = clocksPerSample / cpp;
    if (apart >= 5 * L.dpr) {
      const r = Math.min(3.5 * L.dpr, apart / 4);
      ctx.beginPath();
      for (let k = first; k <= last; k++) {
        ctx.moveTo(xOfSample(k) + r, yOf(samples[k]));
        ctx.arc(xOfSample(k), yOf(samples[k]), r, 0, 2 * Math.PI);
      }
      ctx.fill();
    }
  }

  drawOverlay() {
    const ctx = this.overlay.getContext('2d');
    const L = this.layout();
    const c = this.colors();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, this.overlay.width, this.overlay.height);
    if (!this.pins) return;
    const cpp = this.span / L.W;
    if (this.position !== null) {
      const x = Math.round((this.position * this.pins.clockHz - this.start) / cpp);
      if (x >= 0 && x <= L.W) {
        ctx.fillStyle = c.playhead;
        const left = x - Math.floor(L.dpr);
        const width = Math.max(2, Math.round(2 * L.dpr));
        const band = this.labelBand;
        if (band) {
          ctx.fillRect(left, L.ruler, width, band.top - L.ruler);
          ctx.fillRect(left, band.bottom, width, L.H - band.bottom);
        } else {
          ctx.fillRect(left, L.ruler, width, L.H - L.ruler);
        }
      }
    }
    if (this.cursorX !== null) {
      const x = Math.round(this.cursorX * L.dpr) + 0.5;
      ctx.strokeStyle = c.text;
      ctx.globalAlpha = 0.5;
      ctx.setLineDash([3 * L.dpr, 3 * L.dpr]);
      ctx.lineWidth = 1;
      ctx.beginPath();
      ctx.moveTo(x, L.ruler);
      ctx.lineTo(x, L.H);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.globalAlpha = 1;
    }
  }

  // The clock under a CSS x over the overlay.
  clockAt(cssX) {
    return this.start + (cssX / Math.max(1, this.overlay.clientWidth)) * this.span;
  }

  updateReadout() {
    if (!this.readout) return;
    const range = this.readout.querySelector('.view-range');
    const cursor = this.readout.querySelector('.view-cursor');
    if (!this.pins) {
      range.textContent = '';
      cursor.textContent = '';
      return;
    }
    const { clockHz } = this.pins;
    const parts = [];
    parts.push(`${fmtSeconds(this.start / clockHz, this.span / clockHz)} – ${fmtSeconds((this.start + this.span) / clockHz, this.span / clockHz)}`);
    parts.push(`${fmtCount(Math.round(this.span))} clocks of ${(clockHz / 1e6).toFixed(4)} MHz`);
    let detail = '';
    if (this.cursorX !== null) detail = this.describe(this.clockAt(this.cursorX));
    range.textContent = parts.join(' · ');
    cursor.textContent = detail;
  }

  // What lies under a clock: the line's level and its segment, and the
  // output sample nearest in time.
  describe(clock) {
    const { clockHz, output } = this.pins;
    if (clock < 0 || clock > this.pins.endClock) return '';
    const { from, to, value, low, high } = segmentAt(this.pins, clock);
    const words = [`clock ${fmtCount(Math.floor(clock))}`];
    if (output === 'speaker') {
      words.push(`line ${value ? 'high' : 'low'}: low ${fmtClocks(low)} + high ${fmtClocks(high)} clocks`);
    } else {
      words.push(`latch ${hex(value)} (${value}) for ${fmtClocks(to - from)} clocks`);
    }
    if (this.audio) {
      const k = Math.round((clock / clockHz) * this.audio.rate);
      if (k >= 0 && k < this.audio.samples.length) words.push(`output sample ${fmtCount(k)}: ${Math.round(this.audio.samples[k] * 32768)}`);
    }
    return words.join(' · ');
  }
}

