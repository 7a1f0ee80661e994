// The bench's worker in Chromium: loads the site's core as the page's
// worker does and times one render a message, the wall time of
// core.render in the worker (the render is its one thread's work).
importScripts('../core.js');

let core = null;

async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

self.onmessage = async (event) => {
  const { id, args, env, pins } = event.data;
  try {
    if (!core) core = await SnrlCore.load({ wasmUrl: '../snrl_web.wasm', glueUrl: '../snrl_web.js' });
    const bytes = new Uint8Array(await (await fetch('BIG.DAT')).arrayBuffer());
    const start = performance.now();
    const result = await core.render({ name: 'BIG.DAT', bytes, args, env, wav: true, pins });
    const ms = performance.now() - start;
    self.postMessage({ id, ms, status: result.status, heapBytes: result.heapBytes, wavBytes: result.wav.length, sha256: await sha256(result.wav) });
  } catch (error) {
    self.postMessage({ id, error: String((error && error.stack) || error) });
  }
};
