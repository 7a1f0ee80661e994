// The page in a real browser (Debian's chromium, headless), served from
// build-web/site/ by a static server on the loopback interface, checked
// against the native CLI (build/snrl) on the same waves: the command line
// it shows, the console's lines, the WAV and the VCD it saves, a failing
// render and the one after it, playback, the views, the layout at a desktop
// and a phone width, and that no request leaves the server.
//
// Needs the site (bash scripts/web build; SNRL_SITE names another), the CLI
// (bash scripts/test builds it; SNRL_NATIVE_BUILD names another tree) and
// `npm ci` for playwright-core; bash scripts/web test makes all three.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

import { unzipSync } from 'fflate';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const site = path.resolve(root, process.env.SNRL_SITE || 'build-web/site');
const screenshots = path.join(path.dirname(site), 'screenshots');
const cliPath = path.resolve(root, process.env.SNRL_NATIVE_BUILD || 'build', 'snrl');
const chromiumPath = process.env.SNRL_CHROMIUM || '/usr/bin/chromium';

// --- the waves ---------------------------------------------------------

// An 8-bit offset-binary wave: two tones and a sweep, a third of a second
// at 22.05 kHz, so that every pulse width occurs.
function datWave() {
  const n = 7350;
  const bytes = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const t = i / 22050;
    const v = 0.45 * Math.sin(2 * Math.PI * 440 * t) + 0.3 * Math.sin(2 * Math.PI * (200 + 3000 * t) * t);
    bytes[i] = Math.max(0, Math.min(255, Math.round(128 + 127 * v)));
  }
  return bytes;
}

// A 16-bit wave with a RIFF header, which the player plays as samples and
// the CLI notes on standard error.
function riffWave() {
  const frames = 3000;
  const bytes = new Uint8Array(44 + 2 * frames);
  const view = new DataView(bytes.buffer);
  const tag = (offset, text) => [...text].forEach((c, i) => view.setUint8(offset + i, c.charCodeAt(0)));
  tag(0, 'RIFF');
  view.setUint32(4, 36 + 2 * frames, true);
  tag(8, 'WAVE');
  tag(12, 'fmt ');
  view.setUint32(16, 16, true);
  view.setUint16(20, 1, true);
  view.setUint16(22, 1, true);
  view.setUint32(24, 11025, true);
  view.setUint32(28, 22050, true);
  view.setUint16(32, 2, true);
  view.setUint16(34, 16, true);
  tag(36, 'data');
  view.setUint32(40, 2 * frames, true);
  for (let i = 0; i < frames; i++) view.setInt16(44 + 2 * i, Math.round(20000 * Math.sin((2 * Math.PI * 660 * i) / 11025)), true);
  return bytes;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'snrl-page-'));
const VOICE = { name: 'VOICE.DAT', bytes: datWave() };
const TONE = { name: 'tone 2.wav', bytes: riffWave() };
const EMPTY = { name: 'EMPTY.DAT', bytes: new Uint8Array(0) };
for (const wave of [VOICE, TONE, EMPTY]) {
  wave.path = path.join(work, 'in', wave.name);
  fs.mkdirSync(path.dirname(wave.path), { recursive: true });
  fs.writeFileSync(wave.path, wave.bytes);
}

// --- the CLI ---------------------------------------------------------------

let cliRuns = 0;

// Runs build/snrl on a wave in a folder of its own. Its standard output is
// unbuffered (stdbuf), so that it and standard error reach the one pipe in
// the order they were written, as on a terminal. Returns the status, that
// text, the WAV it wrote (SNRL_AUDIO) and the dump (SNRL_TRACE), if asked.
function cli(wave, args, env = {}, { vcd = false } = {}) {
  const dir = path.join(work, `cli-${++cliRuns}`);
  fs.mkdirSync(dir);
  fs.writeFileSync(path.join(dir, wave.name), wave.bytes);
  const settings = { SNRL_AUDIO: 'OUT.wav', ...env };
  if (vcd) settings.SNRL_TRACE = 'OUT.vcd';
  const run = spawnSync('sh', ['-c', 'exec stdbuf -o0 "$0" "$@" 2>&1', cliPath, ...args], {
    cwd: dir,
    env: { PATH: process.env.PATH, LANG: 'C.UTF-8', ...settings },
    encoding: 'buffer',
  });
  const read = (name) => (fs.existsSync(path.join(dir, name)) ? fs.readFileSync(path.join(dir, name)) : null);
  return { status: run.status, text: run.stdout.toString('utf8'), wav: read('OUT.wav'), vcd: read('OUT.vcd') };
}

// The samples of a 16-bit mono WAV: its rate and frame count.
function wavShape(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let offset = 12;
  let rate = 0;
  while (offset + 8 <= bytes.length) {
    const id = bytes.subarray(offset, offset + 4).toString('latin1');
    const size = view.getUint32(offset + 4, true);
    if (id === 'fmt ') rate = view.getUint32(offset + 12, true);
    if (id === 'data') return { rate, frames: Math.floor(Math.min(size, bytes.length - offset - 8) / 2) };
    offset += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// A dump without its $date section, the one part that differs between
// two runs.
const undated = (vcd) => vcd.toString('latin1').replace(/^\$date[\s\S]*?\$end\n/, '');

// --- the server and the browser --------------------------------------------

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
};

let server;
let origin;
let browser;
const outside = []; // every request not to the server, from any page

function serve(request, response) {
  const url = new URL(request.url, 'http://x');
  let file = path.normalize(path.join(site, decodeURIComponent(url.pathname)));
  if (!file.startsWith(site)) {
    response.writeHead(403).end();
    return;
  }
  if (url.pathname.endsWith('/')) file = path.join(file, 'index.html');
  fs.readFile(file, (error, data) => {
    if (error) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': TYPES[path.extname(file)] || 'application/octet-stream' });
    response.end(data);
  });
}

// A page at width CSS pixels whose every request to anywhere but the server
// is refused and remembered; errors thrown in the page fail the test.
async function openPage(width, height = 900, where = '/') {
  const context = await browser.newContext({ viewport: { width, height }, acceptDownloads: true, serviceWorkers: 'block' });
  await context.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(origin + '/')) return route.continue();
    outside.push(url);
    return route.abort();
  });
  context.on('request', (request) => {
    const url = request.url();
    if (!url.startsWith(origin + '/') && !url.startsWith('blob:') && !url.startsWith('data:')) outside.push(url);
  });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error));
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(`console: ${message.text()}`);
  });
  await page.goto(origin + where);
  page.errors = errors;
  return page;
}

