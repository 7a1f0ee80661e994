// The page: the wave file and the options in, the render through the
// worker, the console, the sound, the waveform and the pins out.
import { DEFAULTS, commandText, invocation, stem } from './command.js';
import { ConsoleView } from './console.js';
import { Overview } from './overview.js';
import { PinsView } from './pins.js';
import { Player, formatTime } from './player.js';
import { Renderer, Superseded } from './renderer.js';
import { WaveList } from './waves.js';

const $ = (id) => document.getElementById(id);

const controls = {
  frequency: $('frequency'),
  output: $('output'),
  form: $('form'),
  clock: $('clock'),
  rate: $('rate'),
  speaker: $('speaker'),
};
const fileInput = $('file');
const folderInput = $('folder');
const allButton = $('download-all');
const waveList = new WaveList($('waves'), (wave) => pick(wave));
const fileInfo = $('file-info');
const commandEl = $('command');
const playButton = $('play');
const pauseButton = $('pause');
const stopButton = $('stop');
const loopBox = $('loop');
const volumeRange = $('volume');
const commandNote = $('command-note');
const suggestion = $('suggestion');
const timeEl = $('time');
const statusEl = $('status');
const wavButton = $('download-wav');
const vcdButton = $('download-vcd');
const sameAs = $('same-as');
const pinsPanel = $('pins-panel');

const renderer = new Renderer('worker.js');
const consoleView = new ConsoleView($('console'));
const player = new Player(() => {
  updateTransport();
  if (player.playing) tick();
});
const overview = new Overview($('overview'), { onSeek: seek });
const pinsView = new PinsView($('pins-base'), $('pins-overlay'), $('pins-readout'), {
  onSeek: seek,
  onViewChange: () => overview.setBand(pinsView.range),
});

let file = null; // { name, bytes, id }
let fileCount = 0;
// The newest finished render ({ key, wave, options, status, result, audio })
// and the one whose sound is on show: the same but after a run that failed
// on a setting, which leaves the last good render of the wave playable.
let latest = null;
let current = null;
let inflight = null; // { key, vcd, pins, promise }

function readOptions() {
  return Object.fromEntries(Object.entries(controls).map(([key, el]) => [key, el.value]));
}

// --- the settings in the address and kept across a reload ------------------

const STORE = 'snrl.options';

// A value a control can hold: one of a menu's options, any text of a field.
function fits(el, value) {
  if (typeof value !== 'string') return false;
  if (el.tagName === 'SELECT') return [...el.options].some((option) => option.value === value);
  return value.length <= 64;
}

// The address's parameters first, then the last settings kept, then the
// defaults the page was written with.
function restoreOptions() {
  let kept = {};
  try {
    kept = JSON.parse(localStorage.getItem(STORE) || '{}') || {};
  } catch {
    kept = {};
  }
  const params = new URLSearchParams(location.search);
  for (const [key, el] of Object.entries(controls)) {
    const value = [params.get(key), kept[key]].find((v) => fits(el, v));
    if (value !== undefined) el.value = value;
  }
}

// The address names only the options away from the CLI's defaults, so a
// link to a plain render is the plain address.
function keepOptions() {
  const options = readOptions();
  const params = new URLSearchParams(location.search);
  for (const [key, value] of Object.entries(options)) {
    if (value === (DEFAULTS[key] ?? controls[key].defaultValue)) params.delete(key);
    else params.set(key, value);
  }
  const query = params.toString();
  history.replaceState(null, '', query ? `?${query}` : location.pathname);
  try {
    localStorage.setItem(STORE, JSON.stringify(options));
  } catch {
    // storage refused (private mode, full): the address still holds them
  }
}

function currentInvocation() {
  return invocation(readOptions(), file ? file.name : '<wavename>');
}

