// What the browser edition's tests share: the built folder, the native
// kivora-render, a headless Chromium on the page, and small wave templates.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

export const kSkip = 77;

// Settings from the command line: --dist DIR --render PATH.
export function options() {
  const args = process.argv.slice(2);
  const value = (name) => {
    const k = args.indexOf(name);
    return k >= 0 ? args[k + 1] : undefined;
  };
  const absolute = (path) => (path ? resolve(path) : path);
  return { dist: absolute(value('--dist')), render: absolute(value('--render')), check: value('--check'), root: absolute(value('--root')) };
}

// Skips only when the browser edition's tools are not installed.
export function requireTools({ browser }) {
  const missing = [];
  if (spawnSync('sh', ['-c', 'command -v em++'], { stdio: 'ignore' }).status !== 0) missing.push('emscripten (em++)');
  if (browser && !existsSync('/usr/bin/chromium')) missing.push('chromium (/usr/bin/chromium)');
  if (missing.length > 0) {
    console.log(`SKIP: not installed: ${missing.join(', ')}`);
    process.exit(kSkip);
  }
}

export async function loadModule(dist) {
  return (await import(pathToFileURL(join(dist, 'kivora.mjs')))).load();
}

export function sha256(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}

// kivora-render's output and status for `args`, run in `cwd`.
export function nativeRender(render, args, cwd) {
  const run = spawnSync(render, args, { cwd, maxBuffer: 1 << 30 });
  return { status: run.status, stdout: run.stdout, stderr: run.stderr.toString() };
}

export function scratchDir() {
  const dir = mkdtempSync(join(tmpdir(), 'kivora-web-'));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// A canonical wave file: "fmt " of 16 bytes, then "data" of `dataLength`
// silent bytes.
export function waveTemplate({ rate, bits, channels, dataLength = rate }) {
  const header = Buffer.alloc(44);
  const blockAlign = (channels * bits) / 8;
  header.write('RIFF', 0, 'latin1');
  header.writeUInt32LE(36 + dataLength, 4);
  header.write('WAVE', 8, 'latin1');
  header.write('fmt ', 12, 'latin1');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(channels, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * blockAlign, 28);
  header.writeUInt16LE(blockAlign, 32);
  header.writeUInt16LE(bits, 34);
  header.write('data', 36, 'latin1');
  header.writeUInt32LE(dataLength, 40);
  return Buffer.concat([header, Buffer.alloc(dataLength, bits === 8 ? 128 : 0)]);
}

export function writeTemplate(dir, name, bytes) {
  const path = join(dir, name);
  writeFileSync(path, bytes);
  return path;
}

export async function puppeteer(root) {
  const require = createRequire(join(root, 'web', 'package.json'));
  let entry;
  try {
    entry = require.resolve('puppeteer-core');
  } catch {
    throw new Error('puppeteer-core is not installed: run `npm ci` in web/ (./test does)');
  }
  return (await import(pathToFileURL(entry))).default;
}

// Headless Chromium on a fresh, empty profile that talks to nothing but the
// page's server.
export async function launchBrowser(root) {
  const driver = await puppeteer(root);
  const profile = scratchDir();
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return driver.launch({ executablePath: '/usr/bin/chromium', headless: true, args, userDataDir: profile });
}

export async function servePage(dist) {
  const { serve } = await import(pathToFileURL(join(dist, 'serve.mjs')));
  const server = await serve(0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function openPage(browser, url, { beforeLoad } = {}) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
  await page.goto(url);
  await page.waitForSelector('body[data-ready]', { timeout: 30000 });
  page.kivoraErrors = errors;
  return page;
}

// A tiny runner: named cases, every failure listed, exit 1 when any failed.
export async function runCases(cases) {
  let failed = 0;
  for (const [name, body] of cases) {
    try {
      await body();
      console.log(`ok   ${name}`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}\n     ${String(error.stack ?? error).split('\n').join('\n     ')}`);
    }
  }
  return failed;
}
