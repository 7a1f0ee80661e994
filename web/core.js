/*
 * snrl's WebAssembly core, for a web page's worker and for node.
 *
 * The core is the player and its emulated PC-9800 compiled from the same
 * sources as the CLI (src/hosts/web), so a render here is the CLI's render: the
 * same lines with the same exit status, and a WAV file byte for byte the one
 * `SNRL_AUDIO=OUT.wav snrl ...` writes at the same settings.
 *
 * Loading
 *   In a worker:  importScripts('core.js');
 *                 const core = await SnrlCore.load({ wasmUrl: 'snrl_web.wasm' });
 *   In node:      const SnrlCore = require('./core.js');   (or import)
 *                 const core = await SnrlCore.load({ wasmBinary: fs.readFileSync('snrl_web.wasm') });
 *
 *   SnrlCore.load(options) -> Promise of a core. options:
 *     wasmBinary  the bytes of snrl_web.wasm (ArrayBuffer, typed array, Buffer)
 *     wasmUrl     or where to fetch them, relative to the page's folder (the
 *                 worker's, which is the same); default 'snrl_web.wasm'
 *     glueUrl     where the module's script is, for importScripts; default
 *                 'snrl_web.js' (node takes it from this file's folder)
 *   The wasm is compiled once; every render gets a fresh instance of it, so
 *   a failed render leaves nothing behind for the next.
 *
 * Rendering
 *   core.render(request) -> Promise of a result. request:
 *     name   the wave file's name as the user has it ("voice.dat"); it goes
 *            into the core's file system as it is, in a folder of its own
 *            that is the working folder, where the program finds it by DOS
 *            rules (any case of the letters, ".DAT" added when the name has
 *            no extension). No "/" or NUL, not "." or "..".
 *     bytes  the file's contents, Uint8Array
 *     args   argv after the program's name, exactly as the CLI takes them:
 *            ["-f11.025", "-o1", "VOICE.DAT"]
 *     env    the settings, strings as in the CLI's environment:
 *              SNRL_RATE   8000 to 192000 (default 48000)
 *              SNRL_CLOCK  2.4576 or 1.9968 (default 2.4576)
 *              SNRL_AUDIO  none: no sound (wav stays null); any other value
 *                          the CLI takes means the render kept in memory;
 *                          device:? is refused (there are no devices)
 *              SOURCE_DATE_EPOCH  the dump's $date, seconds since 1970
 *                          (default: now)
 *            A bad value is the CLI's one line and status 1. Other names
 *            are not read.
 *     wav    true: make the WAV file
 *     vcd    true: make the Value Change Dump (as SNRL_TRACE=NAME.vcd)
 *     pins   true: record the line the wave plays on
 *   result:
 *     status    the exit status, as the CLI's
 *     console   [{ stream: "out" | "err", text }]: what the program wrote to
 *               standard output and standard error, in order, each entry a
 *               run of bytes of one stream (UTF-8 decoded). The program
 *               writes as to a console, flushing each print, so the entries
 *               come in the order a terminal shows them; the texts of one
 *               stream joined are the CLI's stdout or stderr
 *     wav       Uint8Array, the whole WAV file, or null (not asked for, no
 *               sound, or the run failed)
 *     rate      the output rate in Hz (null when the settings were refused)
 *     vcd       Uint8Array, the whole dump, or null
 *     pins      null, or { clockHz, output: "speaker" | "printer", clocks:
 *               Float64Array, levels: Uint8Array, endClock }: the line's
 *               level from clock 0 (the first entry) and at every change,
 *               in timer input clocks (clockHz a second); the speaker's
 *               levels are 0 and 1, the printer latch's 0 to 255; the
 *               machine's time ended at endClock
 *     heapBytes the size of the core's memory after the render
 *   Requests run one at a time, in the order they are made.
 *
 * Periods
 *   core.periods(frequencies, clock) -> Promise of a Uint16Array: counter 0's
 *   period for each -f text ("22.05") on the timer clock ("2.4576" or
 *   "1.9968"), as the player works it out.
 */
