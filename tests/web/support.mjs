// What the web tests share: the built site's core, the native CLI run as a
// user runs it, and the test waves.
//
// SNRL_SITE (default build-web/site) holds the site that `bash scripts/web
// build` makes; SNRL_NATIVE_BUILD (default build) the native tree with
// snrl and snrl_period_table.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = path.resolve(ROOT, process.env.SNRL_SITE || 'build-web/site');
export const NATIVE_BUILD = path.resolve(ROOT, process.env.SNRL_NATIVE_BUILD || 'build');

// The core as a node program loads it: core.js by import, the wasm bytes
// passed in.
export async function loadCore() {
  const { default: SnrlCore } = await import(pathToFileURL(path.join(SITE, 'core.js')).href);
  return SnrlCore.load({ wasmBinary: fs.readFileSync(path.join(SITE, 'snrl_web.wasm')) });
}

function scratchFolder() {
  return fs.mkdtempSync(path.join(os.tmpdir(), 'snrl-web-test-'));
}

// The CLI's environment: nothing of the caller's but PATH, so that no
// SNRL_ setting of the shell leaks in.
function cliEnvironment(env) {
  return { PATH: process.env.PATH, ...env };
}

// Runs build/snrl in a folder holding files ({ name: bytes }), with args
// and env, writing its audio to OUT.wav there and, with trace, its dump to
// T.vcd. Returns status, stdout, stderr (strings) and the files' bytes (or
// null where none was written).
export function runNative({ files, args, env = {}, trace = false }) {
  const folder = scratchFolder();
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
    const settings = { SNRL_AUDIO: 'OUT.wav', ...env };
    if (trace) settings.SNRL_TRACE = 'T.vcd';
    const run = spawnSync(path.join(NATIVE_BUILD, 'snrl'), args, {
      cwd: folder,
      env: cliEnvironment(settings),
      encoding: 'buffer',
      maxBuffer: 1 << 26,
    });
    if (run.error) throw run.error;
    const read = (name) => (fs.existsSync(path.join(folder, name)) ? fs.readFileSync(path.join(folder, name)) : null);
    return {
      status: run.status,
      stdout: run.stdout.toString('utf8'),
      stderr: run.stderr.toString('utf8'),
      wav: read('OUT.wav'),
      vcd: trace ? read('T.vcd') : null,
    };
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The CLI's output on a terminal (script(1) gives it one), both streams as
// the terminal shows them, its newlines back to "\n".
export function runNativeOnTerminal({ files, args, env = {} }) {
  const folder = scratchFolder();
  try {
    for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(folder, name), bytes);
    const quote = (s) => `'${s.replace(/'/g, `'\\''`)}'`;
    const command = [path.join(NATIVE_BUILD, 'snrl'), ...args].map(quote).join(' ');
    const run = spawnSync('script', ['-qec', command, '/dev/null'], {
      cwd: folder,
      env: cliEnvironment({ SNRL_AUDIO: 'OUT.wav', ...env }),
      encoding: 'buffer',
    });
    if (run.error) throw run.error;
    return run.stdout.toString('utf8').replace(/\r\n/g, '\n');
  } finally {
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

// The text of one stream of a render's console.
export function streamText(console, stream) {
  return console.filter((entry) => entry.stream === stream).map((entry) => entry.text).join('');
}

// A wave of samples bytes: a few tones, a swept square and noise from a
// fixed seed, so that every level and edge a playback makes comes up.
function* waveBytes(count, seed) {
  let x = seed >>> 0 || 1;
  for (let i = 0; i < count; i++) {
    x ^= x << 13;
    x >>>= 0;
    x ^= x >>> 17;
    x ^= x << 5;
    x >>>= 0;
    const part = Math.floor((4 * i) / count);
    let v;
    if (part === 0) v = 128 + 127 * Math.sin(i / 7);
    else if (part === 1) v = (i >> (3 + ((i >> 10) & 3))) & 1 ? 255 : 0;
    else if (part === 2) v = x & 0xff;
    else v = 128 + 60 * Math.sin(i / 3) + 50 * Math.sin(i / 29);
    yield Math.max(0, Math.min(255, Math.round(v)));
  }
}

// An 8-bit offset-binary wave (.DAT) of count samples.
export function datWave(count, seed = 1) {
  return Uint8Array.from(waveBytes(count, seed));
}

// A 16-bit little-endian wave (.WAV) of count samples.
export function wavWave(count, seed = 1) {
  const bytes = new Uint8Array(2 * count);
  let i = 0;
  for (const v of waveBytes(count, seed)) {
    const s = ((v - 128) * 256 + (i * 37) % 256) & 0xffff;
    bytes[2 * i] = s & 0xff;
    bytes[2 * i + 1] = s >> 8;
    i++;
  }
  return bytes;
}
