// The time axis shared by the views: seconds, or timer clocks once a clock
// is a few pixels wide.

// The smallest of 1, 2 and 5 times a power of ten that is at least value.
export function niceStep(value) {
  if (!(value > 0)) return 1;
  const power = 10 ** Math.floor(Math.log10(value));
  for (const m of [1, 2, 5, 10]) if (m * power >= value * (1 - 1e-9)) return m * power;
  return 10 * power;
}

const MINUTE_STEPS = [30, 60, 120, 300, 600, 900, 1800, 3600];

// 1050 as "17:30".
function minutes(t) {
  const s = Math.round(t);
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}

// Draws the ruler across the top L.ruler device pixels and its grid over the
// tracks below, for the clocks start to start + span.
export function drawRuler(ctx, L, start, span, clockHz, c) {
  const { W, H, dpr } = L;
  const pxPerClock = W / span;
  ctx.font = `${11 * dpr}px ui-monospace, "DejaVu Sans Mono", monospace`;
  ctx.textBaseline = 'middle';
  ctx.textAlign = 'left';
  ctx.lineWidth = 1;
  const ticks = [];
  if (pxPerClock >= 3 * dpr) {
    // Clocks: every clock a minor tick, labels at a whole step of clocks.
    const step = Math.max(1, niceStep((110 * dpr) / pxPerClock));
    if (pxPerClock >= 5 * dpr) {
      ctx.strokeStyle = c.grid;
      ctx.beginPath();
      for (let k = Math.ceil(start); k <= start + span; k++) {
        const x = Math.round((k - start) * pxPerClock) + 0.5;
        ctx.moveTo(x, L.ruler - 5 * dpr);
        ctx.lineTo(x, L.ruler);
      }
      ctx.stroke();
    }
    for (let k = Math.ceil(start / step) * step; k <= start + span; k += step) {
      ticks.push({ x: (k - start) * pxPerClock, label: `clock ${k.toLocaleString('en-US')}` });
    }
  } else {
    const seconds = span / clockHz;
    let step = niceStep((seconds * 110 * dpr) / W);
    // Steps of half a minute and more in minutes, as the time reads.
    if (step >= 30) step = MINUTE_STEPS.find((s) => s >= step) || Math.ceil(step / 3600) * 3600;
    // Steps under a tenth of a second in milliseconds, with the decimals
    // the step needs; finer than a few pixels a clock, clocks instead.
    const [unit, scale] = step >= 0.1 ? ['s', 1] : ['ms', 1e3];
    const decimals = Math.max(0, -Math.floor(Math.log10(step * scale) + 1e-9));
    const t0 = start / clockHz;
    for (let i = Math.ceil(t0 / step); i * step <= t0 + seconds; i++) {
      const t = i * step;
      const label = step >= 30 ? minutes(t) : `${(t * scale).toFixed(decimals)} ${unit}`;
      ticks.push({ x: ((t - t0) * clockHz) * pxPerClock, label });
    }
  }
  for (const { x, label } of ticks) {
    const px = Math.round(x) + 0.5;
    ctx.strokeStyle = c.grid;
    ctx.beginPath();
    ctx.moveTo(px, L.ruler);
    ctx.lineTo(px, H);
    ctx.stroke();
    ctx.strokeStyle = c.muted;
    ctx.beginPath();
    ctx.moveTo(px, L.ruler - 8 * dpr);
    ctx.lineTo(px, L.ruler);
    ctx.stroke();
    if (px + 4 * dpr + ctx.measureText(label).width > W) continue;
    ctx.fillStyle = c.muted;
    ctx.fillText(label, px + 4 * dpr, L.ruler / 2 - 2 * dpr);
  }
  ctx.strokeStyle = c.grid;
  ctx.beginPath();
  ctx.moveTo(0, L.ruler + 0.5);
  ctx.lineTo(W, L.ruler + 0.5);
  ctx.stroke();
}
