// What the pins view draws, worked out without a canvas: the line reduced
// to device columns (the mean, the levels taken, the share of each pulse's
// period that the speaker is high, the latch's values), the segment under
// a clock, the ranges of clocks a view may show, and the min/max blocks of
// the output's samples that the pins view and the waveform share.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { SITE } from './support.mjs';

const { lineColumns, segmentAt, clampView, zoomView, followStart } = await import(pathToFileURL(path.join(SITE, 'pins_data.js')).href);
const { BLOCK, blocksOf, rangeOf } = await import(pathToFileURL(path.join(SITE, 'blocks.js')).href);

// Pulses of the speaker: high 10-14, 17-20, 21-26, 30-32. Periods run from
// fall to fall: 14-20 is high for 3 of its 6 clocks, 20-26 for 5, 26-32
// for 2.
const SPEAKER = {
  output: 'speaker',
  clocks: Float64Array.from([0, 10, 14, 17, 20, 21, 26, 30, 32]),
  levels: Uint8Array.from([0, 1, 0, 1, 0, 1, 0, 1, 0]),
  endClock: 40,
};
const LATCH = {
  output: 'printer',
  clocks: Float64Array.from([0, 5, 6, 12]),
  levels: Uint8Array.from([0x80, 0x10, 0xf0, 0x40]),
  endClock: 16,
};

const columnsOf = (pins, start, cpp, columns) => {
  const c = lineColumns(pins, start, cpp, columns);
  return {
    first: c.first,
    mean: [...c.mean],
    lo: [...c.lo],
    hi: [...c.hi],
    end: [...c.end],
    band: [...c.bandLo].map((lo, x) => (Number.isNaN(lo) ? null : [lo, c.bandHi[x]])),
    changes: c.changes,
  };
};

test('the speaker per column: the mean, the levels, the share of each period high', () => {
  // Columns of 8 clocks: the first fall (14) opens a period and ends none;
  // each later one ends a period, counted in its own column.
  assert.deepEqual(columnsOf(SPEAKER, 0, 8, 5), {
    first: 0,
    mean: [0, 0.5, 0.75, 0.5, 0],
    lo: [0, 0, 0, 0, 0],
    hi: [0, 1, 1, 1, 1],
    end: [0, 0, 1, 1, 0],
    band: [null, null, [0.5, 0.5], [Math.fround(5 / 6), Math.fround(5 / 6)], [Math.fround(1 / 3), Math.fround(1 / 3)]],
    changes: 8,
  });
  // A wider column holds two periods' ends; a view that starts at 8 sees
  // the fall at 14 first, which ends no period it has seen begin.
  const wide = columnsOf(SPEAKER, 8, 12, 3);
  assert.equal(wide.first, 0);
  assert.deepEqual(wide.band, [null, [0.5, Math.fround(5 / 6)], [Math.fround(1 / 3), Math.fround(1 / 3)]]);
  assert.deepEqual(wide.mean, [7 / 12, 7 / 12, 0]);
  // Starting on a high stretch, the view starts high and sees no fall
  // before 20, where the period it did not see begin is not counted.
  const inside = columnsOf(SPEAKER, 18, 4, 3);
  assert.equal(inside.first, 1);
  assert.deepEqual(inside.band, [null, null, [Math.fround(5 / 6), Math.fround(5 / 6)]]);
  assert.equal(inside.changes, 3);
});

test('the latch per column: the mean, and the values it takes as the band', () => {
  assert.deepEqual(columnsOf(LATCH, 0, 4, 4), {
    first: 0x80,
    mean: [0x80, (0x80 + 0x10 + 2 * 0xf0) / 4, 0xf0, 0x40],
    lo: [0x80, 0x10, 0xf0, 0x40],
    hi: [0x80, 0xf0, 0xf0, 0xf0],
    end: [0x80, 0xf0, 0xf0, 0x40],
    // The level a column enters with counts among its values: the change
    // at 12 opens the last column, from 0xF0.
    band: [null, [0x10, 0xf0], null, [0x40, 0xf0]],
    changes: 3,
  });
  // Columns finer than a clock: a change lands in one column only.
  const fine = columnsOf(LATCH, 4.5, 0.5, 4);
  assert.deepEqual(fine.end, [0x80, 0x10, 0x10, 0xf0]);
  assert.deepEqual(fine.mean, [0x80, 0x10, 0x10, 0xf0]);
  assert.equal(fine.changes, 2);
});

