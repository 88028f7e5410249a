// Kivora's sound road in WebAssembly: the same render, template reader and
// WAV writer as the desktop and kivora-render.
//
//   const kivora = await (await import('./kivora.mjs')).load();
//   const wav = kivora.renderWav('--template 電話 --pitch 140');   // Uint8Array
//
// Bad input throws an Error whose message names the word at fault and what
// to do about it in a script, and whose `cause` says what failed: 'usage',
// 'template', 'format' or 'render'.
import KivoraWasm from './kivora-glue.mjs';

const kPlayInterval = 0.12;  // seconds from the last accepted play, as the window drops repeats
const kMaxSeed = (1n << 64n) - 1n;
const kBufferRate = 11025;  // the bundled template's: the sound's own samples
const [kLowestRate, kHighestRate] = [8000, 192000];

function isNode() {
  return typeof process === 'object' && typeof process.versions?.node === 'string';
}

async function readFileUrl(url) {
  // Reached only in node; a name a bundler leaves alone.
  const fs = 'node:fs/promises';
  const { readFile } = await import(/* @vite-ignore */ /* webpackIgnore: true */ fs);
  return new Uint8Array(await readFile(url));
}

async function fromResponse(response, where) {
  if (!response.ok) throw new Error(`cannot load ${where}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
}

// The wasm from a URL (or its text), a Response or a promise of one, or its
// bytes; by default kivora.wasm beside this file.
async function wasmBytes(given) {
  const source = await (given ?? new URL('kivora.wasm', import.meta.url));
  if (source instanceof Uint8Array) return source;
  if (source instanceof ArrayBuffer) return new Uint8Array(source);
  if (ArrayBuffer.isView(source)) return new Uint8Array(source.buffer, source.byteOffset, source.byteLength);
  if (typeof Response === 'function' && source instanceof Response) return fromResponse(source, source.url || 'kivora.wasm');
  if (typeof source === 'string' || source instanceof URL) {
    const base = typeof location === 'object' && location.href ? location.href : import.meta.url;
    const url = new URL(String(source), base);
    // Node has a fetch that cannot read files; read the file instead.
    if (url.protocol === 'file:' && isNode()) return readFileUrl(url);
    return fromResponse(await fetch(url), url);
  }
  throw typeError('load({ wasm }): give the URL of kivora.wasm, a Response (or a promise of one) or its bytes');
}

function usage(message) {
  const error = new Error(message);
  error.cause = 'usage';
  return error;
}

// A value of the wrong type: a TypeError, with the cause every refusal has.
function typeError(message) {
  const error = new TypeError(message);
  error.cause = 'usage';
  return error;
}

function unwrap(result) {
  if (result.ok) return result;
  const error = new Error(result.message);
  error.cause = result.cause;
  throw error;
}

function asBytes(template) {
  if (template === undefined || template === null) return undefined;
  if (template instanceof Uint8Array) return template;
  if (template instanceof ArrayBuffer) return new Uint8Array(template);
  if (ArrayBuffer.isView(template)) return new Uint8Array(template.buffer, template.byteOffset, template.byteLength);
  throw typeError('template: the bytes of a wav file (a Uint8Array, an ArrayBuffer or another view of one), or undefined for the bundled one');
}

function recipeText(recipe) {
  if (recipe === undefined || recipe === null) return '';
  if (typeof recipe !== 'string') {
    throw typeError(`recipe: a string of options such as "--template 電話 --pitch 140", not ${typeof recipe}`);
  }
  // A batch line's name ("random-7-4.wav: --waveform ...") is dropped by the
  // module, as the window's paste drops it. UTF-8 has no lone surrogate: it
  // goes in, and comes back in a message, as U+FFFD, never merged with the
  // next character.
  return recipe.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

const kSettingFields = [
  ['waveform', 'number'], ['envelope', 'number'], ['pitchMode', 'number'], ['waveVariation', 'boolean'],
  ['bigChange', 'boolean'], ['bpo', 'boolean'], ['vcf', 'boolean'], ['resonance', 'boolean'], ['pitch', 'number'],
  ['vcfLevel', 'number'],
];

// A seed as decimal text: a whole number 0..2^64-1 given as a number,
// a bigint or its digits.
function seedText(seed, what = 'seed') {
  let value;
  if (typeof seed === 'bigint') value = seed;
  else if (typeof seed === 'number' && Number.isSafeInteger(seed)) value = BigInt(seed);
  else if (typeof seed === 'string' && /^[0-9]+$/.test(seed)) value = BigInt(seed);
  if (value === undefined || value < 0n || value > kMaxSeed) {
    throw usage(`${what}: a whole number 0..18446744073709551615 (a number, a bigint or its digits), not ${String(seed)}`);
  }
  return value.toString();
}

// Web Audio's rates, as libkivora-export takes them.
function sampleRate(rate) {
  if (!Number.isInteger(rate) || rate < kLowestRate || rate > kHighestRate) {
    throw usage(`renderFloat: rate is a whole number of samples per second ${kLowestRate}..${kHighestRate}, ` +
      `not ${rate}; give the AudioContext's sampleRate`);
  }
  return rate;
}

