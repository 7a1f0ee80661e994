// The WebAssembly build against the native CLI, render by render in the
// same run: for each case the wave goes to both, and the status, each of
// standard output and standard error, the order of the lines on a terminal,
// and the WAV file (header and all) must be the same, byte for byte.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { datWave, loadCore, runNative, runNativeOnTerminal, streamText, wavWave } from './support.mjs';

const core = await loadCore();

// The largest wave the loaders take, in samples.
const LARGEST = 1048560;

const voice = datWave(3000, 7);
const song = wavWave(2500, 11);

// { title, files: { name: bytes }, name (the file the page is given),
//   args, env }
const renders = [
  { title: 'DAT on the beeper at 11.025 kHz, 44.1 kHz out', files: { 'VOICE.DAT': voice }, args: ['-f11.025', 'VOICE.DAT'], env: { SNRL_RATE: '44100' } },
  { title: 'DAT on the printer, 1.9968 MHz clock', files: { 'VOICE.DAT': voice }, args: ['-o1', '-f22.05', 'VOICE.DAT'], env: { SNRL_RATE: '48000', SNRL_CLOCK: '1.9968' } },
  { title: 'a name in lower case found by DOS rules, .DAT added', files: { 'voice.dat': voice }, args: ['-f16', 'voice'], env: {} },
  { title: 'WAV by its extension at 44.1 kHz, 96 kHz out', files: { 'SONG.WAV': song }, args: ['-f44.1', 'SONG.WAV'], env: { SNRL_RATE: '96000' } },
  { title: 'WAV on the printer at 8 kHz, 8 kHz out', files: { 'SONG.WAV': song }, args: ['-o1', '-f8', 'SONG.WAV'], env: { SNRL_RATE: '8000', SNRL_CLOCK: '1.9968' } },
  { title: '-d reads a .WAV file as 8-bit', files: { 'SONG.WAV': song }, args: ['-d', '-f12', 'SONG.WAV'], env: { SNRL_RATE: '22050' } },
  { title: '-w reads a .DAT file as 16-bit, 192 kHz out', files: { 'VOICE.DAT': voice }, args: ['-w', '-o1', '-f32', 'VOICE.DAT'], env: { SNRL_RATE: '192000', SNRL_CLOCK: '1.9968' } },
  { title: 'the lowest frequency, -f1, on the beeper', files: { 'VOICE.DAT': datWave(400, 3) }, args: ['-f1', 'VOICE.DAT'], env: { SNRL_RATE: '32000', SNRL_CLOCK: '1.9968' } },
  { title: 'the lowest frequency, -f1, on the printer', files: { 'VOICE.DAT': datWave(400, 5) }, args: ['-f1', '-o1', 'VOICE.DAT'], env: { SNRL_RATE: '11025' } },
  { title: 'the highest frequency, -f44.1, on the printer at 1.9968 MHz', files: { 'VOICE.DAT': voice }, args: ['-f44.1', '-o1', 'VOICE.DAT'], env: { SNRL_RATE: '16000', SNRL_CLOCK: '1.9968' } },
  { title: 'a frequency between the table\'s grid points, 64 kHz out', files: { 'VOICE.DAT': voice }, args: ['-f3.3', 'VOICE.DAT'], env: { SNRL_RATE: '64000' } },
  { title: 'the default frequency, 8 kHz out at 1.9968 MHz', files: { 'VOICE.DAT': voice }, args: ['VOICE.DAT'], env: { SNRL_RATE: '8000', SNRL_CLOCK: '1.9968' } },
  { title: 'a name in UTF-8', files: { '音声.dat': voice }, args: ['-f22.05', '音声'], env: { LC_ALL: 'C.UTF-8' } },
  { title: 'the largest DAT wave at 44.1 kHz', files: { 'BIG.DAT': datWave(LARGEST, 13) }, args: ['-f44.1', 'BIG.DAT'], env: { SNRL_RATE: '48000' } },
  { title: 'the beeper as the line itself, SNRL_SPEAKER=off', files: { 'VOICE.DAT': voice }, args: ['-f22.05', 'VOICE.DAT'], env: { SNRL_SPEAKER: 'off' } },
  { title: 'the beeper through a filter list, 11025 Hz out', files: { 'VOICE.DAT': voice }, args: ['-f8', 'VOICE.DAT'], env: { SNRL_SPEAKER: 'hp2@200+LP5@3000', SNRL_RATE: '11025' } },
  { title: 'the machine\'s speaker at 8 kHz out, its low-pass at 3600 Hz', files: { 'VOICE.DAT': voice }, args: ['-f11.025', 'VOICE.DAT'], env: { SNRL_SPEAKER: 'ON', SNRL_RATE: '8000' } },
  { title: 'the printer with the speaker off', files: { 'VOICE.DAT': voice }, args: ['-o1', 'VOICE.DAT'], env: { SNRL_SPEAKER: 'off' } },
  { title: 'the largest WAV wave at 1 kHz on the printer', files: { 'BIG.WAV': wavWave(LARGEST, 17) }, args: ['-f1', '-o1', 'BIG.WAV'], env: { SNRL_RATE: '8000', SNRL_CLOCK: '1.9968' } },
];

