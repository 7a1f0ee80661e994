// The time axis's labels, drawn on a stand-in for a canvas that keeps the
// text it is given: seconds for a short view, minutes and seconds once a
// step is half a minute or more, clocks when a clock is a few pixels wide.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';

import { SITE } from './support.mjs';

const { drawRuler } = await import(pathToFileURL(path.join(SITE, 'ruler.js')).href);

function labels(start, span, clockHz) {
  const texts = [];
  const ctx = {
    beginPath() {},
    moveTo() {},
    lineTo() {},
    stroke() {},
    measureText: (text) => ({ width: 6 * text.length }),
    fillText: (text) => texts.push(text),
  };
  drawRuler(ctx, { W: 1200, H: 200, dpr: 1, ruler: 20 }, start, span, clockHz, { grid: '#000', muted: '#000' });
  return texts;
}

test('the ruler reads seconds, minutes and clocks as the view needs', () => {
  const hz = 2457600;
  const cases = [
    { what: 'a third of a second', span: 0.33 * hz, first: /^0 ms$/, each: /^\d+ ms$/ },
    { what: 'ten seconds', span: 10 * hz, first: /^0 s$/, each: /^\d+ s$/ },
    { what: 'seventeen and a half minutes', span: 1048.7 * hz, first: /^0:00$/, each: /^\d+:[0-5]\d$/ },
    { what: 'a hundred clocks', span: 100, first: /^clock 0$/, each: /^clock [\d,]+$/ },
  ];
  for (const { what, span, first, each } of cases) {
    const texts = labels(0, span, hz);
    assert.ok(texts.length >= 2, `${what}: ${texts}`);
    assert.match(texts[0], first, what);
    for (const text of texts) assert.match(text, each, `${what}: ${texts}`);
  }
  // Minutes step by whole minutes or halves of one.
  const long = labels(0, 1048.7 * hz, hz);
  assert.ok(long.includes('1:00') || long.includes('2:00') || long.includes('5:00'), long.join(' '));
});
