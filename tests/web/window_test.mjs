// The window model compiled into the module, in node: the draws with locks
// are kivora-render's --random with the locked settings given, links read
// and write as on the desktop, and the recipe menu's commands work.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { nativeRender, options, requireTools, runCases } from './support.mjs';

requireTools({ browser: false });
const { dist, render } = options();
const { default: KivoraWasm } = await import(pathToFileURL(join(dist, 'kivora-glue.mjs')));
const core = await KivoraWasm({ wasmBinary: readFileSync(join(dist, 'kivora.wasm')) });

const Setting = { waveform: 0, envelope: 1, pitchMode: 2, vcf: 6, pitch: 8, vcfLevel: 9 };
const Command = { copy: 0, paste: 1, random: 2, mutate: 3, undo: 4, redo: 5 };

function openWindow() {
  const seen = { plays: [], messages: [], clipboard: '' };
  const window = new core.Window({
    play: (settings) => seen.plays.push(settings),
    message: (text) => seen.messages.push(text),
    clipboard: (text) => { seen.clipboard = text; },
  });
  window.start();
  return { window, seen };
}

function describe(args) {
  const run = nativeRender(render, [...args, '--describe', '-o', '/dev/null']);
  assert.equal(run.status, 0, run.stderr);
  return (run.stdout.toString() + run.stderr).trim();
}

const failed = await runCases([
  ['a locked random draw is kivora-render --random with the locked settings given', () => {
    for (const seed of ['1', '77', '18446744073709551615']) {
      const { window } = openWindow();
      window.paste('--waveform saw --pitch 133 --vcf');
      window.setLock(Setting.waveform, true);
      window.setLock(Setting.pitch, true);
      window.setLock(Setting.vcf, true);
      window.setSeedSource(() => seed);
      window.run(Command.random);
      assert.equal(`${window.copiedLine()} --seed ${seed}`,
        describe(['--random', '--seed', seed, '--waveform', 'saw', '--pitch', '133', '--vcf']));
      window.delete();
    }
  }],
  ['the menu copies, draws, undoes and redoes as the desktop does', () => {
    const { window, seen } = openWindow();
    assert.equal(window.enabled(Command.undo), false);
    window.clickTemplate(1);  // 木琴
    window.moveSlider(Setting.pitch, 1);
    assert.equal(window.pitchLabel(), '77Hz');
    window.setSeedSource(() => '40');
    window.run(Command.random);
    const drawn = window.copiedLine();
    window.run(Command.undo);
    assert.equal(window.copiedLine(), describe(['--template', '木琴', '--pitch', '77']));
    window.run(Command.redo);
    assert.equal(window.copiedLine(), drawn);
    window.run(Command.copy);
    assert.equal(seen.clipboard, drawn);
    window.paste('--waveform sawz');
    assert.equal(window.copiedLine(), drawn);
    assert.match(seen.messages.at(-1), /「sawz」/);
    window.delete();
  }],
  ['links keep what the user sent and say which word is wrong', () => {
    const good = core.readLink('#random-7-4.wav:+--waveform+SAW+--pitch+140+--format+48000,16,2');
    assert.equal(good.ok, true);
    assert.equal(good.settings.waveform, 1);
    assert.equal(good.settings.pitch, 140);
    assert.notEqual(good.note, '');
    const bad = core.readLink('#--waveform+saw+--pich+140');
    assert.equal(bad.ok, false);
    assert.match(bad.refusal, /「--pich」/);
    assert.equal(core.writeLink(good.settings), '--waveform+saw+--pitch+140');
  }],
]);
process.exit(failed > 0 ? 1 : 0);
