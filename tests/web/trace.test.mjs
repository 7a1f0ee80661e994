// The dump and the line's levels: the WebAssembly build's Value Change Dump
// is the CLI's (SNRL_TRACE=NAME.vcd, SOURCE_DATE_EPOCH for the same $date)
// byte for byte, and the levels it gives the page's pins view are the
// speaker's or the printer latch's as the CLI's dump shows them, change by
// change, to the clock the machine's time ended.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { datWave, loadCore, runNative, wavWave } from './support.mjs';

const core = await loadCore();

const EPOCH = '1234567890';

const cases = [
  { title: 'the beeper at 11.025 kHz, 1.9968 MHz', files: { 'VOICE.DAT': datWave(2000, 21) }, args: ['-f11.025', 'VOICE.DAT'], env: { SNRL_RATE: '44100', SNRL_CLOCK: '1.9968' } },
  { title: 'the printer at 22.05 kHz', files: { 'VOICE.DAT': datWave(2000, 23) }, args: ['-o1', '-f22.05', 'VOICE.DAT'], env: { SNRL_RATE: '48000' } },
  { title: 'a 16-bit wave on the printer at 44.1 kHz, 1.9968 MHz', files: { 'SONG.WAV': wavWave(1500, 25) }, args: ['-f44.1', '-o1', 'SONG.WAV'], env: { SNRL_CLOCK: '1.9968' } },
  { title: 'the beeper at 1 kHz', files: { 'VOICE.DAT': datWave(60, 27) }, args: ['-f1', 'VOICE.DAT'], env: { SNRL_RATE: '8000' } },
];

// A dump's signals by name ("speaker", "data [7]"), each as the levels it
// takes: [time in ns, level] from the values at time 0 on, at each time it
// changes; and the time the dump ends.
function readDump(bytes) {
  const lines = Buffer.from(bytes).toString('latin1').split('\n');
  const names = new Map();
  const signals = {};
  let time = null;
  let end = null;
  for (const line of lines) {
    const v = /^\$var wire 1 (\S+) (.+) \$end$/.exec(line);
    if (v) {
      names.set(v[1], v[2]);
      signals[v[2]] = [];
    } else if (line.startsWith('#')) {
      time = BigInt(line.slice(1));
      end = time;
    } else if (time !== null && /^[01]\S/.test(line)) {
      const changes = signals[names.get(line.slice(1))];
      const level = Number(line[0]);
      if (changes.length === 0 || changes[changes.length - 1][1] !== level) changes.push([time, level]);
    }
  }
  return { signals, end };
}

// The printer latch's values as the dump's eight signals give them.
function latchFromDump(signals) {
  const times = new Set();
  for (let bit = 0; bit < 8; bit++) for (const [t] of signals[`data [${bit}]`]) times.add(t);
  const changes = [];
  for (const t of [...times].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))) {
    let value = 0;
    for (let bit = 0; bit < 8; bit++) {
      const levels = signals[`data [${bit}]`].filter(([when]) => when <= t);
      value |= levels[levels.length - 1][1] << bit;
    }
    if (changes.length === 0 || changes[changes.length - 1][1] !== value) changes.push([t, value]);
  }
  return changes;
}

// The dump's time of a clock: round(clock * 10^9 / clockHz).
function nanoseconds(clock, clockHz) {
  const hz = BigInt(clockHz);
  return (BigInt(clock) * 1000000000n + hz / 2n) / hz;
}

// The recorded levels as the dump shows them: only the last level of a
// time, and only a level that differs from the one before.
function levelsAsDumped(pins) {
  const changes = [];
  for (let i = 0; i < pins.clocks.length; i++) {
    const t = nanoseconds(pins.clocks[i], pins.clockHz);
    if (changes.length && changes[changes.length - 1][0] === t) changes.pop();
    if (changes.length === 0 || changes[changes.length - 1][1] !== pins.levels[i]) changes.push([t, pins.levels[i]]);
  }
  return changes;
}

function request(c, extra) {
  const [name, bytes] = Object.entries(c.files)[0];
  return { name, bytes, args: c.args, env: { ...c.env, SOURCE_DATE_EPOCH: EPOCH }, wav: true, ...extra };
}

for (const c of cases) {
  test(`dump and levels: ${c.title}`, async () => {
    const native = runNative({ ...c, env: { ...c.env, SOURCE_DATE_EPOCH: EPOCH }, trace: true });
    assert.equal(native.status, 0, native.stderr);
    const web = await core.render(request(c, { vcd: true, pins: true }));
    assert.equal(web.status, 0);
    assert.ok(Buffer.from(web.vcd).equals(native.vcd), `dump: ${web.vcd.length} bytes against the CLI's ${native.vcd.length}`);
    assert.ok(Buffer.from(web.wav).equals(native.wav), 'the traced render\'s WAV file');

    const printer = c.args.includes('-o1');
    const { signals, end } = readDump(native.vcd);
    assert.equal(web.pins.output, printer ? 'printer' : 'speaker');
    assert.equal(web.pins.clockHz, c.env.SNRL_CLOCK === '1.9968' ? 1996800 : 2457600);
    assert.equal(web.pins.clocks[0], 0);
    assert.equal(web.pins.clocks.length, web.pins.levels.length);
    const expected = printer ? latchFromDump(signals) : signals.speaker;
    assert.ok(expected.length > 100, 'the wave moved the line');
    assert.deepEqual(levelsAsDumped(web.pins), expected);
    // The machine's time ends with the interrupt that ends the playback:
    // the dump's last acknowledge, whose pulse of one clock the dump runs
    // on to show.
    const acknowledges = signals['inta'];
    const lastAcknowledge = acknowledges[acknowledges.length - 2];
    assert.deepEqual([nanoseconds(web.pins.endClock, web.pins.clockHz), 1], [lastAcknowledge[0], lastAcknowledge[1]]);
    assert.equal(end, acknowledges[acknowledges.length - 1][0]);
  });
}

test('the dump alone, without the levels, is the same', async () => {
  const c = cases[0];
  const withLevels = await core.render(request(c, { vcd: true, pins: true }));
  const alone = await core.render(request(c, { vcd: true, pins: false }));
  assert.equal(alone.pins, null);
  assert.ok(Buffer.from(alone.vcd).equals(Buffer.from(withLevels.vcd)));
});

// The levels come from the line changes, not the trace: a render without
// the dump (the fast halt) or without sound gives the same, on either line.
test('the levels without the dump, or without sound, are the same', async () => {
  for (const c of [cases[0], cases[1]]) {
    const traced = await core.render(request(c, { vcd: true, pins: true }));
    for (const extra of [{ vcd: false, pins: true }, { vcd: false, pins: true, env: { ...c.env, SNRL_AUDIO: 'none' } }]) {
      const r = await core.render(request(c, extra));
      assert.equal(r.status, 0);
      assert.equal(r.vcd, null);
      assert.equal(r.pins.output, traced.pins.output);
      assert.deepEqual([...r.pins.clocks], [...traced.pins.clocks], c.title);
      assert.deepEqual([...r.pins.levels], [...traced.pins.levels], c.title);
      assert.equal(r.pins.endClock, traced.pins.endClock);
    }
  }
});