async function closePage(page) {
  assert.deepEqual(page.errors.map(String), [], 'errors thrown in the page');
  await page.context().close();
}

// Waits for the console to hold count runs and gives the last: its command
// line, its lines of output as shown, whether it is marked failed, and
// whether its standard error stands out in another colour.
async function run(page, count) {
  await page.waitForFunction((n) => document.querySelectorAll('#console .run').length >= n, count);
  return page.evaluate(() => {
    const runs = document.querySelectorAll('#console .run');
    const last = runs[runs.length - 1];
    const lines = [...last.querySelectorAll('.line')].map((line) => line.textContent);
    const plain = getComputedStyle(document.querySelector('#console')).color;
    const errors = [...last.querySelectorAll('.line .err')];
    return {
      command: last.querySelector('.prompt').textContent,
      text: lines.map((line) => line + '\n').join(''),
      failed: last.classList.contains('failed'),
      setApart: errors.length > 0 && errors.every((span) => getComputedStyle(span).color !== plain),
    };
  });
}

async function download(page, name) {
  const [saved] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name }).click()]);
  return { name: saved.suggestedFilename(), bytes: fs.readFileSync(await saved.path()) };
}

// The share of a canvas's pixels that differ from its first one.
function inked(page, selector) {
  return page.evaluate((sel) => {
    const canvas = document.querySelector(sel);
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    let differ = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] !== data[0] || data[i + 1] !== data[1] || data[i + 2] !== data[2]) differ++;
    }
    return differ / (data.length / 4);
  }, selector);
}

