// Reads the samples of a RIFF WAVE file of 16-bit PCM, the form the core
// writes, as floats in [-1, 1) of the first channel. A classic script, for
// the worker's importScripts: the samples are made there, off the page's
// thread.
function parseWav(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const tag = (offset) => String.fromCharCode(...bytes.subarray(offset, offset + 4));
  if (bytes.length < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') throw new Error('not a RIFF WAVE file');
  let format = null;
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = tag(offset);
    const size = view.getUint32(offset + 4, true);
    const body = offset + 8;
    if (id === 'fmt ') {
      format = {
        code: view.getUint16(body, true),
        channels: view.getUint16(body + 2, true),
        rate: view.getUint32(body + 4, true),
        bits: view.getUint16(body + 14, true),
      };
    } else if (id === 'data') {
      if (!format) throw new Error('WAVE data before its format');
      // WAVE_FORMAT_EXTENSIBLE (0xFFFE) carries PCM in its subformat.
      if ((format.code !== 1 && format.code !== 0xfffe) || format.bits !== 16) {
        throw new Error(`WAVE format ${format.code} with ${format.bits}-bit samples is not 16-bit PCM`);
      }
      // A data chunk whose size field overruns the file (a stream's
      // placeholder) ends with the file.
      const end = Math.min(bytes.length, body + size);
      const frames = Math.floor((end - body) / (2 * format.channels));
      const samples = new Float32Array(frames);
      const stride = 2 * format.channels;
      for (let i = 0; i < frames; i++) samples[i] = view.getInt16(body + i * stride, true) / 32768;
      return { rate: format.rate, channels: format.channels, samples };
    }
    offset = body + size + (size & 1);
  }
  throw new Error('WAVE file without data');
}
