// One scripted run of the window on both faces: the page's run (in headless
// Chromium, window_sequence.mjs) and, when given, the desktop's runner end
// with the same recipe and the same SAVE bytes; the page's DOM events end
// where the model driven by hand ends; and SAVE's bytes are what
// kivora-render writes for that recipe.
//
//   node window_sequence_test.mjs --root SRC --dist DIR --render KIVORA_RENDER
//     --sequence SEQUENCE.json [--desktop RUNNER]
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { nativeRender, options, requireTools, runCases, scratchDir, sha256 } from './support.mjs';
import { runSequence } from './window_sequence.mjs';

requireTools({ browser: true });
const { root, dist, render } = options();
const argument = (name) => {
  const k = process.argv.indexOf(name);
  return k >= 0 ? process.argv[k + 1] : undefined;
};
const sequencePath = argument('--sequence');
const desktop = argument('--desktop');
const sequence = JSON.parse(readFileSync(sequencePath, 'utf8'));
const scratch = scratchDir();

const onPage = await runSequence({ root, dist, sequence });

// The sequence straight into the model, in node: no DOM, no events.
async function byHand() {
  const { default: KivoraWasm } = await import(pathToFileURL(join(dist, 'kivora-glue.mjs')));
  const core = await KivoraWasm({ wasmBinary: readFileSync(join(dist, 'kivora.wasm')) });
  const settings = Object.fromEntries(core.menu().settings.map((row, k) => [
    ['Waveform', 'Envelope', 'PitchMode', 'WaveVariation', 'BigChange', 'Bpo', 'Vcf', 'Resonance', 'Pitch', 'VcfLevel'][k],
    row.setting]));
  const moves = { SmallDown: 0, SmallUp: 1, LargeDown: 2, LargeUp: 3, ToMinimum: 4, ToMaximum: 5 };
  const commands = { Copy: 0, Paste: 1, Random: 2, Mutate: 3, Undo: 4, Redo: 5 };
  let clipboard = '';
  const model = new core.Window({ play() {}, message() {}, clipboard: (text) => { clipboard = text; } });
  model.start();
  let next = BigInt(sequence.seedStart);
  model.setSeedSource(() => String(next++));
  for (const step of sequence.steps) {
    switch (step.do) {
      case 'template': model.clickTemplate(step.index); break;
      case 'choose': model.chooseEntry(settings[step.setting], step.index); break;
      case 'switch': model.setSwitch(settings[step.setting], step.on); break;
      case 'slider': model.moveSlider(settings[step.setting], moves[step.move]); break;
      case 'lock': model.setLock(settings[step.setting], step.on); break;
      case 'unlockAll': model.unlockAll(); break;
      case 'paste': clipboard = step.text; model.paste(clipboard); break;
      case 'command':
        if (step.command === 'Paste') model.paste(clipboard);
        else model.run(commands[step.command]);
        break;
      case 'play': break;
      default: throw new Error(`unknown step ${JSON.stringify(step)}`);
    }
  }
  const line = model.copiedLine();
  model.delete();
  return line;
}

const failed = await runCases([
  ['the page ends on a recipe kivora-render reads, and SAVE writes its bytes', () => {
    const recipes = join(scratch, 'final.txt');
    writeFileSync(recipes, `final.wav: ${onPage.recipe}\n`);
    const out = join(scratch, 'rendered');
    const run = nativeRender(render, ['--recipes', recipes, '-o', `${out}/`]);
    assert.equal(run.status, 0, run.stderr);
    const [file] = readdirSync(out);
    assert.equal(sha256(readFileSync(join(out, file))), onPage.save, `SAVE after ${onPage.recipe}`);
  }],
  ['the page\'s clicks, keys and menus end where the model driven by hand ends', async () => {
    assert.equal(onPage.recipe, await byHand());
  }],
  ['the run goes somewhere: it ends away from the start-up settings', () => {
    const start = nativeRender(render, ['--describe']);
    assert.notEqual(onPage.recipe, start.stdout.toString().trim());
  }],
  ...(desktop ? [['the desktop ends on the same recipe and the same SAVE bytes', () => {
    const out = join(scratch, 'desktop.json');
    // Under Xvfb where it is installed, as the desktop's own tests run.
    const xvfb = spawnSync('sh', ['-c', 'command -v xvfb-run'], { stdio: 'ignore' }).status === 0;
    const run = xvfb
      ? spawnSync('xvfb-run', ['-a', '-s', '-screen 0 1024x768x24 -nolisten tcp', desktop, sequencePath, out],
        { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, QT_QPA_PLATFORM: 'xcb' } })
      : spawnSync(desktop, [sequencePath, out],
        { stdio: ['ignore', 'inherit', 'inherit'], env: { ...process.env, QT_QPA_PLATFORM: 'offscreen' } });
    assert.equal(run.status, 0, `${desktop} ended with ${run.status}`);
    const { recipe, save } = JSON.parse(readFileSync(out, 'utf8'));
    assert.deepEqual(onPage, { recipe, save });
  }]] : []),
]);
console.log(`page: ${JSON.stringify(onPage)}`);
process.exit(failed > 0 ? 1 : 0);