function channelCount(channels) {
  if (channels === undefined) return 1;
  if (!Number.isInteger(channels) || channels < 1 || channels > 8) {
    throw usage(`renderFloat: channels is a whole number 1..8 (each gets the same samples), not ${channels}`);
  }
  return channels;
}

// One state per AudioContext: the time of the last accepted play and, per
// destination, the node that clamps the sum of every playing sound to
// [-1, 1], as the window's mixer does.
const outputs = new WeakMap();

function outputOf(context, destination) {
  let state = outputs.get(context);
  if (!state) {
    state = { lastPlay: null, clamps: new Map() };
    outputs.set(context, state);
  }
  const target = destination ?? context.destination;
  let clamp = state.clamps.get(target);
  if (!clamp) {
    clamp = context.createWaveShaper();
    clamp.curve = new Float32Array([-1, 1]);
    clamp.connect(target);
    state.clamps.set(target, clamp);
  }
  return { state, clamp };
}

function playOptions(options) {
  const { context, destination, volume = 1 } = options ?? {};
  if (!context || typeof context.createBufferSource !== 'function') {
    throw usage('play: give { context }, the AudioContext to play in');
  }
  if (typeof volume !== 'number' || !(volume >= 0)) throw usage(`play: volume is a number 0 or more, not ${volume}`);
  return { context, destination, volume };
}

// Starts one buffer with the window's rules: a play within 0.12 s of the
// last accepted one is dropped (null); accepted plays overlap, each to its
// end, through the clamp.
function startBuffer(options, makeBuffer) {
  const { context, destination, volume } = playOptions(options);
  const { state, clamp } = outputOf(context, destination);
  const now = performance.now() / 1000;
  if (state.lastPlay !== null && now - state.lastPlay <= kPlayInterval) return null;
  if (context.state === 'suspended' && typeof context.resume === 'function') context.resume();
  const source = context.createBufferSource();
  source.buffer = makeBuffer(context);
  if (volume === 1) {
    source.connect(clamp);
  } else {
    const gain = context.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(clamp);
  }
  source.start();
  state.lastPlay = performance.now() / 1000;  // after the render and the start
  return source;
}

function audioBufferOf(context, sound) {
  const buffer = context.createBuffer(sound.channels.length, sound.channels[0].length, sound.rate);
  sound.channels.forEach((data, channel) => buffer.copyToChannel(data, channel));
  return buffer;
}

