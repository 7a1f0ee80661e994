// Counter 0's period, the one number of a render worked out in floating
// point (clock / frequency + 0.5 in extended precision, which is the x87's
// 64-bit significand natively and a 113-bit one in WebAssembly): for every
// -f from 1.0000 to 44.1000 in steps of 0.0005, on both clocks, the
// WebAssembly build's period is the native player's (snrl_period_table).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { test } from 'node:test';

import { NATIVE_BUILD, loadCore } from './support.mjs';

test('the period of every frequency on both clocks', async () => {
  const table = execFileSync(path.join(NATIVE_BUILD, 'snrl_period_table'), { encoding: 'utf8', maxBuffer: 1 << 24 })
    .trimEnd()
    .split('\n')
    .map((line) => line.split(' '));
  assert.equal(table.length, 86201);
  assert.deepEqual([table[0][0], table[table.length - 1][0]], ['1.0000', '44.1000']);
  const texts = table.map(([text]) => text);
  const core = await loadCore();
  for (const [column, clock] of [[1, '2.4576'], [2, '1.9968']]) {
    const periods = await core.periods(texts, clock);
    const differing = texts.filter((text, i) => periods[i] !== Number(table[i][column]));
    assert.deepEqual(differing.slice(0, 10), [], `${differing.length} periods differ at ${clock} MHz`);
  }
});
