// The npm package's module: its size and its render speed in headless
// Chromium, against a baseline built from another tree, in one run. Sizes:
// kivora.wasm and the JS (kivora-glue.mjs and kivora.mjs), raw and gzipped
// (-9). Speed: renderWav's time per call over the same recipes, warm (the
// same few sounds again, their tables built) and cold (a new data length
// every call, so the render builds its tables), the builds timed in turn.
//
//   node bench/web_size_bench.mjs --root SRC --dist DIR [--baseline [NAME=]DIR]...
//                                 (or KIVORA_WEB_BASELINE=[NAME=]DIR)
//
// DIR is what web/build writes; the package is DIR/npm (a folder without
// one is taken as the package itself). Each baseline gets its own ratio
// column, named NAME (default: baseline, baseline 2, ...).
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname, join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { launchBrowser, options, waveTemplate } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const given = args.flatMap((arg, i) => (arg === '--baseline' && i + 1 < args.length ? [args[i + 1]] : []));
if (given.length === 0 && process.env.KIVORA_WEB_BASELINE) given.push(process.env.KIVORA_WEB_BASELINE);
const baselines = given.map((text, i) => {
  const named = /^([^=/]+)=(.+)$/.exec(text);
  return named ? [named[1], named[2]] : [i === 0 ? 'baseline' : `baseline ${i + 1}`, text];
});
const { root, dist } = options();
const packageOf = (dir) => (existsSync(join(dir, 'npm', 'kivora.mjs')) ? join(dir, 'npm') : dir);
const folders = [['this build', packageOf(dist)], ...baselines.map(([name, dir]) => [name, packageOf(dir)])];
const names = folders.map(([name]) => name);
if (new Set(names).size !== names.length) throw new Error(`two builds named alike: ${names.join(', ')}`);
const baseNames = baselines.map(([name]) => name);

const sizeOf = (dir, files) => {
  const bytes = files.map((file) => readFileSync(join(dir, file)));
  return {
    raw: bytes.reduce((sum, b) => sum + b.length, 0),
    gz: bytes.reduce((sum, b) => sum + gzipSync(b, { level: 9 }).length, 0),
  };
};
const sizes = folders.map(([name, dir]) => ({
  name,
  wasm: sizeOf(dir, ['kivora.wasm']),
  js: sizeOf(dir, ['kivora-glue.mjs', 'kivora.mjs']),
}));

const recipes = ['', '--waveform Saw', '--waveform Water --envelope Cos --pitch-mode ノイズ --wave-variation --resonance',
  '--template 電話 --pitch 140', "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --vcf --seed 3"];
// Templates of 64 data lengths, so a cold round meets a new N on every call.
const templates = Array.from({ length: 64 }, (_, k) => [...waveTemplate({ rate: 11025, bits: 8, channels: 1, dataLength: 6000 + 97 * k })]);

// Milliseconds per renderWav, the median of seven batches. Cold: the same
// recipes over the templates in turn, each data length once per lap.
function timeRender(kivora, recipes, templates, cold) {
  const bytes = templates.map((t) => new Uint8Array(t));
  let call = 0;
  const one = () => {
    const recipe = recipes[call % recipes.length];
    if (cold) kivora.renderWav(recipe, bytes[call % bytes.length]);
    else kivora.renderWav(recipe);
    ++call;
  };
  const warmUp = performance.now();
  while (performance.now() - warmUp < 1500) one();
  const batches = [];
  for (let b = 0; b < 7; ++b) {
    const start = performance.now();
    const first = call;
    let now = start;
    while (now - start < 400) {
      one();
      now = performance.now();
    }
    batches.push((now - start) / (call - first));
  }
  return batches.sort((a, b) => a - b)[3];
}

const kTypes = { '.mjs': 'text/javascript', '.wasm': 'application/wasm', '.html': 'text/html' };
const kPage = '<!doctype html><meta charset="utf-8"><script type="module">' +
  "import { load } from './kivora.mjs'; window.kivora = await load(); document.body.dataset.ready = '1';</script><body>";

function servePackage(dir) {
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://localhost').pathname;
    if (path === '/') {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(kPage);
      return;
    }
    const file = join(dir, path.slice(1));
    if (path.includes('..') || !existsSync(file)) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'content-type': kTypes[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const browser = await launchBrowser(root);
const kinds = ['warm', 'cold'];
const times = Object.fromEntries(names.map((name) => [name, { warm: [], cold: [] }]));
try {
  const pages = [];
  for (const [name, dir] of folders) {
    const server = await servePackage(dir);
    const page = await browser.newPage();
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
    await page.waitForSelector('body[data-ready]', { timeout: 30000 });
    pages.push({ name, server, page });
  }
  // Alternating rounds, so neither build gets the quieter moments.
  for (let round = 0; round < 3; ++round) {
    for (const kind of kinds) {
      for (const { name, page } of pages) {
        times[name][kind].push(await page.evaluate(
          `(${timeRender.toString()})(window.kivora, ${JSON.stringify(recipes)}, ${JSON.stringify(templates)}, ${kind === 'cold'})`));
      }
    }
  }
  for (const { server } of pages) server.close();
} finally {
  await browser.close();
}

const kb = (bytes) => `${(bytes / 1024).toFixed(1)} KB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ratios = (value, baseValue) => baseNames.map((base) => (value / baseValue(base)).toFixed(3));
const over = baseNames.map((base) => ` / ${base}`);
const rule = (n) => `|${'---|'.repeat(n)}`;
const totalOf = (s) => s.wasm.gz + s.js.gz;
const sizeOfBuild = Object.fromEntries(sizes.map((s) => [s.name, s]));
console.log(`| Build | wasm raw | wasm gz | JS raw | JS gz (glue + kivora.mjs) | total gz |${over.map((o) => ` total${o} |`).join('')}`);
console.log(rule(6 + baseNames.length));
for (const s of sizes) {
  const cells = ratios(totalOf(s), (base) => totalOf(sizeOfBuild[base]));
  console.log(`| ${s.name} | ${kb(s.wasm.raw)} | ${kb(s.wasm.gz)} | ${kb(s.js.raw)} | ${kb(s.js.gz)} | ${kb(totalOf(s))} |${cells.map((c) => ` ${c} |`).join('')}`);
}
console.log();
const kindHeads = kinds.map((kind) => ` ${kind === 'warm' ? 'Chromium renderWav, warm' : 'cold'} |${over.map((o) => ` time${o} |`).join('')}`);
console.log(`| Build |${kindHeads.join('')}`);
console.log(rule(1 + kinds.length * (1 + baseNames.length)));
for (const name of names) {
  const cells = kinds.map((kind) => {
    const t = median(times[name][kind]);
    const cell = ratios(t, (base) => median(times[base][kind]));
    return ` ${t.toFixed(3)} ms |${cell.map((c) => ` ${c} |`).join('')}`;
  });
  console.log(`| ${name} |${cells.join('')}`);
}
