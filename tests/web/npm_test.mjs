// The npm package as a game gets it: `npm pack` of web/build's dist/npm,
// installed into a fresh folder, then used from node, checked by
// `tsc --strict`, bundled by esbuild for the browser (no --external) and
// opened in headless Chromium, and imported by a plain module page. Every
// host renders kivora-render's bytes and draws its --random/--mutate lines.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, nativeRender, options, requireTools, runCases, scratchDir, sha256 } from './support.mjs';

requireTools({ browser: true });
const { dist, render, root } = options();
const scratch = scratchDir();
const version = /project\(kivora VERSION ([0-9.]+)/.exec(readFileSync(join(root, 'CMakeLists.txt'), 'utf8'))[1];
const tools = join(root, 'web', 'node_modules', '.bin');

function run(command, args, cwd) {
  const done = spawnSync(command, args, { cwd, encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.equal(done.status, 0, `${command} ${args.join(' ')}:\n${done.stdout}\n${done.stderr}`);
  return done.stdout;
}

// The lines and files of one kivora-render batch.
function batch(args, count) {
  const folder = join(scratch, `batch-${args.join('-').replace(/[^a-z0-9-]/gi, '_')}`);
  mkdirSync(folder, { recursive: true });
  const all = [...args, '--count', String(count)];
  const described = nativeRender(render, [...all, '--describe']);
  assert.equal(described.status, 0, described.stderr);
  const written = nativeRender(render, [...all, '-o', `${folder}/`]);
  assert.equal(written.status, 0, written.stderr);
  return described.stdout.toString().trim().split('\n').map((entry) => {
    const split = entry.indexOf(': ');
    return { entry, recipe: entry.slice(split + 2), hash: sha256(readFileSync(join(folder, entry.slice(0, split)))) };
  });
}

// What every host computes: the hashes of renderWav, and the draws.
const probe = `
export async function probe(kivora, cases) {
  const hex = async (bytes) => {
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
    return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
  };
  const hashes = [];
  for (const recipe of cases.recipes) hashes.push(await hex(kivora.renderWav(recipe)));
  return {
    hashes,
    // Seeds as each form a game may give them.
    random: cases.seeds.map((seed, k) => kivora.random([String, BigInt, Number][k % 3](seed))),
    variations: kivora.variations(cases.base, { count: cases.count, seed: cases.seed }),
  };
}
`;

const seed = 4100;
const drawn = batch(['--random', '--seed', String(seed)], 1500);
const base = '--template 電話 --pitch 150';
const mutated = batch([...base.split(' '), '--mutate', '--seed', '18446744073709551610'], 40);

function checkProbe(result, count = drawn.length) {
  const cases = drawn.slice(0, count);
  const differing = cases.filter((c, k) => result.hashes[k] !== c.hash).map((c) => c.recipe);
  assert.deepEqual(differing.slice(0, 5), [], `${differing.length} of ${cases.length} recipes differ`);
  assert.deepEqual(result.random, cases.map((c) => c.recipe));
  assert.deepEqual(result.variations, mutated.map((c) => c.recipe));
}

function casesFor(count) {
  // Every tenth as a batch line, its file name first.
  return {
    recipes: drawn.slice(0, count).map((c, k) => (k % 10 === 0 ? c.entry : c.recipe)),
    seeds: drawn.slice(0, count).map((c, k) => String(seed + k)),
    base, count: mutated.length, seed: '18446744073709551610',
  };
}

const packed = join(scratch, 'pack');
const app = join(scratch, 'app');
mkdirSync(packed);
mkdirSync(app);
let tarball;

const failed = await runCases([
  ['npm pack gives the package, its types and its wasm', () => {
    run('npm', ['pack', join(dist, 'npm'), '--pack-destination', packed, '--silent'], scratch);
    tarball = join(packed, `kivora-${version}.tgz`);
    const files = run('tar', ['-tzf', tarball], scratch).trim().split('\n').sort();
    assert.deepEqual(files, ['LICENSE', 'README.md', 'index.d.ts', 'kivora-glue.mjs', 'kivora.mjs', 'kivora.wasm', 'package.json']
      .map((f) => `package/${f}`).sort());
    const manifest = JSON.parse(readFileSync(join(dist, 'npm', 'package.json'), 'utf8'));
    assert.equal(manifest.version, version);
    assert.equal(manifest.type, 'module');
    assert.equal(manifest.license, 'MIT');
    assert.equal(manifest.exports['.'].types, './index.d.ts');
    assert.equal(manifest.exports['./kivora.wasm'], './kivora.wasm');
    assert.match(manifest.engines.node, />=\s*20/);
    // Nothing a browser bundler trips on: no static node: import.
    assert.doesNotMatch(readFileSync(join(dist, 'npm', 'kivora.mjs'), 'utf8'), /import\s[^;]*from\s*['"]node:/);
    assert.doesNotMatch(readFileSync(join(dist, 'npm', 'kivora.mjs'), 'utf8'), /import\(\s*['"]node:/);
    // The node-only import keeps what tells webpack and Vite to leave it alone, minified or not.
    assert.match(readFileSync(join(dist, 'npm', 'kivora.mjs'), 'utf8'), /import\(\/\* @vite-ignore \*\/\s*\/\* webpackIgnore: true \*\/\s*\w+\)/);
  }],
  ['installed into a fresh folder, offline', () => {
    writeFileSync(join(app, 'package.json'), JSON.stringify({ name: 'game', private: true, type: 'module' }));
    run('npm', ['install', '--offline', '--no-audit', '--no-fund', tarball], app);
    writeFileSync(join(app, 'probe.mjs'), probe);
    copyFileSync(join(dist, 'serve.mjs'), join(app, 'serve.mjs'));
  }],
  ['node imports it by name and renders kivora-render\'s bytes', () => {
    writeFileSync(join(app, 'cases.json'), JSON.stringify(casesFor(drawn.length)));
    writeFileSync(join(app, 'node.mjs'), `
      import { readFileSync } from 'node:fs';
      import { load } from 'kivora';
      import { probe } from './probe.mjs';
      const kivora = await load();
      process.stdout.write(JSON.stringify(await probe(kivora, JSON.parse(readFileSync('cases.json', 'utf8')))));
    `);
    checkProbe(JSON.parse(run(process.execPath, ['node.mjs'], app)));
  }],
  ['tsc --strict takes a game that uses the whole API, and refuses a wrong call', () => {
    const tsconfig = { compilerOptions: { strict: true, noEmit: true, target: 'es2022', module: 'nodenext', moduleResolution: 'nodenext', lib: ['es2022', 'dom'], types: [] } };
    writeFileSync(join(app, 'tsconfig.json'), JSON.stringify({ ...tsconfig, files: ['game.ts'] }));
    writeFileSync(join(app, 'game.ts'), `
      import { load, type Kivora, type KivoraError, type Pool } from 'kivora';
      const kivora: Kivora = await load({ wasm: fetch(new URL('kivora.wasm', 'http://localhost/')) });
      await load({ wasm: new Uint8Array(8) });
      await load({ wasm: 'kivora.wasm' });
      await load();
      const wav: Uint8Array = kivora.renderWav('--template 電話', new Uint8Array(44));
      const samples = kivora.renderSamples('--template 電話');
      const rate: number = samples.rate + samples.bits + samples.channels + samples.bytes.length;
      const floats: Float32Array[] = kivora.renderFloat('--template 鉄', { channels: 2 }).channels;
      const atContext = kivora.renderFloat('--template 鉄', { rate: new AudioContext().sampleRate });
      const played: AudioBuffer = new AudioContext().createBuffer(1, atContext.channels[0].length, atContext.rate);
      const lines: string[] = [kivora.random(3), kivora.random(3n), kivora.random('3'), kivora.mutate('--template 鉄', 9),
        ...kivora.variations('--template 鉄', { count: 4, seed: 1 })];
      const context = new AudioContext();
      const source: AudioBufferSourceNode | null = kivora.play(lines[0], { context, volume: 0.5, seed: 2, destination: context.destination });
      const pool: Pool = kivora.pool('--template 鉄', { count: 3 });
      pool.play({ context });
      const described: string = kivora.describe(pool.recipes[0]) + kivora.recipeOf(kivora.settings(''));
      const names: string[] = kivora.templates().templates.map((t) => t.button);
      const format = kivora.checkTemplate(wav);
      try { kivora.renderWav('--bogus'); } catch (error) { const cause: KivoraError['cause'] = (error as KivoraError).cause; void cause; }
      void [rate, floats, played, source, described, names, format.samples];
    `);
    run(join(tools, 'tsc'), ['-p', app], app);
    writeFileSync(join(app, 'wrong.ts'), `import { load } from 'kivora'; const k = await load(); k.renderWav(42); k.play('', {});`);
    writeFileSync(join(app, 'tsconfig.wrong.json'), JSON.stringify({ ...tsconfig, files: ['wrong.ts'] }));
    const wrong = spawnSync(join(tools, 'tsc'), ['-p', join(app, 'tsconfig.wrong.json')], { cwd: app, encoding: 'utf8' });
    assert.notEqual(wrong.status, 0, 'tsc took a number for a recipe and play without a context');
    assert.match(wrong.stdout, /TS2345/);
  }],
  ['an esbuild browser bundle and a plain module page in headless Chromium', async () => {
    const site = join(app, 'site');
    mkdirSync(site);
    const count = 300;
    writeFileSync(join(site, 'cases.json'), JSON.stringify(casesFor(count)));
    writeFileSync(join(app, 'game.js'), `
      import { load } from 'kivora';
      import { probe } from './probe.mjs';
      const kivora = await load({ wasm: fetch('kivora.wasm') });
      const cases = await (await fetch('cases.json')).json();
      const result = await probe(kivora, cases);
      const context = new AudioContext();
      const first = kivora.play('--template 鉄', { context, volume: 0.5 });
      const dropped = kivora.play('--template 鉄', { context });
      await new Promise((resolve) => setTimeout(resolve, 200));
      const pool = kivora.pool('--template 鉄', { count: 3 });
      const again = pool.play({ context });
      result.play = [first?.constructor.name, dropped, again?.constructor.name, again?.buffer.sampleRate, again?.buffer.length];
      // Floats at the context's own rate go into its buffer as they are.
      const floats = kivora.renderFloat('--template 鉄', { rate: context.sampleRate, channels: 2 });
      const buffer = context.createBuffer(2, floats.channels[0].length, floats.rate);
      floats.channels.forEach((data, channel) => buffer.copyToChannel(data, channel));
      result.atContext = [context.sampleRate, buffer.sampleRate, buffer.length, buffer.getChannelData(1).some((x) => x !== 0)];
      window.kivoraResult = result;
    `);
    run(join(tools, 'esbuild'), ['game.js', '--bundle', '--format=esm', '--platform=browser', '--outfile=site/bundle.js', '--log-level=error'], app);
    // The bundler leaves the wasm to the game, which copies it beside the page.
    copyFileSync(join(app, 'node_modules', 'kivora', 'kivora.wasm'), join(site, 'kivora.wasm'));
    writeFileSync(join(site, 'bundle.html'), '<!doctype html><meta charset="utf-8"><script type="module" src="bundle.js"></script>');
    // The plain page imports the installed file itself: kivora.wasm beside it.
    writeFileSync(join(app, 'plain.html'), `<!doctype html><meta charset="utf-8"><script type="module">
      import { load } from './node_modules/kivora/kivora.mjs';
      import { probe } from './probe.mjs';
      const kivora = await load();
      const cases = await (await fetch('site/cases.json')).json();
      window.kivoraResult = await probe(kivora, cases);
    </script>`);
    const { serve } = await import(join(app, 'serve.mjs'));
    const server = await serve(0);
    const browser = await launchBrowser(root);
    try {
      for (const path of ['site/bundle.html', 'plain.html']) {
        const page = await browser.newPage();
        const errors = [];
        page.on('pageerror', (error) => errors.push(error.message));
        await page.goto(`http://127.0.0.1:${server.address().port}/${path}`);
        await page.waitForFunction(() => window.kivoraResult || null, { timeout: 60000 }).catch(() => {
          throw new Error(`${path}: no result; page errors: ${errors.join('; ')}`);
        });
        const result = await page.evaluate(() => window.kivoraResult);
        checkProbe(result, count);
        if (result.play) assert.deepEqual(result.play, ['AudioBufferSourceNode', null, 'AudioBufferSourceNode', 11025, 11025]);
        if (result.atContext) {
          const [rate] = result.atContext;
          assert.deepEqual(result.atContext, [rate, rate, rate, true], 'one second at the context\'s rate');
        }
        assert.deepEqual(errors, [], path);
        await page.close();
      }
    } finally {
      await browser.close();
      server.close();
    }
  }],
]);
process.exit(failed ? 1 : 0);
