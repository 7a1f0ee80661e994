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
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';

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
async function openPage(width, height = 900) {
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
  await page.goto(origin + '/');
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
    assert.equal(await page.locator('#command').textContent(), command);
    const shown = await run(page, 1);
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
    assert.ok(await page.getByRole('button', { name: 'Play' }).isDisabled(), 'Play with no sound');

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
    assert.ok(await page.getByRole('button', { name: 'Stop' }).isDisabled());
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

  test('no request leaves the server the page came from', () => {
    assert.deepEqual(outside, []);
  });
});