export async function load(options = {}) {
  const core = await KivoraWasm({ wasmBinary: await wasmBytes(options?.wasm) });
  const floats = (recipe, channels, seed, rate = kBufferRate) => {
    const { frames, samples } = unwrap(core.renderFloat(recipeText(recipe), channels, seed, rate));
    const split = [];
    for (let channel = 0; channel < channels; ++channel) {
      const data = new Float32Array(frames);
      for (let frame = 0; frame < frames; ++frame) data[frame] = samples[frame * channels + channel];
      split.push(data);
    }
    return { rate, channels: split };
  };
  const mutate = (recipe, seed) => unwrap(core.mutate(recipeText(recipe), seedText(seed))).recipe;
  const variations = (recipe, { count = 8, seed = 1 } = {}) => {
    if (!Number.isInteger(count) || count < 0) throw usage(`variations: count is a whole number 0 or more, not ${count}`);
    return unwrap(core.variations(recipeText(recipe), seedText(seed), count)).recipes;
  };
  return {
    // The WAV file that `kivora-render RECIPE -o -` writes.
    renderWav(recipe, template) {
      return unwrap(core.renderWav(recipeText(recipe), asBytes(template), false)).bytes;
    },
    // The WAV that the page's SAVE writes: "Noise" without --seed draws on
    // from the generator Play draws from, as the window's Save does.
    savedWav(recipe, template) {
      return unwrap(core.renderWav(recipeText(recipe), asBytes(template), true)).bytes;
    },
    // The template's format and sample count; throws its refusal.
    checkTemplate(template) {
      const { rate, bits, channels, samples } = unwrap(core.checkTemplate(asBytes(template)));
      return { rate, bits, channels, samples };
    },
    // The sound buffer that Play plays: {rate, bits, channels, bytes}. "Noise"
    // without --seed draws on from one generator, as the window's does.
    renderSamples(recipe, template) {
      const { rate, bits, channels, bytes } = unwrap(core.renderSamples(recipeText(recipe), asBytes(template), true));
      return { rate, bits, channels, bytes };
    },
    // The three lists, the five switches and the nineteen templates.
    templates() {
      return core.templates();
    },
    // The recipe as kivora-render --describe writes it.
    describe(recipe) {
      return unwrap(core.describe(recipeText(recipe))).recipe;
    },
    // The settings a recipe gives, and the recipe of settings.
    settings(recipe) {
      return unwrap(core.settings(recipeText(recipe))).settings;
    },
    recipeOf(settings) {
      if (typeof settings !== 'object' || settings === null) throw usage('recipeOf: give the settings object settings() returns');
      for (const [field, type] of kSettingFields) {
        const value = settings[field];
        if (type === 'boolean' ? typeof value !== 'boolean' : !Number.isInteger(value)) {
          throw usage(`recipeOf: ${field} is ${value === undefined ? 'missing' : `${JSON.stringify(value)}`}; ` +
            `give it as settings() does (${type === 'boolean' ? 'true or false' : 'a whole number'})`);
        }
      }
      return unwrap(core.recipeOf(settings)).recipe;
    },
    // The sound as floats, one Float32Array per channel, for an AudioBuffer
    // at `rate` (default: the sound's own 11025): at 11025 the floats of
    // kivora-render's --format 11025,32f,CHANNELS, at another rate the
    // module's own band-limited resampler's, close to kivora-render's
    // libsoxr but not its bits.
    renderFloat(recipe, { rate = kBufferRate, channels = 1 } = {}) {
      return floats(recipe, channelCount(channels), '', sampleRate(rate));
    },
    // The recipe line of `kivora-render --random --seed SEED`, and of
    // `kivora-render RECIPE --mutate --seed SEED`.
    random(seed) {
      return unwrap(core.random(seedText(seed))).recipe;
    },
    mutate,
    // `count` lines, the files of `kivora-render RECIPE --mutate --count
    // COUNT --seed SEED`: a pool of slightly different sounds.
    variations,
    // Plays the sound through Web Audio; returns the AudioBufferSourceNode,
    // or null for a play within 0.12 s of the last one, which is dropped.
    // `seed` gives the noise its own seed.
    play(recipe, options = {}) {
      const seed = options?.seed === undefined ? '' : seedText(options.seed);
      return startBuffer(options, (context) => audioBufferOf(context, floats(recipe, 1, seed)));
    },
    // Variations of a recipe, rendered once and played in turn: a slightly
    // different sound on every play.
    pool(recipe, { count = 8, seed = 1 } = {}) {
      const recipes = variations(recipe, { count, seed });
      if (recipes.length === 0) throw usage('pool: count is 1 or more');
      const sounds = recipes.map((line) => floats(line, 1, ''));
      const buffers = new WeakMap();
      let next = 0;
      return {
        recipes,
        play(options = {}) {
          const source = startBuffer(options, (context) => {
            let list = buffers.get(context);
            if (!list) buffers.set(context, (list = []));
            list[next] ??= audioBufferOf(context, sounds[next]);
            return list[next];
          });
          if (source) next = (next + 1) % sounds.length;
          return source;
        },
      };
    },
  };
}
