// The browser module's size and its render speed in headless Chromium,
// against a baseline folder built from another tree, in one run: wasm and
// JS glue gzipped (-9), and renderWav's time per call over the same
// recipes, the two pages timed in turn.
//
//   node bench/web_size_bench.mjs --root SRC --dist DIR [--baseline DIR]   (or KIVORA_WEB_BASELINE=DIR)
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchBrowser, openPage, options, servePage } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const baseline = args.includes('--baseline') ? args[args.indexOf('--baseline') + 1] : process.env.KIVORA_WEB_BASELINE || undefined;
const { root, dist } = options();
const folders = [['this build', dist], ...(baseline ? [['baseline', baseline]] : [])];

const gz = (dir, file) => gzipSync(readFileSync(join(dir, file)), { level: 9 }).length;
const sizes = folders.map(([name, dir]) => {
  const wasm = gz(dir, 'kivora.wasm');
  const glue = gz(dir, 'kivora-glue.mjs') + gz(dir, 'kivora.mjs');
  return { name, wasm, glue, total: wasm + glue };
});

const recipes = ['', '--waveform Saw', '--waveform Water --envelope Cos --pitch-mode ノイズ --wave-variation --resonance',
  '--template 電話 --pitch 140', "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --vcf --seed 3"];

// Milliseconds per renderWav over the recipes, the median of seven batches.
function timeRender(kivora, recipes) {
  const warmUp = performance.now();
  while (performance.now() - warmUp < 1500) for (const r of recipes) kivora.renderWav(r);
  const batches = [];
  for (let b = 0; b < 7; ++b) {
    let count = 0;
    const start = performance.now();
    let now = start;
    while (now - start < 400) {
      kivora.renderWav(recipes[count++ % recipes.length]);
      now = performance.now();
    }
    batches.push((now - start) / count);
  }
  return batches.sort((a, b) => a - b)[3];
}

const browser = await launchBrowser(root);
const times = Object.fromEntries(folders.map(([name]) => [name, []]));
try {
  const pages = [];
  for (const [name, dir] of folders) {
    const { server, url } = await servePage(dir);
    pages.push({ name, server, page: await openPage(browser, url) });
  }
  // Alternating rounds, so neither build gets the quieter moments.
  for (let round = 0; round < 3; ++round) {
    for (const { name, page } of pages) {
      times[name].push(await page.evaluate(`(${timeRender.toString()})(window.kivoraPage.kivora, ${JSON.stringify(recipes)})`));
    }
  }
  for (const { server } of pages) server.close();
} finally {
  await browser.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
console.log('| Build | wasm gz | glue gz (glue + kivora.mjs) | total gz | Chromium renderWav | time / baseline |');
console.log('|---|---|---|---|---|---|');
const base = baseline ? median(times.baseline) : undefined;
for (const s of sizes) {
  const t = median(times[s.name]);
  console.log(`| ${s.name} | ${kb(s.wasm)} | ${kb(s.glue)} | ${kb(s.total)} | ${t.toFixed(3)} ms | ${base ? (t / base).toFixed(3) : '-'} |`);
}
