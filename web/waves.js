// The waves chosen or dropped together: a list of their names, one of them
// the wave on show; a click on a name makes it so.
export class WaveList {
  constructor(element, onPick) {
    this.element = element;
    this.onPick = onPick;
    this.waves = [];
    this.current = null;
  }

  set(waves) {
    this.waves = waves;
    this.element.replaceChildren();
    for (const wave of waves) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.className = 'quiet';
      button.textContent = wave.path || wave.name;
      button.addEventListener('click', () => this.onPick(wave));
      const size = document.createElement('span');
      size.textContent = `${wave.bytes.length.toLocaleString('en-US')} bytes`;
      item.append(button, ' ', size);
      wave.item = button;
      this.element.append(item);
    }
    // One wave needs no list: the file line names it.
    this.element.hidden = waves.length < 2;
  }

  mark(wave) {
    this.current = wave;
    for (const w of this.waves) {
      if (w === wave) w.item.setAttribute('aria-current', 'true');
      else w.item.removeAttribute('aria-current');
    }
  }
}
