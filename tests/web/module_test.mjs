// kivora.mjs in node against the native kivora-render: the same WAV bytes
// over grids of random recipes and templates, the same messages for bad
// input, and nothing left broken after a failure.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { loadModule, nativeRender, options, requireTools, runCases, scratchDir, sha256, waveTemplate, writeTemplate } from './support.mjs';

requireTools({ browser: false });
const { dist, render } = options();
const kivora = await loadModule(dist);
const scratch = scratchDir();

// Every sound of `kivora-render --random --seed S --count K`, rendered by one
// batch run, against renderWav of the recipe the run describes.
function compareGrid({ seed, count, template }) {
  const folder = join(scratch, `grid-${seed}`);
  const templateArgs = template ? ['--wav-template', template] : [];
  const batch = ['--random', '--seed', String(seed), '--count', String(count), ...templateArgs];
  const described = nativeRender(render, [...batch, '--describe']);
  assert.equal(described.status, 0, described.stderr);
  const written = nativeRender(render, [...batch, '-o', `${folder}/`]);
  assert.equal(written.status, 0, written.stderr);
  const templateBytes = template ? readFileSync(template) : undefined;
  const lines = described.stdout.toString().trim().split('\n');
  assert.equal(lines.length, count);
  const differing = [];
  for (const line of lines) {
    const split = line.indexOf(': ');
    const [file, recipe] = [line.slice(0, split), line.slice(split + 2)];
    const expected = sha256(readFileSync(join(folder, file)));
    if (sha256(kivora.renderWav(recipe, templateBytes)) !== expected) differing.push(recipe);
  }
  assert.deepEqual(differing.slice(0, 5), [], `${differing.length} of ${count} recipes differ`);
}

const templates = {
  stereo16: writeTemplate(scratch, 'stereo16.wav', waveTemplate({ rate: 44100, bits: 16, channels: 2 })),
  slow: writeTemplate(scratch, 'slow.wav', waveTemplate({ rate: 2000, bits: 8, channels: 1 })),
  short: writeTemplate(scratch, 'short.wav', waveTemplate({ rate: 22050, bits: 8, channels: 1, dataLength: 10000 })),
};

// Refusals whose kivora-render words already name the option and what it
// allows: the module says the same.
const badRecipes = [
  ['--pitch', '300'],
  ['--pitch'],
  ['--waveform', 'Nope'],
  ['--vcf-level', '0'],
  ['--seed', '-1'],
  ['--template', 'nothing'],
];