// The file the page saves for SNRL_AUDIO: beside the wave, named after it.
function wavName(name = file.name) {
  const out = `${stem(name)}.wav`;
  return out.toLowerCase() === name.toLowerCase() ? `${stem(name)}-snrl.wav` : out;
}

function vcdName() {
  return `${stem(file.name)}.vcd`;
}

// What the CLI needs beyond the command: a name without an extension is
// looked up with ".DAT" added, so the file must bear that name.
function nameNote(inv, name = file && file.name) {
  if (!name || inv.fileName === name) return '';
  return `The CLI looks for ${inv.fileName}: rename the file so first (mv ${shellWordOf(name)} ${shellWordOf(inv.fileName)}).`;
}

function shellWordOf(name) {
  return commandText({ env: {}, args: [name] }).slice('snrl '.length);
}

function updateCommand() {
  const inv = currentInvocation();
  commandEl.textContent = commandText(inv);
  commandNote.textContent = nameNote(inv);
  commandNote.hidden = commandNote.textContent === '';
  sameAs.textContent = file ? `Download WAV saves the file that SNRL_AUDIO=${wavName()} ${commandText(inv)} writes; Download VCD, the dump of SNRL_TRACE=${vcdName()}.` : '';
  checkComma();
}

// What a worker is asked to run: the wave under the name the program is
// given, the command's words, the WAV always, the dump and the pins when
// asked for.
function renderRequest(inv, bytes, { vcd = false, pins = false } = {}) {
  return { name: inv.fileName, bytes, args: inv.args, env: inv.env, wav: true, vcd, pins };
}

// Makes the render of the current file and options, unless the one on show
// or the one under way already has what is asked for. Resolves to the
// render ({ status, result, ... }); rejects with Superseded when a newer
// request takes its place.
function ensureRender({ vcd = false } = {}) {
  if (!file) return Promise.resolve(null);
  const inv = currentInvocation();
  const wave = file.id;
  const key = `${wave} ${JSON.stringify(inv)}`;
  const pins = pinsPanel.open;
  const has = (r) => r.key === key && (!vcd || r.vcd) && (!pins || r.pins);
  // A run the program ended is kept, failed or not; one the page could not
  // finish (no core, no answer) is tried again. A render under way for
  // other settings is no longer wanted.
  if (latest && latest.key === key && latest.status !== -1 && (latest.status !== 0 || has(latest))) {
    if (inflight) {
      inflight = null;
      renderer.cancel();
      setStatus(statusText(latest), latest.status === 0 ? 'done' : 'error');
      updateTransport();
    }
    return Promise.resolve(latest);
  }
  if (inflight && has(inflight)) return inflight.promise;

  const extra = vcd ? { SNRL_TRACE: vcdName() } : {};
  const command = commandText(inv, extra);
  const bytes = file.bytes.slice();
  const request = renderRequest(inv, bytes, { vcd, pins });
  const entry = { key, vcd, pins };
  const options = readOptions();
  const note = nameNote(inv);
  const started = performance.now();
  setStatus(`Rendering ${file.name} …`, 'busy');
  entry.promise = renderer.render(request, [bytes.buffer]).then(
    (result) => {
      if (inflight !== entry) throw new Superseded();
      inflight = null;
      consoleView.addRun(command, result.console || [], result.status, note);
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      return show({ key, wave, options, status: result.status, result, vcd: !!result.vcd, pins: !!result.pins }, seconds);
    },
    (error) => {
      if (error instanceof Superseded || inflight !== entry) throw new Superseded();
      inflight = null;
      consoleView.addPageError(command, error.message);
      return show({ key, wave, options, status: -1, result: null, vcd: false, pins: false });
    },
  );
  inflight = entry;
  return entry.promise;
}

function quietly(promise) {
  promise.catch((error) => {
    if (!(error instanceof Superseded)) throw error;
  });
}

