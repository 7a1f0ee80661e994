// The command line that repeats a render with the CLI, and the argv and
// environment handed to the core, which are the same words.

// The page's options, each as the CLI is told it: an environment setting
// (env) or an option (arg, the word for a value), and the CLI's default, at
// which it adds nothing to the command. The keys name the page's controls
// and the address's parameters; one more option is one more entry.
export const OPTIONS = Object.freeze({
  frequency: { default: '22.05', arg: (v) => '-f' + v },
  output: { default: '0', arg: (v) => '-o' + v },
  form: { default: '', arg: (v) => '-' + v },
  clock: { default: '2.4576', env: 'SNRL_CLOCK' },
  rate: { default: '48000', env: 'SNRL_RATE' },
  speaker: { default: 'on', env: 'SNRL_SPEAKER' },
});

export const DEFAULTS = Object.freeze(Object.fromEntries(Object.entries(OPTIONS).map(([key, o]) => [key, o.default])));

// The forms the player knows by a name's extension.
const FORM_OF_EXTENSION = { dat: 'd', wav: 'w' };

export function extension(name) {
  const dot = name.lastIndexOf('.');
  return dot > 0 ? name.slice(dot + 1).toLowerCase() : '';
}

// env holds only the settings that differ from the machine's defaults, args
// only the options that differ from the player's. The frequency's text goes
// through untouched, as -f reads it, so a value the CLI refuses is refused
// here with the same line.
//
// A name whose extension is neither .DAT nor .WAV plays as 8-bit unless the
// Form says otherwise: the command then carries -d, as the CLI needs it. A
// name without an extension is one the CLI looks up with ".DAT" added, so
// the file is handed to the core under that name (fileName), the command
// naming it as the user does; renamed so, the CLI plays it the same.
export function invocation(options, name) {
  const env = {};
  const args = [];
  const chosen = { ...options };
  const ext = extension(name);
  if (!chosen.form && ext !== '' && !FORM_OF_EXTENSION[ext]) chosen.form = 'd';
  for (const [key, option] of Object.entries(OPTIONS)) {
    const value = chosen[key] ?? option.default;
    if (value === option.default) continue;
    if (option.env) env[option.env] = value;
    else args.push(option.arg(value));
  }
  args.push(name);
  const fileName = ext === '' && !name.endsWith('.') ? `${name}.DAT` : name;
  return { env, args, fileName };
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
