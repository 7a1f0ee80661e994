// The web build's speed and memory beside the native CLI's, in one run:
//
//   speed   the largest wave (1,048,560 samples, a 440 Hz tone, 8-bit) at
//           -f44.1 on the beep speaker to a 48 kHz WAV: the CLI's CPU time
//           (user + system, snrl_bench_time) against core.render's in a
//           loaded core, in node (the process's CPU time around the call,
//           its compiler threads included) and in headless Chromium (the
//           worker's wall time, the worker's one thread); medians of RUNS
//           runs each, after one that is not counted. Target: at most 3x
//           the CLI's CPU time. The same render with the pins (the page's
//           record of the speaker line) beside it, wall times.
//   memory  the same wave at -f1 to a 192 kHz WAV, the longest render:
//           the core's memory (the WebAssembly heap) after the render,
//           against the WAV file's size. Target: at most the WAV's size
//           plus 16 MiB.
//
// Every render's WAV file is checked against the CLI's, byte for byte (its
// SHA-256).
//
//   node bench/web/bench.mjs [BUILD_DIR]   (default build; RUNS=11)
//
// Needs BUILD_DIR/snrl and snrl_bench_time (-DSNRL_BENCH=ON), the site in
// build-web/site (bash scripts/web build), Debian's chromium and
// playwright-core (npm ci).
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const build = path.resolve(process.argv[2] || path.join(root, 'build'));
const site = path.join(root, 'build-web/site');
const runs = Number(process.env.RUNS || 11);
const chromiumPath = process.env.SNRL_CHROMIUM || '/usr/bin/chromium';

const LARGEST = 1048560;
const MiB = 1 << 20;
const SPEED = { args: ['-f44.1', 'BIG.DAT'], env: { SNRL_RATE: '48000' } };
const SPEED_PINS = { ...SPEED, pins: true };
const MEMORY = { args: ['-f1', 'BIG.DAT'], env: { SNRL_RATE: '192000' } };

for (const file of [path.join(build, 'snrl'), path.join(build, 'snrl_bench_time'), path.join(site, 'snrl_web.wasm')]) {
  if (!fs.existsSync(file)) throw new Error(`${file} is not built`);
}

const median = (values) => {
  const v = [...values].sort((a, b) => a - b);
  return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

// The wave in a tmpfs folder, where the CLI renders too.
const work = fs.mkdtempSync('/dev/shm/snrl-web-bench-');
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));
const wave = new Uint8Array(LARGEST);
for (let i = 0; i < LARGEST; i++) wave[i] = Math.round(128 + 102 * Math.sin((2 * Math.PI * 440 * i) / 44100));
fs.writeFileSync(path.join(work, 'BIG.DAT'), wave);

// One run of the CLI: wall and CPU in ms, and its WAV file's hash and size.
function native({ args, env }) {
  const out = path.join(work, 'OUT.wav');
  const run = spawnSync(path.join(build, 'snrl_bench_time'), [path.join(build, 'snrl'), ...args], {
    cwd: work,
    env: { PATH: process.env.PATH, SNRL_AUDIO: out, ...env },
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`the CLI failed: ${run.stderr}`);
  const [wall, cpu] = run.stdout.trim().split(' ').map((us) => Number(us) / 1000);
  const bytes = fs.readFileSync(out);
  fs.rmSync(out);
  return { wall, cpu, sha256: sha256(bytes), size: bytes.length };
}

// --- node -------------------------------------------------------------------

const { default: SnrlCore } = await import(pathToFileURL(path.join(site, 'core.js')).href);
const core = await SnrlCore.load({ wasmBinary: fs.readFileSync(path.join(site, 'snrl_web.wasm')) });

async function inNode({ args, env, pins = false }) {
  const cpu0 = process.cpuUsage();
  const wall0 = performance.now();
  const result = await core.render({ name: 'BIG.DAT', bytes: wave, args, env, wav: true, pins });
  const wall = performance.now() - wall0;
  const cpu = process.cpuUsage(cpu0);
  if (result.status !== 0 || (pins && result.pins.clocks.length < 2 * LARGEST)) throw new Error('the render failed');
  return { wall, cpu: (cpu.user + cpu.system) / 1000, heapBytes: result.heapBytes, sha256: sha256(result.wav), size: result.wav.length };
}

// --- Chromium ---------------------------------------------------------------

const { chromium } = await import('playwright-core');
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const url = new URL(request.url, 'http://127.0.0.1');
  let body = null;
  if (url.pathname === '/bench/BIG.DAT') body = wave;
  else if (url.pathname === '/bench/') body = '<!doctype html><title>snrl web bench</title>';
  else if (url.pathname === '/bench/worker.js') body = fs.readFileSync(path.join(here, 'worker.js'));
  else if (/^\/[\w.-]+$/.test(url.pathname) && fs.existsSync(path.join(site, url.pathname))) body = fs.readFileSync(path.join(site, url.pathname));
  if (body === null) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'content-type': TYPES[path.extname(url.pathname)] || (url.pathname.endsWith('/') ? 'text/html' : 'application/octet-stream') });
  response.end(body);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