// Puts a finished render on show: its samples in the player and the
// waveform, its pins in the pins view.
function show(render, seconds) {
  const sameWave = current !== null && current.wave === render.wave;
  latest = render;
  const r = render.result;
  const audio = r && r.audio ? { samples: r.audio.samples, rate: r.audio.rate } : null;
  if (r && r.audioError) consoleView.addPageError('reading the rendered WAV', r.audioError);
  render.audio = audio;
  render.seconds = seconds;
  const failed = !audio;
  markFields(render);
  offerHeaderRate(render);
  // A run the program refused for a setting (it stops before loading the
  // wave) leaves the last good render of the same wave on show.
  if (failed && r && sameWave && current.audio && !loaded(r)) {
    setStatus(statusText(render), 'error');
    updateTransport();
    return render;
  }
  current = render;
  overview.emptyText = failed ? 'No sound from this run: the console says why.' : '';
  pinsView.emptyText = failed
    ? 'No pins from this run: the console says why.'
    : 'The pins view is closed while rendering; open it again to see them.';
  player.setSamples(audio && audio.samples, audio && audio.rate);
  overview.setAudio(audio);
  pinsView.setData(audio && r.pins ? r.pins : null, audio, { keepView: sameWave });
  overview.setBand(pinsView.range);
  updatePosition();
  setStatus(statusText(render), failed ? 'error' : 'done');
  updateTransport();
  return render;
}

function statusText(render) {
  const audio = render.audio;
  if (!audio) {
    if (current && current !== render && current.audio) return 'The run failed: the console says why. The last good render stays.';
    return 'The run failed: the console says why.';
  }
  const seconds = render.seconds;
  return `${formatTime(audio.samples.length / audio.rate)} of sound at ${audio.rate} Hz${seconds ? `, rendered in ${seconds} s` : ''}.`;
}

function outputText(result, stream) {
  return (result.console || []).filter((c) => !stream || c.stream === stream).map((c) => c.text).join('');
}

// Whether the program got as far as loading the wave: before that it reads
// the options and the settings.
function loaded(result) {
  return outputText(result, 'out').includes('Loading wave');
}

// --- a bad value at its field ----------------------------------------------

function fieldError(key) {
  return $(`${key}-error`);
}

// A run refused before the wave was loaded was refused for a setting: the
// text fields the user set away from their defaults are marked, with the
// program's own line. A menu only offers values the program takes.
function markFields(render) {
  const r = render.result;
  const refused = r && render.status !== 0 && !loaded(r);
  const line = refused ? outputText(r, 'err').trim().split('\n')[0] : '';
  for (const [key, el] of Object.entries(controls)) {
    if (el.tagName !== 'INPUT') continue;
    const message = fieldError(key);
    const bad = refused && render.options[key] !== DEFAULTS[key] && render.options[key] === el.value;
    if (bad) {
      el.setAttribute('aria-invalid', 'true');
      message.textContent = `The program says: ${line}${current && current.audio && current.wave === render.wave ? ' The last good render stays.' : ''}`;
      message.hidden = false;
    } else if (render.status === 0 || render.options[key] === el.value) {
      el.removeAttribute('aria-invalid');
      message.hidden = true;
      message.textContent = '';
    }
  }
}

// "22,05": -f reads a number up to the comma, which a decimal comma is not.
function checkComma() {
  const text = controls.frequency.value;
  const hint = $('frequency-comma');
  const match = /^\s*(\d+),(\d+)\s*$/.exec(text);
  hint.hidden = !match;
  if (match) {
    const meant = `${match[1]}.${match[2]}`;
    hint.querySelector('span').textContent = `-f reads a point, not a comma: did you mean ${meant}?`;
    hint.querySelector('button').textContent = `Use ${meant}`;
    hint.querySelector('button').dataset.value = meant;
  }
}

