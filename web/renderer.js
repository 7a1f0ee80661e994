// Hands renders to the worker, one at a time. A render asked for while
// another runs ends that one: the worker is dropped with the core in it and
// a new one started, which is quicker than waiting for a long render that
// is no longer wanted. A worker whose core failed is dropped too, so a
// fault or an exhausted memory cannot spoil the next render.
//
// A worker that has been ended may still deliver what it had under way (an
// error from a script load cut short, a last message): every handler first
// checks that its worker is still the current one, so a dropped worker can
// never touch the render that took its place.
export class Superseded extends Error {
  constructor() {
    super('superseded by a newer render');
    this.name = 'Superseded';
  }
}

export class Renderer {
  constructor(url) {
    this.url = url;
    this.worker = null;
    this.nextId = 1;
    this.waiting = null; // { id, resolve, reject }
  }

  get busy() {
    return this.waiting !== null;
  }

  // request as the core takes it; transfer, buffers to move to the worker.
  render(request, transfer = []) {
    this.cancel();
    if (!this.worker) this.spawn();
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.waiting = { id, resolve, reject };
      this.worker.postMessage({ id, request }, transfer);
    });
  }

  // Ends the render under way, if any: its promise rejects with Superseded.
  cancel() {
    if (this.waiting) this.drop(new Superseded());
  }

  spawn() {
    const worker = new Worker(this.url);
    const mine = () => this.worker === worker;
    worker.onmessage = (event) => {
      if (!mine()) return;
      const { id, ok, result, message } = event.data;
      const waiting = this.waiting;
      if (!waiting || waiting.id !== id) return;
      this.waiting = null;
      if (ok) {
        waiting.resolve(result);
      } else {
        this.drop(null);
        waiting.reject(new Error(message));
      }
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (mine()) this.drop(new Error(event.message || 'the worker could not run the core'));
    };
    worker.onmessageerror = () => {
      if (mine()) this.drop(new Error('the core answered with data that could not be received'));
    };
    this.worker = worker;
  }

  // Ends the worker; a render still awaited is rejected with error.
  drop(error) {
    const worker = this.worker;
    this.worker = null;
    const waiting = this.waiting;
    this.waiting = null;
    if (worker) {
      worker.onmessage = null;
      worker.onerror = (event) => event.preventDefault();
      worker.onmessageerror = null;
      worker.terminate();
    }
    if (waiting && error) waiting.reject(error);
  }
}