before(async () => {
  for (const [what, where, how] of [
    ['the site', path.join(site, 'index.html'), 'bash scripts/web build'],
    ["the site's core", path.join(site, 'core.js'), 'bash scripts/web build'],
    ['the CLI', cliPath, 'bash scripts/test'],
    ['chromium', chromiumPath, 'apt-get install -y chromium'],
  ]) {
    assert.ok(fs.existsSync(where), `${what} is missing (${where}); make it with: ${how}`);
  }
  server = http.createServer(serve);
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launch({ executablePath: chromiumPath, headless: true });
  fs.mkdirSync(screenshots, { recursive: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

describe('the page', () => {
  test('renders a chosen wave with the options set by their labels, as the CLI does', async () => {
    const page = await openPage(1280);
    await page.getByLabel('Sampling frequency (kHz)').fill('11.025');
    await page.getByLabel('Output', { exact: true }).selectOption('1');
    await page.getByLabel('Timer clock').selectOption('1.9968');
    await page.getByLabel('Output rate').selectOption('44100');
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);

    const command = 'SNRL_CLOCK=1.9968 SNRL_RATE=44100 snrl -f11.025 -o1 VOICE.DAT';
    const shown = await run(page, 1);
    assert.equal(await page.locator('#command').textContent(), command);
    const expected = cli(VOICE, ['-f11.025', '-o1', 'VOICE.DAT'], { SNRL_CLOCK: '1.9968', SNRL_RATE: '44100' }, { vcd: true });
    assert.equal(expected.status, 0, expected.text);
    assert.equal(shown.command, command);
    assert.equal(shown.text, expected.text);
    assert.equal(shown.failed, false);

    const wav = await download(page, 'Download WAV');
    assert.equal(wav.name, 'VOICE.wav');
    assert.ok(wav.bytes.equals(expected.wav), 'Download WAV differs from the CLI\'s SNRL_AUDIO file');

    const vcd = await download(page, 'Download VCD');
    assert.equal(vcd.name, 'VOICE.vcd');
    assert.equal(undated(vcd.bytes), undated(expected.vcd), 'Download VCD differs from the CLI\'s SNRL_TRACE dump');
    const traced = await run(page, 2);
    assert.equal(traced.command, 'SNRL_CLOCK=1.9968 SNRL_RATE=44100 SNRL_TRACE=VOICE.vcd snrl -f11.025 -o1 VOICE.DAT');
    assert.equal(traced.text, expected.text);

    // Back at the defaults the command is the bare name, and a form option
    // appears as the CLI spells it.
    await page.getByLabel('Sampling frequency (kHz)').fill('22.05');
    await page.getByLabel('Output', { exact: true }).selectOption('0');
    await page.getByLabel('Timer clock').selectOption('2.4576');
    await page.getByLabel('Output rate').selectOption('48000');
    assert.equal(await page.locator('#command').textContent(), 'snrl VOICE.DAT');
    await page.getByLabel('Form').selectOption('w');
    assert.equal(await page.locator('#command').textContent(), 'snrl -w VOICE.DAT');
    await closePage(page);
  });

  test("the Speaker control: the machine's speaker by default, the line itself when chosen, each as the CLI renders it", async () => {
    const page = await openPage(1280);
    assert.equal(await page.getByLabel('Speaker', { exact: true }).inputValue(), 'on');
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    const heard = await run(page, 1);
    assert.equal(heard.command, 'snrl VOICE.DAT');
    const speaker = cli(VOICE, ['VOICE.DAT']);
    assert.equal(speaker.status, 0, speaker.text);
    const speakerWav = await download(page, 'Download WAV');
    assert.ok(speakerWav.bytes.equals(speaker.wav), "Download WAV differs from the CLI's file through the machine's speaker");

    await page.getByLabel('Speaker', { exact: true }).selectOption({ label: 'The line itself' });
    assert.equal(await page.locator('#command').textContent(), 'SNRL_SPEAKER=off snrl VOICE.DAT');
    const line = await run(page, 2);
    assert.equal(line.command, 'SNRL_SPEAKER=off snrl VOICE.DAT');
    const expected = cli(VOICE, ['VOICE.DAT'], { SNRL_SPEAKER: 'off' });
    assert.equal(expected.status, 0, expected.text);
    const lineWav = await download(page, 'Download WAV');
    assert.ok(lineWav.bytes.equals(expected.wav), "Download WAV differs from the CLI's SNRL_SPEAKER=off file");
    assert.ok(!lineWav.bytes.equals(speakerWav.bytes), 'the line itself sounds as the speaker does');
    await closePage(page);
  });

  test('renders a wave dropped anywhere on the page, its name quoted for a shell', async () => {
    const page = await openPage(1280);
    const transfer = await page.evaluateHandle(
      ({ name, bytes }) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(bytes)], name));
        return data;
      },
      { name: TONE.name, bytes: [...TONE.bytes] },
    );
    await page.dispatchEvent('#pins-panel', 'dragenter', { dataTransfer: transfer });
    await page.dispatchEvent('#pins-panel', 'dragover', { dataTransfer: transfer });
    await page.dispatchEvent('#pins-panel', 'drop', { dataTransfer: transfer });

    const shown = await run(page, 1);
    const expected = cli(TONE, [TONE.name]);
    assert.equal(expected.status, 0, expected.text);
    assert.match(expected.text, /^note: /m);
    assert.equal(shown.command, "snrl 'tone 2.wav'");
    assert.equal(shown.text, expected.text);
    assert.equal(shown.failed, false, 'a note is no failure');
    const wav = await download(page, 'Download WAV');
    assert.equal(wav.name, 'tone 2-snrl.wav');
    assert.ok(wav.bytes.equals(expected.wav), 'Download WAV differs from the CLI\'s SNRL_AUDIO file');
    await closePage(page);
  });

  test("a failing render shows the CLI's line set apart, and the next render works", async () => {
    const page = await openPage(1280);
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    await run(page, 1);

    const frequency = page.getByLabel('Sampling frequency (kHz)');
    await frequency.fill('99');
    await frequency.press('Enter');
    const refused = await run(page, 2);
    const expectedRefusal = cli(VOICE, ['-f99', 'VOICE.DAT']);
    assert.equal(expectedRefusal.status, 1);
    assert.equal(refused.command, 'snrl -f99 VOICE.DAT');
    assert.equal(refused.text, expectedRefusal.text);
    assert.ok(refused.failed && refused.setApart, 'the error is not set apart');
    assert.ok(await page.getByRole('button', { name: 'Play' }).isEnabled(), 'the last good render is gone');

    await frequency.fill('11.025');
    await frequency.press('Enter');
    const recovered = await run(page, 3);
    const expected = cli(VOICE, ['-f11.025', 'VOICE.DAT']);
    assert.equal(recovered.text, expected.text);
    assert.equal(recovered.failed, false);
    assert.ok(await page.getByRole('button', { name: 'Play' }).isEnabled(), 'no Play after the failure');

    // An empty file fails in the loader, on the line "Loading wave ... "
    // left open on standard output.
    await page.getByLabel('Wave file').setInputFiles(EMPTY.path);
    const empty = await run(page, 4);
    const expectedEmpty = cli(EMPTY, ['-f11.025', 'EMPTY.DAT']);
    assert.match(expectedEmpty.text, /^Loading wave \.\.\. Error! /);
    assert.equal(empty.text, expectedEmpty.text);
    assert.ok(empty.failed && empty.setApart, 'the error is not set apart');
    // Another wave's failure leaves nothing to play or save.
    for (const name of ['Play', 'Download WAV', 'Download VCD']) {
      assert.ok(await page.getByRole('button', { name }).isDisabled(), `${name} after a failed run`);
    }

    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    const again = await run(page, 5);
    assert.equal(again.text, expected.text);
    const wav = await download(page, 'Download WAV');
    assert.ok(wav.bytes.equals(expected.wav), "the render after the failures differs from the CLI's");
    await closePage(page);
  });

  test('Play runs the audio context on the whole render; the space bar stops and plays', async () => {
    const page = await openPage(1280);
    await page.getByLabel('Output rate').selectOption('22050');
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    await run(page, 1);
    const expected = wavShape(cli(VOICE, ['VOICE.DAT'], { SNRL_RATE: '22050' }).wav);

    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => snrl.player.context && snrl.player.context.state === 'running' && snrl.player.playing);
    const buffer = await page.evaluate(() => ({ length: snrl.player.buffer.length, rate: snrl.player.buffer.sampleRate }));
    assert.deepEqual(buffer, { length: expected.frames, rate: expected.rate });
    assert.match(await page.locator('#time').textContent(), / \/ 0:00\.\d$/);

    await page.locator('#overview').focus();
    await page.keyboard.press('Space');
    await page.waitForFunction(() => !snrl.player.playing);
    assert.ok(await page.getByRole('button', { name: 'Pause' }).isDisabled());
    await page.keyboard.press('Space');
    await page.waitForFunction(() => snrl.player.playing);
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.waitForFunction(() => !snrl.player.playing);
    await closePage(page);
  });

  test('the waveform and the pins are drawn, and the pins zoom down to single clocks', async () => {
    const page = await openPage(1280);
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    await run(page, 1);
    // The canvases draw on the next frames.
    await page.waitForFunction(() => document.querySelector('#pins-readout .view-range').textContent !== '');
    assert.ok((await inked(page, '#overview')) > 0.02, 'the waveform is blank');
    assert.ok((await inked(page, '#pins-base')) > 0.02, 'the pins view is blank');

    const pins = await page.evaluate(() => {
      const p = snrl.render.result.pins;
      return { output: p.output, changes: p.clocks.length, endClock: p.endClock };
    });
    assert.equal(pins.output, 'speaker');
    assert.ok(pins.changes > VOICE.bytes.length, 'fewer speaker changes than samples');

    await page.getByRole('button', { name: 'Single clocks' }).click();
    await page.waitForFunction(() => /· \d{1,3} clocks of/.test(document.querySelector('#pins-readout .view-range').textContent));
    // The playhead leaves the row of clock counts clear: its column has a
    // gap of a label's height.
    await page.evaluate(() => snrl.player.seek(0.05));
    await page.getByRole('button', { name: 'Single clocks' }).click();
    await page.waitForTimeout(100);
    const gap = await page.evaluate(() => {
      const canvas = document.querySelector('#pins-overlay');
      const { data, width, height } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      let best = -1;
      let most = 0;
      for (let x = 0; x < width; x++) {
        let n = 0;
        for (let y = 0; y < height; y++) if (data[4 * (y * width + x) + 3] > 0) n++;
        if (n > most) [best, most] = [x, n];
      }
      let first = -1;
      let longest = 0;
      let run = 0;
      for (let y = 0; y < height; y++) {
        const opaque = data[4 * (y * width + best) + 3] > 0;
        if (opaque && first < 0) first = y;
        if (!opaque && first >= 0) longest = Math.max(longest, ++run);
        else run = 0;
      }
      return { longest: longest / devicePixelRatio, most };
    });
    assert.ok(gap.most > 0 && gap.longest >= 16, `the playhead crosses the clock counts: ${JSON.stringify(gap)}`);
    assert.ok((await inked(page, '#pins-base')) > 0.02, 'the pins view is blank at single clocks');
    const overlay = page.locator('#pins-overlay');
    await overlay.hover({ position: { x: 400, y: 120 } });
    assert.match(await page.locator('#pins-readout .view-cursor').textContent(), /^clock [\d,]+ · line (high|low): low \d+ \+ high \d+ clocks/);
    await overlay.focus();
    await page.keyboard.press('0');
    await page.waitForFunction(
      (end) => document.querySelector('#pins-readout .view-range').textContent.includes(`${Math.round(end).toLocaleString('en-US')} clocks`),
      pins.endClock,
    );
    await closePage(page);
  });

  test('fits a desktop and a 390-pixel phone screen, with screenshots kept', async () => {
    for (const width of [1280, 390]) {
      const page = await openPage(width);
      await page.getByLabel('Wave file').setInputFiles(VOICE.path);
      await run(page, 1);
      await page.waitForFunction(() => document.querySelector('#pins-readout .view-range').textContent !== '');
      // A click on the waveform seeks; the pins then zoom around that time
      // to a stretch of a dozen pulses.
      const overview = page.locator('#overview');
      const box = await overview.boundingBox();
      await overview.click({ position: { x: box.width * 0.4, y: box.height / 2 } });
      assert.match(await page.locator('#time').textContent(), /^0:00\.1 \/ /);
      await page.getByRole('button', { name: 'Single clocks' }).click();
      for (let i = 0; i < 5; i++) await page.getByRole('button', { name: 'Zoom out' }).click();
      const pins = page.locator('#pins-overlay');
      const pinsBox = await pins.boundingBox();
      await pins.hover({ position: { x: pinsBox.width * 0.3, y: pinsBox.height * 0.4 } });
      const widths = await page.evaluate(() => ({ scroll: document.documentElement.scrollWidth, client: document.documentElement.clientWidth }));
      assert.ok(widths.scroll <= widths.client, `sideways scrolling at ${width} px: ${widths.scroll} > ${widths.client}`);
      await page.screenshot({ path: path.join(screenshots, `page-${width}.png`), fullPage: true });
      await closePage(page);
    }
  });

  test('a quick run of changes, loads and drops never fails a render, and ends with the CLI\'s render of the last settings', async () => {
    const page = await openPage(1280);
    // A fixed seed, so that a failing sequence comes back the same.
    let x = 2027;
    const random = (n) => {
      x = (x * 1103515245 + 12345) % 2147483648;
      return Math.floor((x / 2147483648) * n);
    };
    const waves = [VOICE, TONE, { name: 'SHORT.DAT', bytes: VOICE.bytes.subarray(0, 2000) }];
    const menus = {
      'Output rate': ['8000', '11025', '22050', '44100', '48000', '96000'],
      'Output': ['0', '1'],
      'Timer clock': ['2.4576', '1.9968'],
      'Form': ['', 'd', 'w'],
    };
    const frequencies = ['22.05', '11.025', '8', '16.0', '44.1'];
    const drop = async (wave) => {
      const transfer = await page.evaluateHandle(({ name, bytes }) => {
        const data = new DataTransfer();
        data.items.add(new File([new Uint8Array(bytes)], name));
        return data;
      }, { name: wave.name, bytes: [...wave.bytes] });
      await page.dispatchEvent('main', 'dragenter', { dataTransfer: transfer });
      await page.dispatchEvent('main', 'drop', { dataTransfer: transfer });
    };
    let wave = null;
    const chosen = {};
    for (let round = 0; round < 4; round++) {
      for (let step = 0; step < 20; step++) {
        const what = wave === null ? 0 : random(8);
        if (what === 0 || what === 1) {
          wave = waves[random(waves.length)];
          if (what === 0) {
            if (!wave.path) {
              wave.path = path.join(work, 'in', wave.name);
              fs.writeFileSync(wave.path, wave.bytes);
            }
            await page.getByLabel('Wave file').setInputFiles(wave.path);
          } else {
            await drop(wave);
          }
        } else if (what === 2) {
          chosen.frequency = frequencies[random(frequencies.length)];
          await page.getByLabel('Sampling frequency (kHz)').fill(chosen.frequency);
          if (random(2)) await page.getByLabel('Sampling frequency (kHz)').press('Enter');
        } else {
          const labels = Object.keys(menus);
          const label = labels[random(labels.length)];
          const value = menus[label][random(menus[label].length)];
          await page.getByLabel(label, { exact: true }).selectOption(value);
          chosen[label] = value;
        }
      }
      await page.waitForFunction(() => snrl.settled, null, { timeout: 20000 });
      const status = await page.locator('#status').textContent();
      const shown = await page.evaluate(() => ({
        command: document.querySelector('#command').textContent,
        wav: snrl.render && snrl.render.result && snrl.render.result.wav ? [...snrl.render.result.wav] : null,
      }));
      const words = shown.command.match(/'[^']*'|\S+/g);
      const env = {};
      while (/^SNRL_/.test(words[0])) {
        const [k, v] = words.shift().split('=');
        env[k] = v;
      }
      assert.equal(words.shift(), 'snrl');
      const args = words.map((word) => word.replace(/^'(.*)'$/, '$1'));
      const expected = cli(wave, args, env);
      if (expected.status === 0) {
        assert.doesNotMatch(status, /failed/, `round ${round}: ${shown.command}`);
        assert.ok(shown.wav && Buffer.from(shown.wav).equals(expected.wav), `round ${round}: the render of ${shown.command} differs from the CLI's`);
      } else {
        assert.match(status, /failed/, `round ${round}: ${shown.command}`);
      }
    }
    await closePage(page);
  });

  test('a bad value is shown at its field with the program\'s line, and the last good render stays', async () => {
    const page = await openPage(1280);
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    await run(page, 1);
    const good = cli(VOICE, ['VOICE.DAT']);
    await page.getByLabel('Loop').check();
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => snrl.player.playing);

    const frequency = page.getByLabel('Sampling frequency (kHz)');
    const cases = [
      { text: '0.5', line: cli(VOICE, ['-f0.5', 'VOICE.DAT']).text.trim() },
      { text: '', line: cli(VOICE, ['-f', 'VOICE.DAT']).text.trim() },
      { text: 'abc', line: cli(VOICE, ['-fabc', 'VOICE.DAT']).text.trim() },
    ];
    let runs = 1;
    for (const { text, line } of cases) {
      await frequency.fill(text);
      await frequency.press('Enter');
      const refused = await run(page, ++runs);
      assert.ok(refused.failed, `-f${text} did not fail`);
      assert.equal(await frequency.getAttribute('aria-invalid'), 'true', `-f${text}: the field is not marked`);
      const message = await page.locator('#frequency-error').textContent();
      assert.ok(message.includes(line), `-f${text}: "${message}" lacks the program's "${line}"`);
      const described = (await frequency.getAttribute('aria-describedby')).split(' ');
      assert.ok(described.includes('frequency-error'), 'the message is not tied to the field');
      assert.ok(await page.evaluate(() => snrl.player.playing), `-f${text} stopped the sound`);
      assert.ok(await page.getByRole('button', { name: 'Pause' }).isEnabled());
      const wav = await download(page, 'Download WAV');
      assert.ok(wav.bytes.equals(good.wav), `-f${text}: the last good render is not the one saved`);
    }
    await frequency.fill('11.025');
    await frequency.press('Enter');
    await run(page, ++runs);
    assert.equal(await frequency.getAttribute('aria-invalid'), null, 'the field stays marked after a good value');
    assert.ok(await page.locator('#frequency-error').isHidden());

    // A decimal comma is a number the CLI reads up to the comma: the page
    // says what was meant and offers it.
    await frequency.fill('22,05');
    await page.waitForSelector('#frequency-comma:not([hidden])');
    assert.match(await page.locator('#frequency-comma').textContent(), /did you mean 22\.05\?/);
    await page.getByRole('button', { name: 'Use 22.05' }).click();
    assert.equal(await frequency.inputValue(), '22.05');
    assert.ok(await page.locator('#frequency-comma').isHidden());
    await closePage(page);
  });

  test('a file without an extension, or with another, plays with the Form, and the page says how the CLI is told', async () => {
    const page = await openPage(1280);
    const bare = { name: 'voice', bytes: VOICE.bytes, path: path.join(work, 'in', 'voice') };
    const raw = { name: 'voice.raw', bytes: VOICE.bytes, path: path.join(work, 'in', 'voice.raw') };
    for (const wave of [bare, raw]) fs.writeFileSync(wave.path, wave.bytes);

    await page.getByLabel('Wave file').setInputFiles(bare.path);
    const shown = await run(page, 1);
    assert.equal(shown.command, 'snrl voice');
    assert.match(await page.locator('#command-note').textContent(), /voice\.DAT/);
    assert.match(shown.text, /page: .*voice\.DAT/);
    // The CLI finds the file once it has the name the page gives.
    const expected = cli({ name: 'voice.DAT', bytes: VOICE.bytes }, ['voice']);
    assert.equal(expected.status, 0, expected.text);
    const wav = await download(page, 'Download WAV');
    assert.equal(wav.name, 'voice.wav');
    assert.ok(wav.bytes.equals(expected.wav), 'the extension-less wave differs from the CLI\'s');

    await page.getByLabel('Form').selectOption('w');
    const sixteen = await run(page, 2);
    assert.equal(sixteen.command, 'snrl -w voice');
    const expected16 = cli({ name: 'voice.DAT', bytes: VOICE.bytes }, ['-w', 'voice']);
    assert.ok((await download(page, 'Download WAV')).bytes.equals(expected16.wav));

    await page.getByLabel('Form').selectOption('');
    await page.getByLabel('Wave file').setInputFiles(raw.path);
    const other = await run(page, 4);
    assert.equal(other.command, 'snrl -d voice.raw');
    assert.ok(await page.locator('#command-note').isHidden());
    const expectedRaw = cli(raw, ['-d', 'voice.raw']);
    assert.equal(other.text, expectedRaw.text);
    assert.ok((await download(page, 'Download WAV')).bytes.equals(expectedRaw.wav));
    await closePage(page);
  });

  test('Pause holds the position, Loop plays on past the end, Volume scales the sound and not the download', async () => {
    const page = await openPage(1280);
    // Two seconds, so that a resumed sound is still playing when read.
    const long = { name: 'LONG.DAT', bytes: new Uint8Array(44100), path: path.join(work, 'in', 'LONG.DAT') };
    for (let i = 0; i < long.bytes.length; i++) long.bytes[i] = VOICE.bytes[i % VOICE.bytes.length];
    fs.writeFileSync(long.path, long.bytes);
    await page.getByLabel('Wave file').setInputFiles(long.path);
    await run(page, 1);
    assert.ok(await page.evaluate(() => document.activeElement.id === 'play'), 'the focus is not on Play once the file plays');
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => snrl.player.playing && snrl.player.position > 0.1);
    await page.getByRole('button', { name: 'Pause' }).click();
    const held = await page.evaluate(() => snrl.player.position);
    assert.ok(held > 0.1 && !(await page.evaluate(() => snrl.player.playing)));
    await page.waitForTimeout(200);
    assert.equal(await page.evaluate(() => snrl.player.position), held, 'the paused position moved');
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => snrl.player.playing);
    const resumed = await page.evaluate(() => ({ at: snrl.player.position, offset: snrl.player.offset, now: snrl.player.context.currentTime, started: snrl.player.startedAt }));
    assert.ok(resumed.at >= held, `Play did not resume from the pause at ${held}: ${JSON.stringify(resumed)}`);
    await page.getByRole('button', { name: 'Stop' }).click();
    assert.equal(await page.evaluate(() => snrl.player.position), 0, 'Stop did not go back to the start');

    await page.getByLabel('Loop').check();
    await page.getByRole('button', { name: 'Play' }).click();
    const duration = await page.evaluate(() => snrl.player.duration);
    await page.evaluate((d) => snrl.player.seek(d - 0.2), duration);
    await page.waitForTimeout(700);
    const looped = await page.evaluate(() => ({ playing: snrl.player.playing, at: snrl.player.position }));
    assert.ok(looped.playing && looped.at < duration, `no loop: ${JSON.stringify(looped)}`);
    await page.getByLabel('Loop').uncheck();
    await page.waitForFunction(() => !snrl.player.playing, null, { timeout: 5000 });

    await page.getByLabel('Volume').fill('40');
    assert.equal(await page.evaluate(() => snrl.player.gain.gain.value.toFixed(2)), '0.40');
    const wav = await download(page, 'Download WAV');
    assert.ok(wav.bytes.equals(cli(long, ['LONG.DAT']).wav), 'the volume changed the download');
    await closePage(page);
  });

  test('a light theme under a light colour scheme, its text readable', async () => {
    const page = await openPage(1280);
    const colours = async () =>
      page.evaluate(() => {
        const rgb = (el, prop) => getComputedStyle(el)[prop].match(/[\d.]+/g).slice(0, 3).map(Number);
        const panel = document.querySelector('.panel');
        return {
          page: rgb(document.body, 'backgroundColor'),
          panel: rgb(panel, 'backgroundColor'),
          text: rgb(panel, 'color'),
          muted: rgb(document.querySelector('.hint'), 'color'),
        };
      });
    const luminance = ([r, g, b]) => {
      const lin = (c) => ((c /= 255) <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4);
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const contrast = (a, b) => {
      const [hi, lo] = [luminance(a), luminance(b)].sort((p, q) => q - p);
      return (hi + 0.05) / (lo + 0.05);
    };
    await page.emulateMedia({ colorScheme: 'dark' });
    const dark = await colours();
    assert.ok(luminance(dark.panel) < 0.05, 'the dark theme is not dark');
    await page.emulateMedia({ colorScheme: 'light' });
    const light = await colours();
    assert.ok(luminance(light.panel) > 0.8 && luminance(light.page) > 0.7, `the light theme is not light: ${JSON.stringify(light)}`);
    assert.ok(contrast(light.text, light.panel) >= 7, 'text on a panel under 7:1');
    assert.ok(contrast(light.muted, light.panel) >= 4.5, 'hints on a panel under 4.5:1');
    await closePage(page);
  });

  test('the address sets every option, and the last settings are kept across a reload', async () => {
    const query = '?frequency=11.025&output=1&form=d&clock=1.9968&rate=44100&speaker=off';
    const page = await openPage(1280, 900, '/' + query);
    for (const [label, value] of [
      ['Sampling frequency (kHz)', '11.025'],
      ['Output', '1'],
      ['Form', 'd'],
      ['Timer clock', '1.9968'],
      ['Output rate', '44100'],
      ['Speaker', 'off'],
    ]) {
      assert.equal(await page.getByLabel(label, { exact: true }).inputValue(), value, label);
    }
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    const shown = await run(page, 1);
    const args = ['-f11.025', '-o1', '-d', 'VOICE.DAT'];
    const env = { SNRL_CLOCK: '1.9968', SNRL_RATE: '44100', SNRL_SPEAKER: 'off' };
    assert.equal(shown.command, 'SNRL_CLOCK=1.9968 SNRL_RATE=44100 SNRL_SPEAKER=off snrl -f11.025 -o1 -d VOICE.DAT');
    assert.ok((await download(page, 'Download WAV')).bytes.equals(cli(VOICE, args, env).wav));

    // A change reaches the address and the store; a reload without the
    // query keeps it, one back at its default leaves the address.
    await page.getByLabel('Output rate').selectOption('22050');
    await page.getByLabel('Output', { exact: true }).selectOption('0');
    const address = new URL(page.url());
    assert.equal(address.searchParams.get('rate'), '22050');
    assert.equal(address.searchParams.has('output'), false);
    await page.goto(origin + '/');
    assert.equal(await page.getByLabel('Output rate').inputValue(), '22050');
    assert.equal(await page.getByLabel('Sampling frequency (kHz)').inputValue(), '11.025');
    assert.equal(await page.getByLabel('Output', { exact: true }).inputValue(), '0');
    // A value no menu holds is passed over.
    await page.goto(origin + '/?rate=12345&clock=2.4576');
    assert.equal(await page.getByLabel('Output rate').inputValue(), '22050');
    assert.equal(await page.getByLabel('Timer clock').inputValue(), '2.4576');
    await closePage(page);
  });

  test("a RIFF file's note offers the header's rate as a button", async () => {
    const page = await openPage(1280);
    const tone = path.join(work, 'in', TONE.name);
    await page.getByLabel('Wave file').setInputFiles(tone);
    await run(page, 1);
    const hint = cli(TONE, [TONE.name]).text.match(/hint: -f(\S+) plays it at the header's rate/);
    assert.ok(hint, 'the CLI gives no rate');
    await page.getByRole('button', { name: `Use ${hint[1]} kHz` }).click();
    assert.equal(await page.getByLabel('Sampling frequency (kHz)').inputValue(), hint[1]);
    const shown = await run(page, 2);
    assert.equal(shown.command, `snrl -f${hint[1]} 'tone 2.wav'`);
    assert.ok(await page.locator('#suggestion').isHidden());
    const expected = cli(TONE, [`-f${hint[1]}`, TONE.name]);
    assert.ok((await download(page, 'Download WAV')).bytes.equals(expected.wav));
    await closePage(page);
  });

  test('on a phone the transport is in view once a file is chosen, the hints speak of taps, and a tap seeks and says how to play', async () => {
    const context = await browser.newContext({ viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, serviceWorkers: 'block' });
    await context.route('**/*', (route) => (route.request().url().startsWith(origin + '/') ? route.continue() : (outside.push(route.request().url()), route.abort())));
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(origin + '/');
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    await run(page, 1);
    for (const selector of ['#play', '#time', '#overview']) {
      const box = await page.locator(selector).boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= 844, `${selector} is out of view: ${JSON.stringify(box)}`);
    }
    const hints = await page.evaluate(() =>
      [...document.querySelectorAll('.hint')].filter((el) => el.checkVisibility()).map((el) => el.innerText).join(' '),
    );
    assert.match(hints, /Tap/);
    assert.doesNotMatch(hints, /Space|arrow keys|Page Up|Scroll/);
    const overview = page.locator('#overview');
    const box = await overview.boundingBox();
    await overview.tap({ position: { x: box.width * 0.5, y: box.height / 2 } });
    assert.match(await page.locator('#time').textContent(), /^0:00\.1 \//);
    assert.match(await page.locator('#status').textContent(), /tap Play plays from here/);
    assert.equal(await page.evaluate(() => snrl.player.playing), false);
    const pins = page.locator('#pins-overlay');
    const pinsBox = await pins.boundingBox();
    await pins.tap({ position: { x: pinsBox.width * 0.9, y: pinsBox.height / 2 } });
    assert.match(await page.locator('#time').textContent(), /^0:00\.[23] \//);
    assert.match(await page.locator('#status').textContent(), /tap Play plays from here/);
    await page.screenshot({ path: path.join(screenshots, 'page-phone.png') });
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('at a desktop width the menus show their whole choices and the labels take one line', async () => {
    const page = await openPage(1280);
    const cut = await page.evaluate(() => {
      const measure = document.createElement('canvas').getContext('2d');
      const found = [];
      for (const select of document.querySelectorAll('.options select')) {
        const style = getComputedStyle(select);
        measure.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
        // Room for the text: the box without its padding and the arrow.
        const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        for (const option of select.options) {
          if (measure.measureText(option.text).width > room) found.push(option.text);
        }
      }
      for (const label of document.querySelectorAll('.options label')) {
        if (label.getBoundingClientRect().height > 1.6 * parseFloat(getComputedStyle(label).lineHeight)) found.push(label.textContent);
      }
      return found;
    });
    assert.deepEqual(cut, []);
    // The keyboard reaches the sound before the console.
    const before = await page.evaluate(() =>
      ['clear-console', 'console'].every((id) => document.getElementById('play').compareDocumentPosition(document.getElementById(id)) & Node.DOCUMENT_POSITION_FOLLOWING),
    );
    assert.ok(before, 'Tab passes the console before Play');
    await closePage(page);
  });

  test('choosing the same name again reads the file again, and a drop of several files lists them', async () => {
    const page = await openPage(1280);
    const changing = path.join(work, 'in', 'CHANGE.DAT');
    fs.writeFileSync(changing, VOICE.bytes.subarray(0, 3000));
    await page.getByLabel('Wave file').setInputFiles(changing);
    assert.match((await run(page, 1)).text, /OK\(3000bytes\)/);
    fs.writeFileSync(changing, VOICE.bytes.subarray(0, 4000));
    await page.getByLabel('Wave file').setInputFiles(changing);
    assert.match((await run(page, 2)).text, /OK\(4000bytes\)/);

    const transfer = await page.evaluateHandle(({ bytes }) => {
      const data = new DataTransfer();
      data.items.add(new File([new Uint8Array(bytes)], 'TWO.DAT'));
      data.items.add(new File([new Uint8Array(bytes)], 'ONE.DAT'));
      return data;
    }, { bytes: [...VOICE.bytes.subarray(0, 1000)] });
    await page.dispatchEvent('main', 'dragenter', { dataTransfer: transfer });
    assert.match(await page.locator('#drop-veil').textContent(), /render/);
    await page.dispatchEvent('main', 'drop', { dataTransfer: transfer });
    assert.equal((await run(page, 3)).command, 'snrl ONE.DAT');
    assert.deepEqual(await page.locator('#waves button').allTextContents(), ['ONE.DAT', 'TWO.DAT']);
    await closePage(page);
  });

  test('several waves chosen at once are listed, each plays, and Download all gives a zip of the CLI\'s files', async () => {
    const page = await openPage(1280);
    const waves = [
      { name: 'A.DAT', bytes: VOICE.bytes.subarray(0, 3000) },
      { name: 'B.DAT', bytes: VOICE.bytes.subarray(2000, 6000) },
      { name: 'c.wav', bytes: TONE.bytes },
    ];
    for (const wave of waves) {
      wave.path = path.join(work, 'in', wave.name);
      fs.writeFileSync(wave.path, wave.bytes);
    }
    await page.getByLabel('Output rate').selectOption('22050');
    await page.getByLabel('Wave file').setInputFiles(waves.map((w) => w.path));
    assert.equal((await run(page, 1)).command, 'SNRL_RATE=22050 snrl A.DAT');
    assert.deepEqual(await page.locator('#waves button').allTextContents(), ['A.DAT', 'B.DAT', 'c.wav']);
    await page.getByRole('button', { name: 'B.DAT' }).click();
    assert.equal((await run(page, 2)).command, 'SNRL_RATE=22050 snrl B.DAT');
    assert.equal(await page.getByRole('button', { name: 'B.DAT' }).getAttribute('aria-current'), 'true');
    await page.getByRole('button', { name: 'Play' }).click();
    await page.waitForFunction(() => snrl.player.playing);
    await page.getByRole('button', { name: 'Stop' }).click();

    const zip = await download(page, 'Download all');
    assert.equal(zip.name, 'snrl-waves.zip');
    const entries = unzipSync(new Uint8Array(zip.bytes));
    assert.deepEqual(Object.keys(entries).sort(), ['A.wav', 'B.wav', 'c-snrl.wav']);
    for (const wave of waves) {
      const expected = cli(wave, [wave.name], { SNRL_RATE: '22050' });
      const name = wave.name === 'c.wav' ? 'c-snrl.wav' : wave.name.replace('.DAT', '.wav');
      assert.ok(Buffer.from(entries[name]).equals(expected.wav), `${name} in the zip differs from the CLI's`);
    }
    // The folder chooser takes the waves of a folder, by their extensions.
    const folder = path.join(work, 'folder');
    fs.mkdirSync(folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'X.DAT'), waves[0].bytes);
    fs.writeFileSync(path.join(folder, 'notes.txt'), 'not a wave');
    await page.locator('#folder').setInputFiles(folder);
    await page.waitForFunction(() => /X\.DAT/.test(document.querySelector('#command').textContent));
    assert.match(await page.locator('#console').textContent(), /1 without a \.DAT or \.WAV extension left out/);
    await closePage(page);
  });

  test('after one visit the page loads and renders with the network gone; its cache is named by the build\'s hash of the site', async () => {
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true, serviceWorkers: 'allow' });
    context.on('request', (request) => {
      if (!request.url().startsWith(origin + '/') && !/^(blob|data):/.test(request.url())) outside.push(request.url());
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(String(error)));
    await page.goto(origin + '/?rate=22050');
    // The worker, once active, takes the page over (clients.claim).
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });

    // The version: the hash of the site's files, names in order.
    const names = fs.readdirSync(site).filter((name) => name !== 'sw.js' && fs.statSync(path.join(site, name)).isFile()).sort();
    const digests = names.map((name) => `${name} ${crypto.createHash('sha256').update(fs.readFileSync(path.join(site, name))).digest('hex')}\n`).join('');
    const version = crypto.createHash('sha256').update(digests).digest('hex').slice(0, 16);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`snrl-${version}`]);

    await context.setOffline(true);
    await page.reload();
    assert.equal(await page.getByLabel('Output rate').inputValue(), '22050');
    await page.getByLabel('Wave file').setInputFiles(VOICE.path);
    const shown = await run(page, 1);
    assert.equal(shown.command, 'SNRL_RATE=22050 snrl VOICE.DAT');
    assert.ok((await download(page, 'Download WAV')).bytes.equals(cli(VOICE, ['VOICE.DAT'], { SNRL_RATE: '22050' }).wav));

    // Installable: the manifest names the page and its icon.
    const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.some((icon) => names.includes(icon.src)));
    assert.deepEqual(errors, []);
    await context.close();
  });

  test('no request leaves the server the page came from', () => {
    assert.deepEqual(outside, []);
  });
});