// The CLI's hint for a wave with a RIFF header names the -f of the header's
// rate; the page offers it as a button.
function offerHeaderRate(render) {
  const r = render.result;
  const match = r ? /hint: -f(\S+) plays it at the header's rate/.exec(outputText(r, 'err')) : null;
  suggestion.hidden = !match || match[1] === controls.frequency.value;
  if (match) {
    const button = suggestion.querySelector('button');
    button.textContent = `Use ${match[1]} kHz`;
    button.dataset.value = match[1];
    suggestion.querySelector('span').textContent = "The file's RIFF header gives its rate:";
  }
}

function setFrequency(value) {
  controls.frequency.value = value;
  settle();
}

function setStatus(text, kind) {
  statusEl.textContent = text;
  statusEl.dataset.kind = kind;
}

// Each button only while it has something to give: Download WAV while a
// render's file is on show, Download VCD while that render is of the
// settings shown (the dump is made on asking, at those settings).
function updateTransport() {
  const audio = current && current.audio;
  playButton.disabled = !audio || player.playing;
  pauseButton.disabled = !player.playing;
  stopButton.disabled = !player.playing && !(audio && player.position > 0);
  playButton.classList.toggle('active', player.playing);
  wavButton.disabled = !(audio && current.result.wav);
  vcdButton.disabled = !(audio && latest === current);
  updatePosition();
}

function updatePosition() {
  const at = player.position;
  timeEl.textContent = `${formatTime(at)} / ${formatTime(player.duration)}`;
  overview.setPosition(at);
  pinsView.setPosition(current && current.audio ? at : null, player.playing);
}

let ticking = false;
function tick() {
  if (ticking) return;
  ticking = true;
  const step = () => {
    updatePosition();
    if (player.playing) requestAnimationFrame(step);
    else ticking = false;
  };
  requestAnimationFrame(step);
}

// A seek while stopped says how to hear it, in the words of the screen.
function seek(seconds) {
  player.seek(seconds);
  pinsView.reveal(seconds);
  updatePosition();
  if (!player.playing && current && current.audio) {
    const how = matchMedia('(hover: none) and (pointer: coarse)').matches ? 'tap Play' : 'Play or Space';
    setStatus(`At ${formatTime(player.position)}: ${how} plays from here.`, 'done');
  }
}

// The sound's controls in view once a wave is chosen, on a phone below
// the options: the least scroll that shows the whole transport.
function revealTransport() {
  const box = $('play-panel-head').closest('section').getBoundingClientRect();
  if (box.top < 0 || box.bottom > innerHeight) {
    $('play-panel-head').closest('section').scrollIntoView({ block: box.height > innerHeight ? 'start' : 'nearest' });
  }
}

function save(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60_000);
}

// Reads the files chosen or dropped together, in the order of their names;
// the first is the wave on show. A folder's files are the waves among them,
// by their extensions.
async function useFiles(chosen, { folder = false } = {}) {
  let list = [...chosen];
  if (folder) {
    const waves = list.filter((f) => /\.(dat|wav)$/i.test(f.name));
    if (waves.length < list.length) {
      consoleView.addPageError(`reading a folder of ${list.length} files`, `${list.length - waves.length} without a .DAT or .WAV extension left out`);
    }
    list = waves;
  }
  if (!list.length) return;
  list.sort((a, b) => (a.webkitRelativePath || a.name).localeCompare(b.webkitRelativePath || b.name, 'en'));
  const waves = [];
  for (const f of list) {
    try {
      waves.push({ name: f.name, path: f.webkitRelativePath || '', bytes: new Uint8Array(await f.arrayBuffer()), id: ++fileCount });
    } catch (error) {
      consoleView.addPageError(`reading ${f.name}`, `the browser could not read the file (${error.message})`);
    }
  }
  if (!waves.length) return;
  waveList.set(waves);
  allButton.hidden = waves.length < 2;
  pick(waves[0]);
}