// Every other refusal, written for a script: [call, the word it names,
// its cause, what it says to do]. None points at the command line.
const moduleRefusals = (kivora) => [
  [() => kivora.renderWav('--bogus'), "'--bogus'", 'usage', /templates\(\) lists the names/],
  [() => kivora.renderWav('--p 100'), "'--p'", 'usage', /could be --pitch-mode, --pitch; write the option's whole name/],
  [() => kivora.renderWav('stray'), "'stray'", 'usage', /is not an option; a recipe is options and their values/],
  [() => kivora.renderWav('my coin.wav: --pitch 99'), "'my'", 'usage', /"name: " before them is dropped/],
  [() => kivora.renderWav('--vcf=1'), '--vcf', 'usage', /give --vcf alone to switch it on/],
  [() => kivora.renderWav("--waveform 'Saw"), "'", 'usage', /single quote .*close it before the line ends/],
  [() => kivora.renderWav('--waveform "Saw'), '"', 'usage', /double quote .*close it before the line ends/],
  [() => kivora.renderWav('--waveform Saw\\'), '\\', 'usage', /lone backslash .*double it/],
  [() => kivora.renderWav('-o coin.wav'), '-o', 'usage', /renderWav returns the file's bytes/],
  [() => kivora.renderWav('--output=coin.wav'), '-o', 'usage', /renderWav returns the file's bytes/],
  [() => kivora.renderWav('-o'), '-o', 'usage', /renderWav returns the file's bytes/],
  [() => kivora.renderWav('--random'), '--random', 'usage', /random\(seed\) gives/],
  [() => kivora.renderWav('--mutate --count 3'), '--mutate', 'usage', /mutate\(recipe, seed\).*variations\(recipe/],
  [() => kivora.renderWav('--wav-template a.wav'), '--wav-template', 'usage', /second argument of renderWav/],
  [() => kivora.renderWav('--describe'), '--describe', 'usage', /describe\(recipe\)/],
  [() => kivora.renderWav('--list'), '--list', 'usage', /templates\(\) gives/],
  [() => kivora.renderWav('--help'), '--help', 'usage', /leave it out of the recipe/],
  [() => kivora.renderWav('--raw=1'), '--raw', 'usage', /leave it out of the recipe/],
  [() => kivora.renderWav('--format 44100,16,1'), '--format', 'usage', /renderFloat\(recipe, \{ rate, channels \}\)/],
  [() => kivora.renderWav('--format 44100'), '--format', 'usage', /renderFloat\(recipe/],
  [() => kivora.renderWav('--format 44100,32f,1 --container opus'), '--container', 'usage', /WAV files only/],
  [() => kivora.renderWav('--container flac'), '--container', 'usage', /WAV files only; leave it out or give wav/],
  [() => kivora.renderWav('--container xyz'), '--container', 'usage', /WAV files only/],
  [() => kivora.renderWav('--norm'), '--norm', 'usage', /leave it out of the recipe/],
  [() => kivora.renderWav('--gain=-3'), '--gain', 'usage', /leave it out of the recipe/],
  ...['--remove-dc', '--length 0.5', '--fade 10', '--trim', '--trim=-50', '--loudness -16', '--true-peak -2'].map((line) =>
    [() => kivora.describe(line), line.split(/[ =]/)[0], 'usage', /does not edit \(kivora-render does, with --format\); leave it out/]),
  [() => kivora.recipeOf({ waveform: 0 }), 'envelope', 'usage', /is missing; give it as settings\(\) does/],
  [() => kivora.recipeOf({ ...kivora.settings(''), pitch: 300 }), 'pitch', 'usage', /give recipeOf a value settings\(\) gives/],
  [() => kivora.recipeOf(null), 'recipeOf', 'usage', /settings\(\) returns/],
  [() => kivora.renderWav(42), 'recipe', 'usage', /a string of options/],
  [() => kivora.renderWav('', [1, 2]), 'template', 'usage', /undefined for the bundled one/],
  [() => kivora.random(-1), 'seed', 'usage', /a whole number 0\.\.18446744073709551615/],
  [() => kivora.variations('', { count: -1 }), 'count', 'usage', /a whole number 0 or more/],
  [() => kivora.pool('', { count: 0 }), 'count', 'usage', /1 or more/],
  [() => kivora.renderFloat('', { rate: 7999 }), 'rate', 'usage', /8000\.\.192000.*the AudioContext's sampleRate/],
  [() => kivora.renderFloat('', { rate: 44100.5 }), 'rate', 'usage', /8000\.\.192000/],
  [() => kivora.renderFloat('', { channels: 9 }), 'channels', 'usage', /1\.\.8/],
  [() => kivora.play('', {}), 'context', 'usage', /the AudioContext to play in/],
  [() => kivora.play('', { context: fakeContext(), volume: -1 }), 'volume', 'usage', /0 or more/],
];

const header = waveTemplate({ rate: 11025, bits: 8, channels: 1 });
const floatFormat = Buffer.from(header);
floatFormat.writeUInt16LE(3, 20);
const lowerRiff = Buffer.from(header);
lowerRiff.write('riff', 0, 'latin1');
const badTemplates = [
  ['cut inside the header', Buffer.from([0x52, 0x49, 0x46]), 'template'],
  ['not RIFF', lowerRiff, 'template'],
  ['floating point', floatFormat, 'format'],
  ['one sample', waveTemplate({ rate: 11025, bits: 8, channels: 1, dataLength: 1 }), 'template'],
  ['no data chunk', header.subarray(0, 36), 'template'],
];

const good = '--template 電話 --pitch 140';
const goodHash = () => sha256(nativeRender(render, [...good.split(' '), '-o', '-']).stdout);

// The float samples of a WAV file kivora-render wrote with --format RATE,32f,C.
function floatData(wav) {
  for (let at = 12; at + 8 <= wav.length;) {
    const size = wav.readUInt32LE(at + 4);
    if (wav.toString('latin1', at, at + 4) === 'data') {
      return new Float32Array(wav.buffer.slice(wav.byteOffset + at + 8, wav.byteOffset + at + 8 + size));
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk');
}

// Just enough of an AudioContext for play's rules; it records what was built.
function fakeContext() {
  const node = (kind) => ({ kind, targets: [], connect(target) { this.targets.push(target); } });
  const context = {
    state: 'running',
    destination: node('destination'),
    started: [],
    createWaveShaper: () => node('clamp'),
    createGain: () => ({ ...node('gain'), gain: { value: 1 } }),
    createBuffer: (channels, length, sampleRate) => {
      const data = Array.from({ length: channels }, () => new Float32Array(length));
      return { numberOfChannels: channels, length, sampleRate, data, copyToChannel(values, k) { data[k].set(values); } };
    },
    createBufferSource() {
      return { ...node('source'), start() { context.started.push(this); } };
    },
  };
  return context;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const failed = await runCases([
  ['random and variations are the lines of kivora-render --random and --mutate batches', () => {
    for (const [args, count] of [[['--random', '--seed', '18446744073709551000'], 1200], [['--random', '--seed', '0'], 300]]) {
      const lines = nativeRender(render, [...args, '--count', String(count), '--describe']).stdout.toString().trim().split('\n');
      const first = BigInt(args[2]);
      lines.forEach((line, k) => {
        assert.equal(kivora.random(((first + BigInt(k)) & ((1n << 64n) - 1n)).toString()), line.slice(line.indexOf(': ') + 2));
      });
    }
    for (const base of ['--template 電話', "--waveform 'TRIANGLE WAVE' --bpo --pitch 90 --seed 4", '']) {
      const args = [...(base ? ['sh', '-c', `"$0" ${base} --mutate --seed 18446744073709551613 --count 6 --describe`, render] : [])];
      const native = base ? nativeRender(args[0], args.slice(1)) : nativeRender(render, ['--mutate', '--seed', '18446744073709551613', '--count', '6', '--describe']);
      assert.equal(native.status, 0, native.stderr);
      const lines = native.stdout.toString().trim().split('\n').map((line) => line.slice(line.indexOf(': ') + 2));
      assert.deepEqual(kivora.variations(base, { count: 6, seed: 18446744073709551613n }), lines);
      assert.equal(kivora.mutate(base, '18446744073709551613'), lines[0]);
    }
  }],
  ['seeds out of range or not whole are refused as usage', () => {
    for (const seed of [-1, 1.5, '1e3', 2n ** 64n, Number.MAX_SAFE_INTEGER + 1, undefined]) {
      assert.throws(() => kivora.random(seed), (error) => error.cause === 'usage' && /^seed: a whole number/.test(error.message));
    }
  }],
  ['names in any case and width form find what kivora-render finds', () => {
    for (const [option, value] of [['--template', 'ﾌﾞﾚｽ ﾉｲｽﾞ'], ['--template', 'ブレス　ノイズ'], ['--template', 'ＳＦ'],
      ['--waveform', 'ＴＲＩＡＮＧＬＥ　ＷＡＶＥ'], ['--waveform', 'チュイーン（？）'], ['--envelope', 'ﾌｪｰﾄﾞｱｳﾄ'],
      ['--envelope', 'フェード　イン／アウト'], ['--pitch-mode', '周波数ＳＱＵＡＲＥ変動'], ['--waveform', 'ｓａｗ－ｗａｖｅ']]) {
      const native = nativeRender(render, [option, value, '--describe']);
      assert.equal(native.status, 0, native.stderr);
      assert.equal(kivora.describe(`${option} '${value}'`), native.stdout.toString().trim(), `${option} ${value}`);
    }
    for (const [option, value] of [['--waveform', 'ＮＯＰＥ'], ['--template', 'ﾌｧﾝ']]) {
      assert.notEqual(nativeRender(render, [option, value, '--describe']).status, 0);
      assert.throws(() => kivora.describe(`${option} '${value}'`), (error) => error.cause === 'usage', `${option} ${value}`);
    }
  }],
  ['renderFloat gives kivora-render\'s --format 11025,32f floats, a Float32Array per channel', () => {
    for (const [recipe, channels] of [['--template 鉄', 2], ['--waveform Noise --seed 8', 1], ['--template 木琴 --wave-variation', 2]]) {
      const native = nativeRender('sh', ['-c', `"$0" ${recipe} --format 11025,32f,${channels} -o -`, render]);
      assert.equal(native.status, 0, native.stderr);
      const expected = floatData(native.stdout);
      const { rate, channels: split } = kivora.renderFloat(recipe, { channels });
      assert.equal(rate, 11025);
      assert.equal(split.length, channels);
      for (let c = 0; c < channels; ++c) {
        assert.ok(split[c] instanceof Float32Array);
        assert.deepEqual(split[c], expected.filter((_, k) => k % channels === c), `${recipe} channel ${c}`);
      }
    }
  }],
  ['renderFloat at another rate: the resampled sound, close to kivora-render\'s libsoxr floats', () => {
    // Both are band-limited to the same pass band; they part only in the
    // band from 0.456 to 0.5 of 11025 Hz and at the ends, below -38 dB of
    // the sound (straight-line interpolation misses the noise and 鉄 by -9
    // to -15 dB).
    for (const [recipe, rate, channels] of [['--template 鉄', 48000, 2], ['--waveform Noise --seed 8', 44100, 1],
      ['--template 木琴 --wave-variation', 8000, 1], ['--template 電話 --pitch 140', 192000, 1], ['', 22050, 3],
      ['--waveform Noise --seed 2', 11026, 1], ['--template 鉄 --seed 4', 96000, 1]]) {
      const native = nativeRender('sh', ['-c', `"$0" ${recipe} --format ${rate},32f,1 --quiet -o -`, render]);
      assert.equal(native.status, 0, native.stderr);
      const expected = floatData(native.stdout);
      const sound = kivora.renderFloat(recipe, { rate, channels });
      assert.equal(sound.rate, rate);
      assert.equal(sound.channels.length, channels);
      let error = 0;
      let power = 0;
      for (const [k, value] of expected.entries()) {
        error += (sound.channels[0][k] - value) ** 2;
        power += value ** 2;
      }
      const decibels = 10 * Math.log10(error / power);
      assert.ok(decibels < -38, `${recipe} at ${rate}: ${decibels.toFixed(1)} dB from kivora-render's`);
      for (const data of sound.channels) {
        assert.ok(data instanceof Float32Array);
        assert.equal(data.length, expected.length, `${recipe} at ${rate}: kivora-render's frame count`);
        assert.deepEqual(data, sound.channels[0], 'every channel the same');
      }
    }
    assert.deepEqual(kivora.renderFloat('--template 鉄', { rate: 11025 }), kivora.renderFloat('--template 鉄'));
  }],
  ['every other refusal names its word and what a script does about it, with its cause', () => {
    for (const [call, word, cause, advice] of moduleRefusals(kivora)) {
      assert.throws(call, (error) => {
        assert.ok(error instanceof Error);
        assert.equal(error.cause, cause, error.message);
        assert.ok(error.message.includes(word), `${JSON.stringify(error.message)} names ${word}`);
        assert.match(error.message, advice);
        assert.doesNotMatch(error.message, /see --help|goes after -o|give --format too|\bstandard output\b/);
        return true;
      });
    }
    // A refusal leaves nothing broken for the next call.
    assert.equal(sha256(kivora.renderWav(good)), goodHash());
  }],
  ['load refuses a wasm it cannot take as a TypeError with the same cause', async () => {
    const { load } = await import(pathToFileURL(join(dist, 'kivora.mjs')));
    for (const wasm of [42, {}, true]) {
      await assert.rejects(load({ wasm }), (error) => {
        assert.ok(error instanceof TypeError);
        assert.equal(error.cause, 'usage');
        assert.match(error.message, /^load\(\{ wasm \}\): give the URL of kivora\.wasm/);
        return true;
      });
    }
  }],
  ['--gain and --norm are refused for what the module does, not with the program\'s "give --format too"', () => {
    for (const [recipe, word] of [['--gain -6', '--gain'], ['--norm', '--norm'], ['--template 鉄 --norm=-1', '--norm']]) {
      assert.throws(() => kivora.renderWav(recipe), (error) => {
        assert.equal(error.cause, 'usage');
        assert.equal(error.message, `${word}: the browser edition writes the template's own format, which ${word} does not change; leave it out of the recipe`);
        assert.doesNotMatch(error.message, /give --format/);
        return true;
      });
    }
  }],
  ['a batch line is taken with its file name dropped', () => {
    assert.deepEqual(kivora.renderWav('random-7-1.wav: --template 鉄 --seed 3'), kivora.renderWav('--template 鉄 --seed 3'));
    assert.throws(() => kivora.renderWav('--pitch: 100'), { cause: 'usage' });
  }],
  ['play: repeats within 0.12 s dropped, the rest overlap through one clamp', async () => {
    const context = fakeContext();
    const first = kivora.play('--template 鉄', { context });
    assert.equal(kivora.play('--template 鉄', { context }), null);
    await sleep(150);
    const second = kivora.play('--waveform Noise', { context, volume: 0.25, seed: 5 });
    assert.deepEqual(context.started, [first, second]);
    const [clamp] = first.targets;
    assert.equal(clamp.kind, 'clamp');
    assert.deepEqual(Array.from(clamp.curve), [-1, 1]);
    assert.deepEqual(clamp.targets, [context.destination]);
    assert.equal(second.targets[0].kind, 'gain');
    assert.equal(second.targets[0].gain.value, 0.25);
    assert.equal(second.targets[0].targets[0], clamp, 'one clamp for the sum');
    assert.deepEqual(first.buffer.data[0], kivora.renderFloat('--template 鉄').channels[0]);
    assert.deepEqual(second.buffer.data[0], kivora.renderFloat('--waveform Noise --seed 5').channels[0]);
    assert.equal(first.buffer.sampleRate, 11025);
    assert.throws(() => kivora.play('', {}), { cause: 'usage', message: /context/ });
  }],
  ['a pool plays its variations in turn, each rendered once', async () => {
    const context = fakeContext();
    const pool = kivora.pool('--template 電話', { count: 3, seed: 10 });
    assert.deepEqual(pool.recipes, kivora.variations('--template 電話', { count: 3, seed: 10 }));
    const played = [];
    for (let k = 0; k < 4; ++k) {
      played.push(pool.play({ context }));
      assert.equal(pool.play({ context }), null, 'a quick repeat is dropped');
      await sleep(150);
    }
    played.forEach((source, k) => {
      assert.deepEqual(source.buffer.data[0], kivora.renderFloat(pool.recipes[k % 3]).channels[0]);
    });
    assert.equal(played[3].buffer, played[0].buffer, 'the cached buffer');
  }],
  ['10000 random recipes, default template', () => compareGrid({ seed: 9001, count: 10000 })],
  ['random recipes, 16-bit stereo 44100 Hz', () => compareGrid({ seed: 77, count: 600, template: templates.stereo16 })],
  ['random recipes, 2000 Hz', () => compareGrid({ seed: 123, count: 600, template: templates.slow })],
  ['random recipes, data shorter than the buffer', () => compareGrid({ seed: 5, count: 300, template: templates.short })],
  ['Noise without a seed starts where a fresh kivora-render does', () => {
    const recipe = ['--waveform', 'Noise', '--pitch-mode', 'ノイズ'];
    const expected = sha256(nativeRender(render, [...recipe, '-o', '-']).stdout);
    assert.equal(sha256(kivora.renderWav(recipe.join(' '))), expected);
    assert.equal(sha256(kivora.renderWav(recipe.join(' '))), expected, 'a second call starts afresh too');
  }],
  ['renderSamples: the sound buffer of renderWav, Noise drawn on without a seed', () => {
    const seeded = kivora.renderSamples('--waveform Noise --seed 5');
    assert.deepEqual([seeded.rate, seeded.bits, seeded.channels], [11025, 8, 1]);
    assert.deepEqual(seeded.bytes, kivora.renderWav('--waveform Noise --seed 5').subarray(44, 44 + 11025));
    const first = kivora.renderSamples('--waveform Noise');
    const second = kivora.renderSamples('--waveform Noise');
    assert.notDeepEqual(first.bytes, second.bytes);
    const stereo = kivora.renderSamples('', readFileSync(templates.stereo16));
    assert.deepEqual([stereo.rate, stereo.bits, stereo.channels, stereo.bytes.length], [44100, 16, 2, 44100]);
  }],
  ['bad recipes throw kivora-render\'s message', () => {
    const expected = goodHash();
    for (const words of badRecipes) {
      const native = nativeRender(render, ['-o', '-', ...words]);
      assert.equal(native.status, 2, words.join(' '));
      assert.throws(() => kivora.renderWav(words.join(' ')), (error) => {
        assert.equal(`kivora-render: ${error.message}\n`, native.stderr);
        assert.equal(error.cause, 'usage');
        return true;
      });
      assert.equal(sha256(kivora.renderWav(good)), expected, `after ${words.join(' ')}`);
    }
  }],
  ['a refusal keeps every character of the value it quotes, and cuts a long one as kivora-render does', () => {
    const values = [['a\u0000b', 'a\u0000b'], ['x\uD800y', 'x\uFFFDy'], ['\uDC00', '\uFFFD'],
      ['\uD83D\uDE00\uD83D', '\uD83D\uDE00\uFFFD'], ['名\u0001前', '名\u0001前']];
    for (const [value, shown] of values) {
      assert.throws(() => kivora.describe(`--waveform '${value}'`), (error) => {
        assert.ok(error.message.startsWith(`--waveform: '${shown}' is not a waveform`), JSON.stringify(error.message));
        return true;
      });
    }
    const long = '名'.repeat(500);
    const native = nativeRender(render, ['--waveform', long, '-o', '-']);
    assert.equal(native.status, 2);
    assert.ok(native.stderr.includes(`'${'名'.repeat(79)}…'`), native.stderr);
    assert.throws(() => kivora.describe(`--waveform ${long}`), (error) => {
      assert.equal(`kivora-render: ${error.message}\n`, native.stderr);
      return true;
    });
  }],
  ['every option a recipe may hold, in every spelling, gives kivora-render\'s bytes', () => {
    const lines = [
      ['--container', 'wav', '--template', '電話'], ['--container=WAV', '--pitch', '99'], ['--cont', 'wav'],
      ['--waveform=Noise', '--seed=5'], ['--waveform', '4', '--seed', '18446744073709551615'],
      ['--temp', '木琴', '--vcf-l=80', '--vcf'], ['--envelope', 'fade-in-out', '--pitch-mode', 'square-trill'],
      ['--wave-variation', '--big-change', '--bpo', '--resonance', '--pitch=210', '--vcf-level', '500'],
      ['--template', 'Command24', '--pitch', '70', '--vcf-level', '1'],
    ];
    for (const words of lines) {
      const native = nativeRender(render, [...words, '-o', '-']);
      assert.equal(native.status, 0, `${words.join(' ')}: ${native.stderr}`);
      const quoted = words.map((w) => `'${w}'`).join(' ');
      assert.equal(sha256(kivora.renderWav(quoted)), sha256(native.stdout), words.join(' '));
      assert.equal(kivora.describe(quoted), nativeRender(render, [...words, '--describe']).stdout.toString().trimEnd());
    }
    // What needs the native encoders is refused by name.
    assert.throws(() => kivora.renderWav('--container flac'), { message: /--container/ });
    assert.throws(() => kivora.renderWav('--format 44100,16,1'), { message: /--format/ });
  }],
  ['a template in any typed-array view, at any offset, is the same template', () => {
    const bytes = readFileSync(templates.stereo16);
    const expected = sha256(kivora.renderWav(good, bytes));
    const padded = new Uint8Array(bytes.length + 24);
    padded.set(bytes, 8);
    const buffer = padded.buffer.slice(8, 8 + bytes.length);
    const views = {
      Uint8Array: new Uint8Array(bytes),
      ArrayBuffer: buffer,
      'Uint8Array at an offset': padded.subarray(8, 8 + bytes.length),
      'DataView at an offset': new DataView(padded.buffer, 8, bytes.length),
      'Uint16Array at an offset': new Uint16Array(padded.buffer, 8, bytes.length / 2),
      'Int32Array of its own buffer': new Int32Array(buffer),
      'Float64Array of its own buffer': new Float64Array(buffer),
      Buffer: Buffer.from(bytes),
    };
    for (const [name, view] of Object.entries(views)) {
      assert.equal(sha256(kivora.renderWav(good, view)), expected, name);
      assert.deepEqual(kivora.checkTemplate(view), kivora.checkTemplate(bytes), name);
    }
    assert.throws(() => kivora.renderWav(good, [1, 2, 3]), TypeError);
  }],
  ['refused templates throw kivora-render\'s message and their cause', () => {
    const expected = goodHash();
    for (const [name, bytes, cause] of badTemplates) {
      // Named wav.wav, as the module names every template it reads.
      const folder = join(scratch, name.replaceAll(' ', '-'));
      mkdirSync(folder);
      writeTemplate(folder, 'wav.wav', bytes);
      const native = nativeRender(render, ['--wav-template', 'wav.wav', '-o', '-'], folder);
      assert.equal(native.status, 1, name);
      assert.throws(() => kivora.renderWav('', bytes), (error) => {
        assert.equal(`kivora-render: ${error.message}\n`, native.stderr, name);
        assert.equal(error.cause, cause, name);
        return true;
      });
      assert.throws(() => kivora.checkTemplate(bytes), { message: native.stderr.slice('kivora-render: '.length, -1) });
      assert.equal(sha256(kivora.renderWav(good)), expected, `after ${name}`);
    }
  }],
  ['settings and recipeOf go between a recipe and the controls', () => {
    const recipe = kivora.describe("--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --bpo --pitch 203 --vcf-level 1");
    const { seed, ...settings } = kivora.settings(recipe);
    assert.equal(seed, undefined);
    assert.equal(kivora.recipeOf(settings), recipe);
    for (const [field, value] of [['waveform', -1], ['envelope', 5], ['pitchMode', 3], ['pitch', 69], ['vcfLevel', 501]]) {
      assert.throws(() => kivora.recipeOf({ ...settings, [field]: value }), { cause: 'usage', message: new RegExp(`^${field} ${value} is out of range`) });
    }
    assert.throws(() => kivora.recipeOf({ waveform: 0 }), { cause: 'usage', message: /^recipeOf: envelope is missing; give it as settings\(\) does/ });
    assert.throws(() => kivora.recipeOf({ ...settings, bpo: 1 }), { cause: 'usage', message: /^recipeOf: bpo is 1; .*true or false/ });
  }],
  ['describe gives kivora-render --describe\'s line', () => {
    // Written as a shell line: the shell splits it for kivora-render.
    for (const recipe of [good, "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --vcf --vcf-level=300 --seed 9", '--waveform "TRIANGLE WAVE" --bpo']) {
      const native = nativeRender('sh', ['-c', `"$0" ${recipe} --describe`, render]);
      assert.equal(native.status, 0, native.stderr);
      assert.equal(kivora.describe(recipe), native.stdout.toString().trim());
    }
  }],
]);
process.exit(failed ? 1 : 0);
