// The page: the wave file and the options in, the render through the
// worker, the console, the sound, the waveform and the pins out.
import { commandText, invocation, stem } from './command.js';
import { ConsoleView } from './console.js';
import { Overview } from './overview.js';
import { PinsView } from './pins.js';
import { Player, formatTime } from './player.js';
import { Renderer, Superseded } from './renderer.js';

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
const fileInfo = $('file-info');
const commandEl = $('command');
const playButton = $('play');
const stopButton = $('stop');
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
let current = null; // the render on show: { key, wave, status, result, audio }
let inflight = null; // { key, vcd, pins, promise }

function readOptions() {
  return Object.fromEntries(Object.entries(controls).map(([key, el]) => [key, el.value]));
}

function currentInvocation() {
  return invocation(readOptions(), file ? file.name : '<wavename>');
}

// The file the page saves for SNRL_AUDIO: beside the wave, named after it.
function wavName() {
  const out = `${stem(file.name)}.wav`;
  return out.toLowerCase() === file.name.toLowerCase() ? `${stem(file.name)}-snrl.wav` : out;
}

function vcdName() {
  return `${stem(file.name)}.vcd`;
}

function updateCommand() {
  const inv = currentInvocation();
  commandEl.textContent = commandText(inv);
  sameAs.textContent = file ? `Download WAV saves the file that SNRL_AUDIO=${wavName()} ${commandText(inv)} writes; Download VCD, the dump of SNRL_TRACE=${vcdName()}.` : '';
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
  // finish (no core, no answer) is tried again.
  if (current && current.key === key && current.status !== -1 && (current.status !== 0 || has(current))) {
    return Promise.resolve(current);
  }
  if (inflight && has(inflight)) return inflight.promise;

  const extra = vcd ? { SNRL_TRACE: vcdName() } : {};
  const command = commandText(inv, extra);
  const bytes = file.bytes.slice();
  const request = { name: file.name, bytes, args: inv.args, env: inv.env, wav: true, vcd, pins };
  const entry = { key, vcd, pins };
  const started = performance.now();
  setStatus(`Rendering ${file.name} …`, 'busy');
  entry.promise = renderer.render(request, [bytes.buffer]).then(
    (result) => {
      inflight = null;
      consoleView.addRun(command, result.console || [], result.status);
      const seconds = ((performance.now() - started) / 1000).toFixed(2);
      return show({ key, wave, status: result.status, result, vcd: !!result.vcd, pins: !!result.pins }, seconds);
    },
    (error) => {
      if (error instanceof Superseded) throw error;
      inflight = null;
      consoleView.addPageError(command, error.message);
      return show({ key, wave, status: -1, result: null, vcd: false, pins: false });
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
  current = render;
  const r = render.result;
  const audio = r && r.audio ? { samples: r.audio.samples, rate: r.audio.rate } : null;
  if (r && r.audioError) consoleView.addPageError('reading the rendered WAV', r.audioError);
  render.audio = audio;
  const failed = !audio;
  overview.emptyText = failed ? 'No sound from this run: the console says why.' : '';
  pinsView.emptyText = failed
    ? 'No pins from this run: the console says why.'
    : 'The pins view is closed while rendering; open it again to see them.';
  player.setSamples(audio && audio.samples, audio && audio.rate);
  overview.setAudio(audio);
  pinsView.setData(audio && r.pins ? r.pins : null, audio, { keepView: sameWave });
  overview.setBand(pinsView.range);
  updatePosition();
  if (failed) setStatus('The run failed: the console says why.', 'error');
  else setStatus(`${formatTime(audio.samples.length / audio.rate)} of sound at ${audio.rate} Hz${seconds ? `, rendered in ${seconds} s` : ''}.`, 'done');
  updateTransport();
  return render;
}

function setStatus(text, kind) {
  statusEl.textContent = text;
  statusEl.dataset.kind = kind;
}

function updateTransport() {
  const audio = current && current.audio;
  playButton.disabled = !audio;
  stopButton.disabled = !player.playing;
  playButton.classList.toggle('active', player.playing);
  wavButton.disabled = !file;
  vcdButton.disabled = !file;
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

function seek(seconds) {
  player.seek(seconds);
  pinsView.reveal(seconds);
  updatePosition();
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

async function useFile(chosen) {
  if (!chosen) return;
  let bytes;
  try {
    bytes = new Uint8Array(await chosen.arrayBuffer());
  } catch (error) {
    consoleView.addPageError(`reading ${chosen.name}`, `the browser could not read the file (${error.message})`);
    return;
  }
  file = { name: chosen.name, bytes, id: ++fileCount };
  fileInfo.textContent = `${chosen.name} · ${bytes.length.toLocaleString('en-US')} bytes`;
  fileInfo.classList.add('chosen');
  updateCommand();
  updateTransport();
  quietly(ensureRender());
}

// Options: the command follows every keystroke; the render follows a
// settled value (a pause in typing, Enter, or leaving the field).
let typingTimer = 0;
for (const [key, el] of Object.entries(controls)) {
  el.addEventListener('input', () => {
    updateCommand();
    clearTimeout(typingTimer);
    if (key === 'frequency') typingTimer = setTimeout(() => quietly(ensureRender()), 500);
    else quietly(ensureRender());
  });
  el.addEventListener('change', () => {
    clearTimeout(typingTimer);
    updateCommand();
    quietly(ensureRender());
  });
}
controls.frequency.addEventListener('keydown', (event) => {
  if (event.key === 'Enter') {
    clearTimeout(typingTimer);
    quietly(ensureRender());
  }
});

fileInput.addEventListener('change', () => useFile(fileInput.files[0]));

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
  try {
    fileInput.files = files; // the chooser then names the dropped file
  } catch {
    // a browser that refuses keeps the chooser as it was
  }
  useFile(files[0]);
});

playButton.addEventListener('click', () => player.play());
stopButton.addEventListener('click', () => player.stop());

// Space plays and stops, wherever the focus is but in a control that
// takes the space itself.
document.addEventListener('keydown', (event) => {
  if (event.key !== ' ' || event.ctrlKey || event.metaKey || event.altKey) return;
  const t = event.target;
  const transport = t === playButton || t === stopButton;
  if (!transport && t.closest && t.closest('input, select, textarea, button, a, summary, [contenteditable]')) return;
  if (!current || !current.audio) return;
  event.preventDefault();
  player.toggle();
});

wavButton.addEventListener('click', async () => {
  try {
    const render = await ensureRender();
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
updateCommand();
updateTransport();

// For the browser's console and the page's tests: the player and the
// render on show.
window.snrl = {
  player,
  get render() {
    return current;
  },
};
