// The lowest and highest sample of each block of BLOCK samples, so that a
// column over many samples reads their blocks rather than every sample.
// The views of one render share its blocks: they are made once for a
// render's samples.

export const BLOCK = 256;

const made = new WeakMap();

// The blocks of samples (a Float32Array), made at the first call for them:
// { lo, hi }, Float32Arrays of one entry a block, the last block maybe
// shorter.
export function blocksOf(samples) {
  let blocks = made.get(samples);
  if (!blocks) {
    blocks = sampleBlocks(samples);
    made.set(samples, blocks);
  }
  return blocks;
}

export function sampleBlocks(samples) {
  const count = Math.ceil(samples.length / BLOCK);
  const lo = new Float32Array(count);
  const hi = new Float32Array(count);
  for (let b = 0; b < count; b++) {
    let a = Infinity;
    let z = -Infinity;
    const end = Math.min(samples.length, (b + 1) * BLOCK);
    for (let k = b * BLOCK; k < end; k++) {
      const s = samples[k];
      if (s < a) a = s;
      if (s > z) z = s;
    }
    lo[b] = a;
    hi[b] = z;
  }
  return { lo, hi };
}

// [lowest, highest] of samples k0 to k1 (exclusive, k1 at most their
// length) into out (an array of two, returned): whole blocks from their
// summary, the ends sample by sample. [Infinity, -Infinity] when the range
// is empty.
export function rangeOf(samples, blocks, k0, k1, out = [0, 0]) {
  let lo = Infinity;
  let hi = -Infinity;
  let k = k0;
  for (const end = Math.min(k1, Math.ceil(k0 / BLOCK) * BLOCK); k < end; k++) {
    const s = samples[k];
    if (s < lo) lo = s;
    if (s > hi) hi = s;
  }
  for (; k + BLOCK <= k1; k += BLOCK) {
    const b = k / BLOCK;
    if (blocks.lo[b] < lo) lo = blocks.lo[b];
    if (blocks.hi[b] > hi) hi = blocks.hi[b];
  }
  for (; k < k1; k++) {
    const s = samples[k];
    if (s < lo) lo = s;
    if (s > hi) hi = s;
  }
  out[0] = lo;
  out[1] = hi;
  return out;
}