// Makes wave the one on show and renders it.
function pick(wave) {
  file = wave;
  waveList.mark(wave);
  const count = waveList.waves.length;
  fileInfo.textContent = `${wave.name} · ${wave.bytes.length.toLocaleString('en-US')} bytes${count > 1 ? ` · ${waveList.waves.indexOf(wave) + 1} of ${count} waves` : ''}`;
  fileInfo.classList.add('chosen');
  updateCommand();
  updateTransport();
  revealTransport();
  const id = wave.id;
  ensureRender().then(
    (render) => {
      // The keyboard goes on at Play once the chosen file plays.
      const focus = document.activeElement;
      const idle = !focus || focus === document.body || focus === fileInput || focus === folderInput;
      if (render && render.wave === id && render.audio && idle) playButton.focus();
    },
    (error) => {
      if (!(error instanceof Superseded)) throw error;
    },
  );
}

// Every wave of the list rendered at the settings shown, in a worker of
// its own so that the wave on show keeps its renders, into one zip of the
// files the CLI would write beside them. A wave the program refuses is
// left out, its run in the console.
async function downloadAll() {
  const waves = waveList.waves;
  if (!waves.length) return;
  allButton.disabled = true;
  const batch = new Renderer('worker.js');
  const entries = {};
  let done = 0;
  try {
    for (const wave of waves) {
      setStatus(`Rendering ${done + 1} of ${waves.length} for the zip: ${wave.name} …`, 'busy');
      const inv = invocation(readOptions(), wave.name);
      const command = commandText(inv);
      const bytes = wave.bytes.slice();
      let result;
      try {
        result = await batch.render(renderRequest(inv, bytes), [bytes.buffer]);
      } catch (error) {
        consoleView.addPageError(command, error.message);
        continue;
      }
      consoleView.addRun(command, result.console || [], result.status, nameNote(inv, wave.name));
      if (result.status !== 0 || !result.wav) continue;
      let name = (wave.path ? wave.path.slice(0, wave.path.length - wave.name.length) : '') + wavName(wave.name);
      for (let n = 2; entries[name]; n++) name = `${stem(wavName(wave.name))}-${n}.wav`;
      entries[name] = result.wav;
      done++;
    }
  } finally {
    batch.drop(null);
    allButton.disabled = false;
  }
  if (!done) {
    setStatus('No wave of the list rendered: the console says why.', 'error');
    return;
  }
  // The zip library loads on its first use. The WAVs hardly compress;
  // stored as they are, the zip is quick to make.
  const { zipSync } = await import('./fflate.js');
  save(zipSync(entries, { level: 0 }), 'snrl-waves.zip', 'application/zip');
  setStatus(`${done} of ${waves.length} waves rendered into snrl-waves.zip.`, done === waves.length ? 'done' : 'error');
}

// Options: the command follows every keystroke; the render follows a
// settled value (a pause in typing, Enter, or leaving the field).
let typingTimer = 0;
function settle() {
  clearTimeout(typingTimer);
  updateCommand();
  keepOptions();
  quietly(ensureRender());
}
for (const [key, el] of Object.entries(controls)) {
  el.addEventListener('input', () => {
    updateCommand();
    clearTimeout(typingTimer);
    if (el.tagName === 'INPUT') typingTimer = setTimeout(settle, 500);
    else settle();
  });
  el.addEventListener('change', settle);
}
controls.frequency.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') settle();
});
$('frequency-comma').querySelector('button').addEventListener('click', (event) => setFrequency(event.target.dataset.value));
suggestion.querySelector('button').addEventListener('click', (event) => setFrequency(event.target.dataset.value));

// The chooser is emptied once read, so that choosing the same name again
// (a file changed since) reads it again.
fileInput.addEventListener('change', async () => {
  await useFiles(fileInput.files);
  fileInput.value = '';
});
folderInput.addEventListener('change', async () => {
  await useFiles(folderInput.files, { folder: true });
  folderInput.value = '';
});
$('choose-folder').addEventListener('click', () => folderInput.click());
allButton.addEventListener('click', () => downloadAll());