const page = await browser.newPage();
await page.goto(`${origin}/bench/`);
await page.evaluate(() => {
  window.benchWorker = new Worker('worker.js');
  window.benchCalls = 0;
});

async function inChromium({ args, env, pins = false }) {
  const reply = await page.evaluate(
    ({ args, env, pins }) =>
      new Promise((resolve) => {
        const id = ++window.benchCalls;
        window.benchWorker.onmessage = (event) => event.data.id === id && resolve(event.data);
        window.benchWorker.postMessage({ id, args, env, pins });
      }),
    { args, env, pins },
  );
  if (reply.error || reply.status !== 0) throw new Error(`the render in Chromium failed: ${reply.error}`);
  return { wall: reply.ms, heapBytes: reply.heapBytes, sha256: reply.sha256, size: reply.wavBytes };
}

// --- the runs ---------------------------------------------------------------

// The speed case, interleaved: one of each first, not counted.
const speed = { native: [], node: [], chromium: [], nodePins: [], chromiumPins: [] };
const reference = native(SPEED);
const firstNode = await inNode(SPEED);
const firstChromium = await inChromium(SPEED);
for (let i = 0; i < runs; i++) {
  speed.native.push(native(SPEED));
  speed.node.push(await inNode(SPEED));
  speed.chromium.push(await inChromium(SPEED));
}
// With the pins, after the others, so that their memory does not weigh on
// the collector during them.
for (let i = 0; i < runs; i++) {
  speed.nodePins.push(await inNode(SPEED_PINS));
  speed.chromiumPins.push(await inChromium(SPEED_PINS));
}
const memoryNative = native(MEMORY);
const memory = { node: await inNode(MEMORY), chromium: await inChromium(MEMORY) };
await browser.close();
server.close();

const identical = (runsOf, ref) => runsOf.every((r) => r.sha256 === ref.sha256 && r.size === ref.size);
const allIdentical =
  identical([...speed.native, ...speed.node, ...speed.chromium, ...speed.nodePins, ...speed.chromiumPins, firstNode, firstChromium], reference) && identical([memory.node, memory.chromium], memoryNative);

const cpuNative = median(speed.native.map((r) => r.cpu));
const rows = [
  ['CLI (native), CPU', cpuNative, false],
  ['node, CPU of core.render', median(speed.node.map((r) => r.cpu)), true],
  ['node, wall of core.render', median(speed.node.map((r) => r.wall)), true],
  ['Chromium worker, wall of core.render', median(speed.chromium.map((r) => r.wall)), true],
];
// The render with the pins against the same render without, wall to wall.
const pinRows = [
  ['node, wall of core.render with the pins', median(speed.nodePins.map((r) => r.wall)), rows[2][1]],
  ['Chromium worker, wall, with the pins', median(speed.chromiumPins.map((r) => r.wall)), rows[3][1]],
];
const fmt = (ms) => `${ms.toFixed(1)} ms`;
console.log(`speed: the largest wave at -f44.1 to a 48 kHz WAV (${(reference.size / MiB).toFixed(2)} MiB), medians of ${runs} runs`);
for (const [what, ms, web] of rows) {
  const ratio = web ? `   ${(ms / cpuNative).toFixed(2)}x the CLI's CPU (target at most 3x)` : '';
  console.log(`  ${what.padEnd(40)} ${fmt(ms).padStart(10)}${ratio}`);
}
for (const [what, ms, without] of pinRows) console.log(`  ${what.padEnd(40)} ${fmt(ms).padStart(10)}   ${(ms / without).toFixed(2)}x the render without`);
console.log(`  CLI wall ${fmt(median(speed.native.map((r) => r.wall)))}`);
console.log(`  the first render of a loaded core, not counted: node ${fmt(firstNode.cpu)} CPU, Chromium ${fmt(firstChromium.wall)} wall`);
const wavMiB = memoryNative.size / MiB;
console.log(`memory: the largest wave at -f1 to a 192 kHz WAV (${wavMiB.toFixed(2)} MiB); the core's heap after the render`);
for (const [what, r] of [['node', memory.node], ['Chromium', memory.chromium]]) {
  const heapMiB = r.heapBytes / MiB;
  console.log(`  ${what.padEnd(40)} ${heapMiB.toFixed(2).padStart(7)} MiB   WAV + ${(heapMiB - wavMiB).toFixed(2)} MiB (target at most + 16 MiB)`);
}
console.log(`  CLI CPU ${fmt(memoryNative.cpu)}, wall ${fmt(memoryNative.wall)}; node render wall ${fmt(memory.node.wall)}, Chromium ${fmt(memory.chromium.wall)}`);
console.log(allIdentical ? 'every WAV file byte for byte the CLI\'s' : 'error: a WAV file differs from the CLI\'s');
process.exitCode = allIdentical ? 0 : 1;
