// kivora.mjs in node against the native kivora-render: the same WAV bytes
// over grids of random recipes and templates, the same messages for bad
// input, and nothing left broken after a failure.
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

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

const badRecipes = [
  ['--bogus'],
  ['--pitch', '300'],
  ['--pitch'],
  ['--waveform', 'Nope'],
  ['--vcf-level', '0'],
  ['--seed', '-1'],
  ['--template', 'nothing'],
  ['--vcf=1'],
  ['stray'],
  ['--gain', '-6'],
  ['--norm'],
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

const failed = await runCases([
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
      assert.throws(() => kivora.recipeOf({ ...settings, [field]: value }), { message: new RegExp(`^${field} ${value} is out of range`) });
    }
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
