// The console: for each render its command line, then the program's output
// as a terminal shows it, standard output and standard error in the order
// they were written, text that shares a line kept on that line.
const MAX_RUNS = 40;

export class ConsoleView {
  constructor(element) {
    this.element = element;
  }

  // Adds one run: the command, the chunks of output ({ stream, text }) and
  // the exit status, which sets a failed run's standard error apart; note, a
  // line of the page's own after the output (what the CLI needs beyond the
  // command).
  addRun(command, chunks, status, note = '') {
    const run = document.createElement('div');
    run.className = 'run' + (status === 0 ? '' : ' failed');
    const prompt = document.createElement('div');
    prompt.className = 'prompt';
    prompt.textContent = command;
    run.append(prompt);
    const output = document.createElement('div');
    output.className = 'output';
    let line = null;
    const newLine = () => {
      line = document.createElement('div');
      line.className = 'line';
      output.append(line);
    };
    for (const { stream, text } of chunks) {
      const parts = text.split('\n');
      parts.forEach((part, index) => {
        // A newline ends the current line, an empty one if nothing was on it.
        if (index > 0) {
          if (!line) newLine();
          line = null;
        }
        if (part === '') return;
        if (!line) newLine();
        const span = document.createElement('span');
        span.className = stream === 'err' ? 'err' : 'out';
        span.textContent = part;
        line.append(span);
        if (stream === 'err') line.classList.add('has-err');
      });
    }
    run.append(output);
    if (note) {
      const line = document.createElement('div');
      line.className = 'line page-note';
      line.textContent = `page: ${note}`;
      run.append(line);
    }
    if (status !== 0) {
      const end = document.createElement('div');
      end.className = 'status';
      end.textContent = `exit status ${status}`;
      run.append(end);
    }
    this.append(run);
  }

  // A line of the page's own, not the program's: the core could not be
  // loaded or ended without an answer.
  addPageError(command, message) {
    const run = document.createElement('div');
    run.className = 'run failed';
    const prompt = document.createElement('div');
    prompt.className = 'prompt';
    prompt.textContent = command;
    const line = document.createElement('div');
    line.className = 'line page-error';
    line.textContent = `page: ${message}`;
    run.append(prompt, line);
    this.append(run);
  }

  append(run) {
    const empty = this.element.querySelector('.empty');
    if (empty) empty.remove();
    this.element.append(run);
    while (this.element.querySelectorAll('.run').length > MAX_RUNS) this.element.querySelector('.run').remove();
    this.element.scrollTop = this.element.scrollHeight;
  }

  clear() {
    this.element.replaceChildren();
  }
}
