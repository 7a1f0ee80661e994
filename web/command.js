// The command line that repeats a render with the CLI, and the argv and
// environment handed to the core, which are the same words.

// The CLI's defaults: a control at its default adds nothing to the command.
export const DEFAULTS = Object.freeze({
  frequency: '22.05',
  output: '0',
  form: '',
  clock: '2.4576',
  rate: '48000',
  speaker: 'on',
});

// env holds only the settings that differ from the machine's defaults, args
// only the options that differ from the player's. The frequency's text goes
// through untouched, as -f reads it, so a value the CLI refuses is refused
// here with the same line.
export function invocation(options, name) {
  const env = {};
  if (options.clock !== DEFAULTS.clock) env.SNRL_CLOCK = options.clock;
  if (options.rate !== DEFAULTS.rate) env.SNRL_RATE = options.rate;
  if (options.speaker !== DEFAULTS.speaker) env.SNRL_SPEAKER = options.speaker;
  const args = [];
  if (options.frequency !== DEFAULTS.frequency) args.push('-f' + options.frequency);
  if (options.output !== DEFAULTS.output) args.push('-o' + options.output);
  if (options.form) args.push('-' + options.form);
  args.push(name);
  return { env, args };
}

// A word as a POSIX shell reads it back: bare when it holds only characters
// no shell treats specially, otherwise in single quotes.
export function shellWord(word) {
  if (word !== '' && /^[A-Za-z0-9_@%+=:,./-]+$/.test(word)) return word;
  return "'" + word.replaceAll("'", "'\\''") + "'";
}

// "SNRL_CLOCK=1.9968 SNRL_RATE=44100 snrl -f11.025 -o1 VOICE.DAT"; extra
// holds settings that only this run has (SNRL_AUDIO, SNRL_TRACE).
export function commandText({ env, args }, extra = {}) {
  const all = { ...env, ...extra };
  const settings = Object.keys(all)
    .sort()
    .map((key) => `${key}=${shellWord(all[key])}`);
  return [...settings, 'snrl', ...args.map(shellWord)].join(' ');
}

// The name without its extension, for the files the page saves: "VOICE" of
// "VOICE.DAT"; a name with no extension is its own stem.
export function stem(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(0, dot) : name;
}
