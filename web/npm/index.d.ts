// Kivora's browser and node module: one-second retro sound effects from
// recipe lines, byte for byte as kivora-render makes them.

/** Why a call failed: the recipe line, the wave template, its format, or the render. */
export type KivoraCause = 'usage' | 'template' | 'format' | 'render';

/**
 * The Error every refusal throws (a TypeError for an argument of the wrong type); `cause` says what
 * failed. Its message names the recipe's word, the template or the argument, and what to do about it
 * in a script: "unknown option '--bogus' in the recipe; a recipe holds --template, ...", "-o is an
 * option of kivora-render's run, not of a recipe: renderWav returns the file's bytes; ...", "--norm:
 * the browser edition writes the template's own format, which --norm does not change; leave it out
 * of the recipe". A value out of range keeps kivora-render's words ("--pitch: '300' is out of range,
 * allowed 70..210"), and so does a refused template, named 'wav.wav' as the page names the one it
 * is given ("template 'wav.wav' ends at byte 3, inside its 20-byte RIFF header").
 */
export interface KivoraError extends Error {
  cause: KivoraCause;
}

/** A recipe line, such as "--template 電話 --pitch 140" (a "name.wav: ..." batch line is taken, the name dropped). */
export type Recipe = string;

/** A whole number 0..18446744073709551615: a number, a bigint or its digits. */
export type Seed = number | bigint | string;

/** The bytes of a wave file whose header gives the sound's format. */
export type Template = Uint8Array | ArrayBuffer | ArrayBufferView;

/** Where kivora.wasm comes from: its URL, a Response (or a promise of one), or its bytes. */
export type WasmSource =
  | string
  | URL
  | Response
  | PromiseLike<Response | string | URL | ArrayBuffer | Uint8Array>
  | ArrayBuffer
  | Uint8Array;

export interface LoadOptions {
  /** Default: kivora.wasm beside the module. */
  wasm?: WasmSource;
}

export interface TemplateFormat {
  rate: number;
  bits: number;
  channels: number;
  /** The sound's length in samples: min(rate, the template's data length). */
  samples: number;
}

/** The sound buffer Play plays, in the template's format. */
export interface SoundSamples {
  rate: number;
  bits: number;
  channels: number;
  bytes: Uint8Array;
}

export interface FloatOptions {
  /**
   * Samples per second, 8000..192000, default 11025 (the sound's own): give the AudioContext's
   * sampleRate. At 11025 the floats are kivora-render's `--format 11025,32f,CHANNELS`; at another
   * rate they come from the module's own band-limited resampler (flat to 0.456 of the lower rate,
   * -100 dB past its half), close to kivora-render's libsoxr floats but not their bits.
   */
  rate?: number;
  /** 1..8, default 1: each frame copied to every channel. */
  channels?: number;
}

/** One Float32Array per channel, for an AudioBuffer at `rate`. */
export interface FloatSound {
  rate: number;
  channels: Float32Array[];
}

export interface VariationOptions {
  /** Default 8. */
  count?: number;
  /** Default 1; the k-th line is the mutation by seed + k (wrapping past 2^64 - 1). */
  seed?: Seed;
}

export interface PlayOptions {
  context: BaseAudioContext;
  /** Default: the context's destination. */
  destination?: AudioNode;
  /** A gain, default 1. */
  volume?: number;
}

export interface PlayRecipeOptions extends PlayOptions {
  /** The noise's own seed, as the recipe's --seed. */
  seed?: Seed;
}

export interface Pool {
  /** The variations' recipe lines. */
  readonly recipes: string[];
  /** Plays the next variation; null when dropped (within 0.12 s of the last play). */
  play(options: PlayOptions): AudioBufferSourceNode | null;
}

export interface Settings {
  waveform: number;
  envelope: number;
  pitchMode: number;
  waveVariation: boolean;
  bigChange: boolean;
  bpo: boolean;
  vcf: boolean;
  resonance: boolean;
  pitch: number;
  vcfLevel: number;
  /** Present when the recipe gives --seed. */
  seed?: string;
}

export interface SoundTemplateEntry {
  button: string;
  caption: string;
  tooltip: string;
  waveform: number;
  envelope: number;
  pitchMode: number;
  waveVariation: boolean;
  bigChange: boolean;
  recipe: string;
}

export interface Catalog {
  waveforms: string[];
  envelopes: string[];
  pitchModes: string[];
  switches: string[];
  templates: SoundTemplateEntry[];
}

export interface Kivora {
  /** The WAV file `kivora-render RECIPE -o -` writes (with --wav-template when a template is given). */
  renderWav(recipe?: Recipe, template?: Template | null): Uint8Array;
  /** The WAV the page's SAVE writes: unseeded "Noise" draws from the page's generator. */
  savedWav(recipe?: Recipe, template?: Template | null): Uint8Array;
  /** The sound buffer Play plays. */
  renderSamples(recipe?: Recipe, template?: Template | null): SoundSamples;
  /** The sound as floats at `rate`, one Float32Array per channel, for `context.createBuffer`. */
  renderFloat(recipe?: Recipe, options?: FloatOptions): FloatSound;
  /** The template's format; throws its refusal. */
  checkTemplate(template: Template): TemplateFormat;
  /** The recipe line of `kivora-render --random --seed SEED`. */
  random(seed: Seed): string;
  /** The recipe line of `kivora-render RECIPE --mutate --seed SEED`. */
  mutate(recipe: Recipe, seed: Seed): string;
  /** The lines of `kivora-render RECIPE --mutate --count COUNT --seed SEED`. */
  variations(recipe: Recipe, options?: VariationOptions): string[];
  /**
   * Plays through Web Audio with the window's rules: plays overlap, each to its end; a play within
   * 0.12 s of the last accepted one is dropped (null); the sum is clamped to [-1, 1].
   */
  play(recipe: Recipe, options: PlayRecipeOptions): AudioBufferSourceNode | null;
  /** Variations rendered once, played in turn. */
  pool(recipe: Recipe, options?: VariationOptions): Pool;
  /** The line `kivora-render RECIPE --describe` prints. */
  describe(recipe?: Recipe): string;
  settings(recipe?: Recipe): Settings;
  recipeOf(settings: Omit<Settings, 'seed'>): string;
  /** The three lists, the five switches and the nineteen templates. */
  templates(): Catalog;
}

export function load(options?: LoadOptions): Promise<Kivora>;
