// What the pins view shows, worked out from the core's record of a line
// ({ clockHz, output, clocks, levels, endClock }: the first entry at clock
// 0, then one at every change) without drawing anything: the line reduced
// to device columns, the segment under a clock, the ranges of clocks a
// view may show, and the readout's numbers.
import { niceStep } from './ruler.js';

// The first index whose clock is above clock.
export function upperBound(array, clock) {
  let lo = 0;
  let hi = array.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (array[mid] <= clock) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// The line over `columns` columns of cpp clocks each from clock start (at
// least 0). Per column x, from a = start + x * cpp to a + cpp:
//   mean[x]            the level averaged over the column's clocks;
//   lo[x], hi[x]       the lowest and highest level the line takes there,
//                      the level it enters with among them;
//   end[x]             the level it leaves with;
//   bandLo[x], bandHi[x]  the range of what the pulses carry, NaN where
//                      none ends: of the speaker, the share of each pulse's
//                      period that the line is high (a period runs from one
//                      fall to the next, and counts in the column of the
//                      fall that ends it); of the latch, lo and hi where
//                      they differ.
// first: the level at start; changes: the number of changes in the columns.
export function lineColumns({ clocks, levels, output }, start, cpp, columns) {
  const speaker = output === 'speaker';
  const n = clocks.length;
  const mean = new Float64Array(columns);
  const lo = new Uint8Array(columns);
  const hi = new Uint8Array(columns);
  const end = new Uint8Array(columns);
  const bandLo = new Float32Array(columns).fill(NaN);
  const bandHi = new Float32Array(columns).fill(NaN);
  let j = upperBound(clocks, start);
  let level = levels[j - 1];
  const first = level;
  let lastChange = clocks[j - 1];
  let periodStart = -1; // the last fall seen, once one is
  let highInPeriod = 0;
  let changes = 0;
  for (let x = 0; x < columns; x++) {
    const a = start + x * cpp;
    const b = a + cpp;
    let t = a;
    let area = 0;
    let low = level;
    let high = level;
    let carriedLo = Infinity;
    let carriedHi = -Infinity;
    while (j < n && clocks[j] < b) {
      const at = clocks[j];
      area += (at - t) * level;
      if (level) highInPeriod += at - lastChange;
      t = at;
      lastChange = at;
      level = levels[j];
      if (level < low) low = level;
      if (level > high) high = level;
      if (speaker && level === 0) {
        if (periodStart >= 0 && at > periodStart) {
          const share = highInPeriod / (at - periodStart);
          if (share < carriedLo) carriedLo = share;
          if (share > carriedHi) carriedHi = share;
        }
        periodStart = at;
        highInPeriod = 0;
      }
      j++;
      changes++;
    }
    area += (b - t) * level;
    mean[x] = area / cpp;
    lo[x] = low;
    hi[x] = high;
    end[x] = level;
    if (speaker && carriedHi >= carriedLo) {
      bandLo[x] = carriedLo;
      bandHi[x] = carriedHi;
    } else if (!speaker && low !== high) {
      bandLo[x] = low;
      bandHi[x] = high;
    }
  }
  return { first, mean, lo, hi, end, bandLo, bandHi, changes };
}

// The segment of the line at clock (0 to endClock): the clocks it runs
// from and to and its level; of the speaker also the pulse it is part of,
// as the lengths of its low and high parts (a low segment and the high one
// after it, a high segment and the low one before it).
export function segmentAt({ clocks, levels, endClock }, clock) {
  const n = clocks.length;
  const j = upperBound(clocks, clock);
  const from = clocks[j - 1];
  const to = j < n ? clocks[j] : endClock;
  const value = levels[j - 1];
  const other = value ? [j > 1 ? clocks[j - 2] : 0, from] : [to, j + 1 < n ? clocks[j + 1] : endClock];
  const low = value ? other[1] - other[0] : to - from;
  const high = value ? to - from : other[1] - other[0];
  return { from, to, value, low, high };
}

// A view of the run's clocks 0 to end: span clocks (at least minSpan, at
// most end) from start, moved to lie inside the run.
export function clampView(start, span, end, minSpan) {
  span = Math.min(Math.max(span, minSpan), end);
  start = Math.min(Math.max(start, 0), end - span);
  return { start, span };
}

// The view zoomed in by factor (below 1 out) about the clock anchor, which
// stays at the same place across the view.
export function zoomView(view, factor, anchor, end, minSpan) {
  const span = Math.min(Math.max(view.span / factor, minSpan), end);
  const f = (anchor - view.start) / view.span;
  return clampView(anchor - f * span, span, end, minSpan);
}

// Where a view that follows the playhead starts once the playhead is at
// clock: a page on when it has just run past the right edge, a tenth in
// from the left after a jump elsewhere; null while it is in view.
export function followStart(view, clock) {
  const end = view.start + view.span;
  if (clock > end && clock < end + view.span) return end;
  if (clock < view.start || clock > end) return clock - view.span * 0.1;
  return null;
}

export function hex(value) {
  return '0x' + value.toString(16).toUpperCase().padStart(2, '0');
}

// Lengths are whole clocks when the core counts whole clocks.
export function fmtClocks(clocks) {
  return Number.isInteger(clocks) ? String(clocks) : clocks.toFixed(1);
}

export function fmtCount(n) {
  return n.toLocaleString('en-US');
}

// A time in seconds to a precision that tells apart the ends of a view of
// span seconds.
export function fmtSeconds(seconds, span) {
  const decimals = Math.min(9, Math.max(0, -Math.floor(Math.log10(niceStep(span / 10)))));
  return `${seconds.toFixed(decimals)} s`;
}
