// Kivora's sound road in WebAssembly: the same render, template reader and
// WAV writer as the desktop and kivora-render.
//
//   const kivora = await (await import('./kivora.mjs')).load();
//   const wav = kivora.renderWav('--template 電話 --pitch 140');   // Uint8Array
//
// Bad input throws an Error whose message is kivora-render's and whose
// `cause` says what failed: 'usage', 'template', 'format' or 'render'.
import KivoraWasm from './kivora-glue.mjs';

const wasmUrl = new URL('kivora.wasm', import.meta.url);

async function wasmBytes() {
  // Node has a fetch that cannot read files; read the file instead.
  if (typeof process === 'object' && process.versions?.node && wasmUrl.protocol === 'file:') {
    const { readFile } = await import('node:fs/promises');
    return readFile(wasmUrl);
  }
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`cannot load ${wasmUrl}: ${response.status} ${response.statusText}`);
  return new Uint8Array(await response.arrayBuffer());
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
  throw new TypeError('template: the bytes of a wav file (Uint8Array or ArrayBuffer)');
}

function recipeText(recipe) {
  if (recipe === undefined || recipe === null) return '';
  if (typeof recipe !== 'string') throw new TypeError('recipe: an option line such as "--template 電話 --pitch 140"');
  // UTF-8 has no lone surrogate: it goes in, and comes back in a message,
  // as U+FFFD, never merged with the next character.
  return recipe.replace(/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g, '\uFFFD');
}

export async function load() {
  const core = await KivoraWasm({ wasmBinary: await wasmBytes() });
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
      return unwrap(core.recipeOf(settings)).recipe;
    },
  };
}