// A file dropped anywhere on the page.
const veil = $('drop-veil');
let dragDepth = 0;
const carriesFiles = (event) => event.dataTransfer && [...event.dataTransfer.types].includes('Files');
document.addEventListener('dragenter', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth++;
  veil.hidden = false;
});
document.addEventListener('dragover', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) veil.hidden = true;
});
document.addEventListener('drop', (event) => {
  if (!carriesFiles(event)) return;
  event.preventDefault();
  dragDepth = 0;
  veil.hidden = true;
  const files = event.dataTransfer.files;
  if (!files.length) return;
  useFiles(files);
});

playButton.addEventListener('click', () => player.play());
pauseButton.addEventListener('click', () => player.pause());
stopButton.addEventListener('click', () => player.stop());
loopBox.addEventListener('change', () => player.setLoop(loopBox.checked));
volumeRange.addEventListener('input', () => player.setVolume(Number(volumeRange.value) / 100));

// Space plays and stops, wherever the focus is but in a control that
// takes the space itself.
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.ctrlKey || event.metaKey || event.altKey) return;
  const t = event.target;
  const transport = t === playButton || t === pauseButton || t === stopButton;
  if (!transport && t.closest && t.closest('input, select, textarea, button, a, summary, [contenteditable]')) return;
  if (!current || !current.audio) return;
  event.preventDefault();
  player.toggle();
});

// The WAV of the render on show, which after a refused setting is the
// last good one.
wavButton.addEventListener('click', async () => {
  try {
    const render = latest && latest !== current && current && current.audio ? current : await ensureRender();
    if (render && render.status === 0 && render.result.wav) save(render.result.wav, wavName(), 'audio/wav');
  } catch (error) {
    if (!(error instanceof Superseded)) throw error;
  }
});

vcdButton.addEventListener('click', async () => {
  try {
    const render = await ensureRender({ vcd: true });
    if (render && render.status === 0 && render.result.vcd) save(render.result.vcd, vcdName(), 'text/plain');
  } catch (error) {
    if (!(error instanceof Superseded)) throw error;
  }
});

$('copy').addEventListener('click', async () => {
  const button = $('copy');
  try {
    await navigator.clipboard.writeText(commandEl.textContent);
    button.textContent = 'Copied';
  } catch {
    getSelection().selectAllChildren(commandEl);
    button.textContent = 'Selected';
  }
  setTimeout(() => (button.textContent = 'Copy'), 1500);
});

$('clear-console').addEventListener('click', () => consoleView.clear());

pinsPanel.addEventListener('toggle', () => {
  if (pinsPanel.open) {
    pinsView.resize();
    quietly(ensureRender());
  }
});

const toolbar = {
  'zoom-in': () => pinsView.zoom(2),
  'zoom-out': () => pinsView.zoom(0.5),
  'zoom-fit': () => pinsView.fit(),
  'zoom-clocks': () => pinsView.zoomToClocks(player.position * (pinsView.pins ? pinsView.pins.clockHz : 0) || undefined),
};
for (const [id, action] of Object.entries(toolbar)) $(id).addEventListener('click', () => pinsView.pins && action());
$('follow').addEventListener('change', (event) => {
  pinsView.follow = event.target.checked;
});

const resize = () => {
  overview.resize();
  pinsView.resize();
};
new ResizeObserver(resize).observe(document.querySelector('main'));
resize();
restoreOptions();
updateCommand();
updateTransport();

// The site kept for use offline once visited (sw.js, made by the build).
// A browser that refuses it (a private window, a setting) still runs the
// page, only not without a network.
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}

// For the browser's console and the page's tests: the player and the
// render on show.
window.snrl = {
  player,
  get render() {
    return current;
  },
  // Whether the render of the settings shown is done and on show.
  get settled() {
    return !inflight && !!latest && latest.key === `${file && file.id} ${JSON.stringify(currentInvocation())}`;
  },
};
