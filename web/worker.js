// Runs the core off the page's thread: one render a message, so the page
// never waits on the machine. The page ends this worker and starts another
// when a render is no longer wanted or has failed in a way that may leave
// the core's memory unusable.
importScripts('core.js', 'wav.js');

let core = null;

// Hands back an array that the page may own: a view of the whole of its
// own buffer is transferred; anything else (a view into the module's heap,
// which must never be detached) is copied first.
function owned(array, transfer) {
  if (!array) return array;
  const whole = array.byteOffset === 0 && array.byteLength === array.buffer.byteLength;
  const movable = whole && !(typeof SharedArrayBuffer !== 'undefined' && array.buffer instanceof SharedArrayBuffer);
  const result = movable && !transfer.includes(array.buffer) ? array : array.slice();
  transfer.push(result.buffer);
  return result;
}

self.onmessage = async (event) => {
  const { id, request } = event.data;
  try {
    if (!core) core = SnrlCore.load({});
    const loaded = await core;
    const result = await loaded.render(request);
    const transfer = [];
    const pins = result.pins
      ? { ...result.pins, clocks: owned(result.pins.clocks, transfer), levels: owned(result.pins.levels, transfer) }
      : null;
    // The sound's samples for Web Audio and the views, decoded here so
    // that a long render does not hold up the page.
    let audio = null;
    let audioError = null;
    if (result.status === 0 && result.wav) {
      try {
        audio = parseWav(result.wav);
        transfer.push(audio.samples.buffer);
      } catch (error) {
        audioError = String(error.message || error);
      }
    }
    const reply = {
      status: result.status,
      console: result.console,
      rate: result.rate,
      wav: owned(result.wav, transfer),
      vcd: owned(result.vcd, transfer),
      pins,
      audio,
      audioError,
    };
    self.postMessage({ id, ok: true, result: reply }, transfer);
  } catch (error) {
    core = null;
    self.postMessage({ id, ok: false, message: String((error && error.message) || error) });
  }
};
