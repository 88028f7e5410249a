// The browser edition's render against the native build, in one run: the
// native RenderSamples (kivora-bench) and kivora.mjs's renderWav in node and
// in headless Chromium, warm (the same sound again) and cold (a new length
// every call, so every table is built afresh). renderWav is the whole call a
// game makes: the recipe read, the template read, the render and the WAV
// bytes; the native figure is the render alone.
//
//   node bench/web_bench.mjs --root SRC --dist DIR --bench build/bin/kivora-bench
import { spawnSync } from 'node:child_process';

import { launchBrowser, loadModule, openPage, options, servePage } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const benchProgram = args[args.indexOf('--bench') + 1];
const { root, dist } = options();

const settings = [
  { name: 'Square', recipe: '', samples: 11025 },
  { name: 'Saw', recipe: '--waveform Saw', samples: 44100 },
  { name: 'Water heavy', recipe: '--waveform Water --envelope Cos --pitch-mode ノイズ --wave-variation --resonance', samples: 44100 },
];

function native() {
  const names = settings.map((s) => `${s.name}/${s.samples}`).join('|');
  const run = spawnSync(benchProgram, [`--benchmark_filter=BM_RenderSamples/(${names})/(warm|cold)$`,
    '--benchmark_format=json', '--benchmark_repetitions=5', '--benchmark_report_aggregates_only=true'], { maxBuffer: 1 << 26 });
  if (run.status !== 0) throw new Error(`kivora-bench failed: ${run.stderr}`);
  const figures = {};
  for (const b of JSON.parse(run.stdout).benchmarks) {
    if (b.aggregate_name !== 'median') continue;
    const [, name, samples, temperature] = b.run_name.split('/');
    figures[`${name}/${samples}/${temperature}`] = b.real_time;  // ms
  }
  return figures;
}

// Runs in node and, as its source text, in the page: milliseconds per
// renderWav call, the median of five timed batches.
function timeModule(kivora, settingsList, templates) {
  const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
  const out = {};
  // Long enough for the engine to compile the module's hot code optimised.
  const warmUp = performance.now();
  while (performance.now() - warmUp < 2000) {
    for (const s of settingsList) kivora.renderWav(s.recipe, templates[`${s.samples}/warm`][0]);
  }
  for (const s of settingsList) {
    for (const temperature of ['warm', 'cold']) {
      const list = templates[`${s.samples}/${temperature}`];
      let next = 0;
      const call = () => kivora.renderWav(s.recipe, list[next++ % list.length]);
      call();
      const batches = [];
      for (let b = 0; b < 5; ++b) {
        let count = 0;
        const start = performance.now();
        let now = start;
        while (now - start < 300) {
          call();
          ++count;
          now = performance.now();
        }
        batches.push((now - start) / count);
      }
      out[`${s.name}/${s.samples}/${temperature}`] = median(batches);
    }
  }
  return out;
}

// Warm: one template. Cold: 512 data lengths in turn, as kivora-bench's cold
// case takes 512 upper bounds, far more than the table cache keeps. Plain
// JavaScript, so the page builds its own.
function templates(settingsList) {
  const template = (rate, dataLength) => {
    const bytes = new Uint8Array(44 + dataLength).fill(128);
    const view = new DataView(bytes.buffer);
    const text = (at, word) => [...word].forEach((c, k) => view.setUint8(at + k, c.charCodeAt(0)));
    text(0, 'RIFF');
    view.setUint32(4, 36 + dataLength, true);
    text(8, 'WAVE');
    text(12, 'fmt ');
    view.setUint32(16, 16, true);
    view.setUint16(20, 1, true);
    view.setUint16(22, 1, true);
    view.setUint32(24, rate, true);
    view.setUint32(28, rate, true);
    view.setUint16(32, 1, true);
    view.setUint16(34, 8, true);
    text(36, 'data');
    view.setUint32(40, dataLength, true);
    return bytes;
  };
  const all = {};
  for (const samples of new Set(settingsList.map((s) => s.samples))) {
    all[`${samples}/warm`] = [template(samples, samples)];
    all[`${samples}/cold`] = Array.from({ length: 512 }, (_, k) => template(samples, samples - k));
  }
  return all;
}

const nativeFigures = native();
const nodeFigures = timeModule(await loadModule(dist), settings, templates(settings));

const { server, url } = await servePage(dist);
const browser = await launchBrowser(root);
let chromiumFigures;
try {
  const page = await openPage(browser, url);
  chromiumFigures = await page.evaluate(`(${timeModule.toString()})(window.kivoraPage.kivora, ${JSON.stringify(settings)},
    (${templates.toString()})(${JSON.stringify(settings)}))`);
} finally {
  await browser.close();
  server.close();
}

const ms = (v) => `${v.toFixed(3)} ms`;
console.log('| Setting | Samples | | native RenderSamples | node renderWav | node / native | Chromium renderWav | Chromium / native |');
console.log('|---|---|---|---|---|---|---|---|');
for (const s of settings) {
  for (const temperature of ['warm', 'cold']) {
    const key = `${s.name}/${s.samples}/${temperature}`;
    const base = nativeFigures[key];
    console.log(`| ${s.name} | ${s.samples} | ${temperature} | ${ms(base)} | ${ms(nodeFigures[key])} | ${(nodeFigures[key] / base).toFixed(2)}x | ${ms(chromiumFigures[key])} | ${(chromiumFigures[key] / base).toFixed(2)}x |`);
  }
}