test('the segment under a clock, and the pulse it is part of', () => {
  const cases = [
    { clock: 5, want: { from: 0, to: 10, value: 0, low: 10, high: 4 } },
    { clock: 10, want: { from: 10, to: 14, value: 1, low: 10, high: 4 } },
    { clock: 15, want: { from: 14, to: 17, value: 0, low: 3, high: 3 } },
    { clock: 18, want: { from: 17, to: 20, value: 1, low: 3, high: 3 } },
    { clock: 31, want: { from: 30, to: 32, value: 1, low: 4, high: 2 } },
    // The last low stretch runs to the end of the run, with no high after it.
    { clock: 40, want: { from: 32, to: 40, value: 0, low: 8, high: 0 } },
  ];
  for (const { clock, want } of cases) assert.deepEqual(segmentAt(SPEAKER, clock), want, `clock ${clock}`);
  const latch = segmentAt(LATCH, 5.5);
  assert.deepEqual([latch.from, latch.to, latch.value], [5, 6, 0x10]);
  assert.deepEqual([segmentAt(LATCH, 13).from, segmentAt(LATCH, 13).to], [12, 16]);
});

test('a view stays inside the run, at least minSpan and at most the run long', () => {
  const end = 1000;
  const minSpan = 4;
  const clamp = [
    [[-5, 10], { start: 0, span: 10 }],
    [[995, 10], { start: 990, span: 10 }],
    [[500, 1], { start: 500, span: 4 }],
    [[200, 5000], { start: 0, span: 1000 }],
  ];
  for (const [[start, span], want] of clamp) assert.deepEqual(clampView(start, span, end, minSpan), want, `${start} ${span}`);
  const zoom = [
    // The anchor keeps its place across the view.
    [{ start: 0, span: 100 }, 2, 50, { start: 25, span: 50 }],
    [{ start: 0, span: 100 }, 2, 0, { start: 0, span: 50 }],
    [{ start: 100, span: 100 }, 0.5, 150, { start: 50, span: 200 }],
    [{ start: 0, span: 100 }, 1000, 50, { start: 48, span: 4 }],
    [{ start: 900, span: 100 }, 0.001, 950, { start: 0, span: 1000 }],
    // Zooming out at the end pushes the view back inside.
    [{ start: 900, span: 100 }, 0.5, 1000, { start: 800, span: 200 }],
  ];
  for (const [view, factor, anchor, want] of zoom) assert.deepEqual(zoomView(view, factor, anchor, end, minSpan), want, `${factor} at ${anchor}`);
});

test('a view that follows the playhead turns a page, or jumps with it', () => {
  const view = { start: 100, span: 50 };
  const cases = [
    [120, null],
    [150, null],
    [151, 150],
    [199, 150],
    [200, 195],
    [99, 94],
    [0, -5],
  ];
  for (const [clock, want] of cases) assert.equal(followStart(view, clock), want, `clock ${clock}`);
});

test('the min/max blocks give each range its lowest and highest sample', () => {
  const samples = new Float32Array(3 * BLOCK + 77);
  let seed = 12345;
  for (let i = 0; i < samples.length; i++) {
    seed = (seed * 1103515245 + 12345) >>> 0;
    samples[i] = seed / 2 ** 31 - 1;
  }
  const blocks = blocksOf(samples);
  assert.equal(blocksOf(samples), blocks, 'made once for the samples');
  assert.equal(blocks.lo.length, 4);
  const plain = (k0, k1) => {
    let lo = Infinity;
    let hi = -Infinity;
    for (let k = k0; k < k1; k++) {
      lo = Math.min(lo, samples[k]);
      hi = Math.max(hi, samples[k]);
    }
    return [lo, hi];
  };
  const edges = [0, 1, BLOCK - 1, BLOCK, BLOCK + 1, 2 * BLOCK, 3 * BLOCK - 1, 3 * BLOCK, samples.length - 1, samples.length];
  const out = [0, 0];
  for (const k0 of edges) {
    for (const k1 of edges) {
      if (k1 < k0) continue;
      assert.deepEqual(rangeOf(samples, blocks, k0, k1), plain(k0, k1), `${k0} to ${k1}`);
      assert.equal(rangeOf(samples, blocks, k0, k1, out), out);
    }
  }
  assert.deepEqual(rangeOf(samples, blocks, 5, 5), [Infinity, -Infinity]);
});