(function (root, factory) {
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.SnrlCore = factory();
  }
})(typeof self !== 'undefined' ? self : globalThis, function () {
  'use strict';

  const GLUE = 'snrl_web.js';
  const WASM = 'snrl_web.wasm';
  const OUTPUT_WAV = 1;
  const OUTPUT_VCD = 2;
  const OUTPUT_PINS = 4;
  const WHICH_WAV = 0;
  const WHICH_VCD = 1;

  function moduleFactory(options) {
    if (typeof importScripts === 'function') {
      importScripts(options.glueUrl || GLUE);
      return self.createSnrlModule;
    }
    if (typeof require === 'function' && typeof __dirname === 'string') {
      return require(require('path').join(__dirname, GLUE));
    }
    throw new Error('SnrlCore.load: neither a worker (importScripts) nor node (require)');
  }

  async function compile(options) {
    if (options.wasmBinary) return WebAssembly.compile(options.wasmBinary);
    const url = options.wasmUrl || WASM;
    const response = await fetch(url);
    if (!response.ok) throw new Error(`SnrlCore.load: ${url}: ${response.status} ${response.statusText}`);
    return WebAssembly.compile(await response.arrayBuffer());
  }

  function checkName(name) {
    if (typeof name !== 'string' || name === '' || name === '.' || name === '..' || /[/\0]/.test(name)) {
      throw new TypeError(`SnrlCore.render: not a file name: ${JSON.stringify(name)}`);
    }
  }

  // The bytes the program writes, each with its stream, gathered into runs.
  function consoleRecorder() {
    const runs = [];
    const put = (stream) => (byte) => {
      if (byte === null || byte === undefined) return;
      let run = runs[runs.length - 1];
      if (!run || run.stream !== stream) {
        run = { stream, bytes: [] };
        runs.push(run);
      }
      run.bytes.push(byte & 0xff);
    };
    const entries = () => {
      const decoder = new TextDecoder('utf-8');
      return runs.map((r) => ({ stream: r.stream, text: decoder.decode(new Uint8Array(r.bytes)) }));
    };
    return { out: put('out'), err: put('err'), entries };
  }

  class Core {
    constructor(factory, wasm) {
      this.factory = factory;
      this.wasm = wasm;
      this.queue = Promise.resolve();
    }

    // A fresh instance of the module; out and err take its standard
    // output's and standard error's bytes.
    instance(out, err) {
      const wasm = this.wasm;
      return this.factory({
        instantiateWasm(imports, receive) {
          WebAssembly.instantiate(wasm, imports).then((instance) => receive(instance, wasm));
          return {};
        },
        stdout: out,
        stderr: err,
      });
    }

    render(request) {
      const run = this.queue.then(() => this.renderNow(request));
      this.queue = run.catch(() => {});
      return run;
    }

    async renderNow(request) {
      checkName(request.name);
      const recorder = consoleRecorder();
      const m = await this.instance(recorder.out, recorder.err);
      m.FS.mkdir('/wave');
      m.FS.chdir('/wave');
      m.FS.writeFile(request.name, request.bytes);

      const argv = ['snrl', ...(request.args || [])];
      const env = Object.entries(request.env || {}).map(([k, v]) => `${k}=${v}`);
      const argvAt = strings(m, argv);
      const envAt = strings(m, env);
      const outputs = (request.wav ? OUTPUT_WAV : 0) | (request.vcd ? OUTPUT_VCD : 0) | (request.pins ? OUTPUT_PINS : 0);
      const status = m._snrl_web_run(argv.length, argvAt, env.length, envAt, outputs);

      // Nothing is allocated from here on, so the heap does not grow and
      // no view of it is detached.
      const heap = m.HEAPU8;
      const rate = m._snrl_web_rate();
      return {
        status,
        console: recorder.entries(),
        wav: request.wav ? output(m, heap, WHICH_WAV) : null,
        rate: rate === 0 ? null : rate,
        vcd: request.vcd ? output(m, heap, WHICH_VCD) : null,
        pins: request.pins ? pins(m, heap) : null,
        heapBytes: heap.length,
      };
    }

    periods(frequencies, clock) {
      const run = this.queue.then(async () => {
        const m = await this.instance(() => {}, () => {});
        const clock1996 = clock === '1.9968' ? 1 : 0;
        const periods = new Uint16Array(frequencies.length);
        const size = 64;
        const at = m._malloc(size);
        frequencies.forEach((text, i) => {
          m.stringToUTF8(String(text), at, size);
          periods[i] = m._snrl_web_period(at, clock1996);
        });
        return periods;
      });
      this.queue = run.catch(() => {});
      return run;
    }
  }

  // The strings as an array of C strings in m's heap; its address.
  function strings(m, list) {
    const pointers = list.map((s) => {
      const n = m.lengthBytesUTF8(s) + 1;
      const at = m._malloc(n);
      m.stringToUTF8(s, at, n);
      return at;
    });
    const array = m._malloc(4 * Math.max(1, pointers.length));
    const view = new DataView(m.HEAPU8.buffer);
    pointers.forEach((p, i) => view.setUint32(array + 4 * i, p, true));
    return array;
  }

  // The WAV file or the dump, copied out of the heap block by block.
  function output(m, heap, which) {
    const size = m._snrl_web_output_size(which);
    if (size === 0) return null;
    const bytes = new Uint8Array(size);
    let offset = 0;
    const blocks = m._snrl_web_output_blocks(which);
    for (let i = 0; i < blocks; i++) {
      const at = m._snrl_web_output_block(which, i) >>> 0;
      const n = m._snrl_web_output_block_size(which, i);
      bytes.set(heap.subarray(at, at + n), offset);
      offset += n;
    }
    return bytes;
  }

  function pins(m, heap) {
    const line = m._snrl_web_pins_line();
    if (line < 0) return null;
    const n = m._snrl_web_pins_count();
    const clocksAt = m._snrl_web_pins_clocks() >>> 0;
    const levelsAt = m._snrl_web_pins_levels() >>> 0;
    return {
      clockHz: m._snrl_web_clock_hz(),
      output: line === 1 ? 'printer' : 'speaker',
      clocks: new Float64Array(heap.buffer, clocksAt, n).slice(),
      levels: heap.slice(levelsAt, levelsAt + n),
      endClock: m._snrl_web_end_clock(),
    };
  }

  async function load(options = {}) {
    const factory = moduleFactory(options);
    const wasm = await compile(options);
    return new Core(factory, wasm);
  }

  return { load };
});