// Runs that fail, or print and end without a sound: their lines and status.
const failures = [
  { title: 'an invalid option', files: { 'VOICE.DAT': voice }, args: ['-x', 'VOICE.DAT'], env: {} },
  { title: 'no argument', files: {}, args: [], env: {} },
  { title: 'the usage banner', files: {}, args: ['-?'], env: {} },
  { title: 'an empty file', files: { 'EMPTY.DAT': new Uint8Array(0) }, args: ['EMPTY.DAT'], env: {} },
  { title: 'a file one sample too large', files: { 'HUGE.DAT': datWave(LARGEST + 1) }, args: ['HUGE.DAT'], env: {} },
  { title: 'a 16-bit file one sample too large', files: { 'HUGE.WAV': wavWave(LARGEST + 1) }, args: ['HUGE.WAV'], env: {} },
  { title: 'an unknown extension', files: { 'VOICE.MP3': voice }, args: ['VOICE.MP3'], env: {} },
  { title: 'a file that is not there', files: { 'VOICE.DAT': voice }, args: ['OTHER.DAT'], env: {} },
  { title: 'a frequency out of range', files: { 'VOICE.DAT': voice }, args: ['-f44.2', 'VOICE.DAT'], env: {} },
  { title: 'an invalid output port', files: { 'VOICE.DAT': voice }, args: ['-o2', 'VOICE.DAT'], env: {} },
  { title: 'a bad SNRL_RATE', files: { 'VOICE.DAT': voice }, args: ['VOICE.DAT'], env: { SNRL_RATE: '7999' } },
  { title: 'a bad SNRL_CLOCK', files: { 'VOICE.DAT': voice }, args: ['VOICE.DAT'], env: { SNRL_CLOCK: '2' } },
  { title: 'a bad SNRL_SPEAKER', files: { 'VOICE.DAT': voice }, args: ['VOICE.DAT'], env: { SNRL_SPEAKER: 'lp2@4800+' } },
  { title: 'an SNRL_SPEAKER corner above 0.45 of the rate', files: { 'VOICE.DAT': voice }, args: ['VOICE.DAT'], env: { SNRL_SPEAKER: 'lp2@4800', SNRL_RATE: '8000' } },
];

// The page gives the core one file, under its own name; a case without
// files gives it a wave nobody asks for.
function request(c, extra = {}) {
  const [name, bytes] = Object.entries(c.files)[0] || ['UNUSED.DAT', voice];
  return { name, bytes, args: c.args, env: c.env, wav: true, vcd: false, pins: false, ...extra };
}

function assertSameLines(web, native, c) {
  assert.equal(web.status, native.status, 'status');
  assert.equal(streamText(web.console, 'out'), native.stdout, 'standard output');
  assert.equal(streamText(web.console, 'err'), native.stderr, 'standard error');
  // On a terminal the CLI flushes each print, as the core does for the page:
  // the lines of both streams come in the same order.
  assert.equal(web.console.map((entry) => entry.text).join(''), runNativeOnTerminal(c), 'the order on a terminal');
}

for (const c of renders) {
  test(`render: ${c.title}`, async () => {
    const native = runNative(c);
    const web = await core.render(request(c));
    assertSameLines(web, native, c);
    assert.equal(native.status, 0);
    assert.ok(native.wav, 'the CLI wrote its file');
    assert.equal(web.rate, Number(c.env.SNRL_RATE || 48000));
    // Compared whole: assert's diff of two large arrays would say nothing.
    assert.ok(Buffer.from(web.wav).equals(native.wav), `WAV file: ${web.wav.length} bytes against the CLI's ${native.wav.length}`);
  });
}

for (const c of failures) {
  test(`failure: ${c.title}`, async () => {
    const native = runNative(c);
    const web = await core.render(request(c));
    assertSameLines(web, native, c);
    assert.equal(native.wav, null, 'the CLI wrote no file');
    assert.equal(web.wav, null);
  });
}

test('a render after a failed one is whole', async () => {
  const c = renders[0];
  await core.render(request(failures[0]));
  await core.render(request(failures[4]));
  const web = await core.render(request(c));
  assert.ok(Buffer.from(web.wav).equals(runNative(c).wav));
});

// The trace and the time played are the page's own: the core reads neither
// setting, not even a value the CLI would refuse.
test('a page reads neither SNRL_TRACE nor SNRL_PROGRESS', async () => {
  const c = renders[1];
  const plain = await core.render(request(c));
  const web = await core.render(request({ ...c, env: { ...c.env, SNRL_TRACE: '', SNRL_PROGRESS: 'yes' } }));
  assert.equal(web.status, 0);
  assert.deepEqual(web.console, plain.console);
  assert.ok(Buffer.from(web.wav).equals(Buffer.from(plain.wav)));
});

test('SNRL_AUDIO=none renders no sound and prints the same lines', async () => {
  const c = { ...renders[1], env: { ...renders[1].env, SNRL_AUDIO: 'none' } };
  const native = runNative(c);
  const web = await core.render(request(c));
  assertSameLines(web, native, c);
  assert.equal(web.wav, null);
});
