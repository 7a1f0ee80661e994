// The pins view's input: the pointer (a drag moves the view, a pinch
// zooms it, a click seeks), the wheel (zooms, or pans sideways or with
// Shift), a double click (zooms in) and the keys, over the view's overlay.
// They act on the view through its own calls (setView, zoom, pan, fit).

import { clampView } from './pins_data.js';

// Listens on view.overlay for as long as the page lives.
export function listenToPins(view) {
  const el = view.overlay;
  let press = null;
  const pointers = new Map();
  const cssX = (event) => event.clientX - el.getBoundingClientRect().left;

  el.addEventListener('pointerdown', (event) => {
    if (!view.pins) return;
    pointers.set(event.pointerId, cssX(event));
    el.setPointerCapture(event.pointerId);
    if (pointers.size === 1) press = { x: cssX(event), start: view.start, moved: false };
    else press = { pinch: pinchState(view, pointers), moved: true };
  });
  el.addEventListener('pointermove', (event) => {
    if (!view.pins) return;
    view.cursorX = cssX(event);
    if (pointers.has(event.pointerId)) pointers.set(event.pointerId, cssX(event));
    if (press && press.pinch && pointers.size === 2) {
      const now = pinchState(view, pointers);
      const span = press.pinch.span * (press.pinch.distance / Math.max(8, now.distance));
      const { span: clampedSpan } = clampView(0, span, view.endClock, view.minSpan);
      const anchor = press.pinch.anchorClock;
      view.setView(anchor - (now.center / el.clientWidth) * clampedSpan, clampedSpan);
    } else if (press && !press.pinch) {
      const dx = view.cursorX - press.x;
      if (Math.abs(dx) > 4) press.moved = true;
      if (press.moved) view.setView(press.start - (dx / el.clientWidth) * view.span, view.span);
    }
    view.drawOverlay();
    view.updateReadout();
  });
  const release = (event) => {
    pointers.delete(event.pointerId);
    if (press && !press.moved && event.type === 'pointerup' && view.pins) {
      view.onSeek(view.clockAt(cssX(event)) / view.pins.clockHz);
    }
    if (pointers.size === 0) press = null;
  };
  el.addEventListener('pointerup', release);
  el.addEventListener('pointercancel', release);
  el.addEventListener('pointerleave', () => {
    if (pointers.size) return;
    view.cursorX = null;
    view.drawOverlay();
    view.updateReadout();
  });
  el.addEventListener(
    'wheel',
    (event) => {
      if (!view.pins) return;
      event.preventDefault();
      const unit = event.deltaMode === 1 ? 16 : event.deltaMode === 2 ? 400 : 1;
      const dy = event.deltaY * unit;
      const dx = event.deltaX * unit;
      if (Math.abs(dx) > Math.abs(dy) || event.shiftKey) {
        view.pan((event.shiftKey ? dy : dx) / el.clientWidth);
      } else {
        view.zoom(Math.exp(-dy * 0.002), view.clockAt(cssX(event)));
      }
    },
    { passive: false },
  );
  el.addEventListener('dblclick', (event) => {
    if (view.pins) view.zoom(4, view.clockAt(cssX(event)));
  });
  el.addEventListener('keydown', (event) => {
    if (!view.pins || event.ctrlKey || event.metaKey || event.altKey) return;
    const keys = {
      ArrowLeft: () => view.pan(event.shiftKey ? -0.5 : -0.1),
      ArrowRight: () => view.pan(event.shiftKey ? 0.5 : 0.1),
      '+': () => view.zoom(2),
      '=': () => view.zoom(2),
      '-': () => view.zoom(0.5),
      _: () => view.zoom(0.5),
      0: () => view.fit(),
      Home: () => view.setView(0, view.span),
      End: () => view.setView(view.endClock - view.span, view.span),
    };
    const action = keys[event.key];
    if (action) {
      event.preventDefault();
      action();
    }
  });
}

// Two pointers: how far apart, their middle and the clock under it, and
// the span they start from.
function pinchState(view, pointers) {
  const [a, b] = [...pointers.values()];
  const center = (a + b) / 2;
  return { distance: Math.abs(a - b), center, span: view.span, anchorClock: view.clockAt(center) };
}
