// The page's first sound with a cold cache over an emulated mobile link:
// each round opens the page in a fresh browser context, clicks Play the
// moment it is enabled and takes the time from the navigation's start to
// the first sound's start, and the bytes the network carried (headers
// included). Two builds of the page, each served by its own serve.mjs, in
// interleaved rounds of one run, so their ratio counts.
//
//   node bench/page_load_bench.mjs --root SRC --dist NEW_DIST [--before OLD_DIST]
//     (or KIVORA_PAGE_BEFORE=OLD_DIST)
//     [--rounds 5] [--down-mbit 9] [--up-mbit 1.5] [--latency-ms 60]
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import { launchBrowser, options } from '../tests/web/support.mjs';

const args = process.argv.slice(2);
const value = (name, fallback) => {
  const k = args.indexOf(name);
  return k >= 0 ? args[k + 1] : fallback;
};
const { root, dist } = options();
const before = value('--before', process.env.KIVORA_PAGE_BEFORE || undefined);
const rounds = Number(value('--rounds', 5));
const link = {
  offline: false,
  latency: Number(value('--latency-ms', 60)),
  downloadThroughput: (Number(value('--down-mbit', 9)) * 1e6) / 8,
  uploadThroughput: (Number(value('--up-mbit', 1.5)) * 1e6) / 8,
};

// In the page before its own scripts: Web Audio renders offline (no sound
// card needed), the first started source is timed, Play is clicked as soon
// as it can be.
function watchFirstSound() {
  window.AudioContext = class extends OfflineAudioContext {
    constructor() {
      super({ numberOfChannels: 1, length: 48000, sampleRate: 48000 });
    }
    resume() {
      return Promise.resolve();
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...startArgs) {
    window.kivoraFirstSound ??= performance.now();
    return start.apply(this, startArgs);
  };
  let clicked = false;
  const clickWhenEnabled = () => {
    const play = document.getElementById('cmdPlay');
    if (!clicked && play && !play.disabled) {
      clicked = true;
      play.click();
    }
  };
  new MutationObserver(clickWhenEnabled).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled'] });
}

async function serveFolder(folder) {
  const { serve } = await import(pathToFileURL(join(folder, 'serve.mjs')));
  const server = await serve(0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

async function round(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    await session.send('Network.emulateNetworkConditions', link);
    let bytes = 0;
    let requests = 0;
    session.on('Network.loadingFinished', (event) => {
      bytes += event.encodedDataLength;
      ++requests;
    });
    await page.evaluateOnNewDocument(watchFirstSound);
    await page.goto(url);
    await page.waitForFunction(() => window.kivoraFirstSound !== undefined, { timeout: 120000, polling: 20 });
    const firstSound = await page.evaluate(() => window.kivoraFirstSound);
    // Whatever the page still loads after the first sound (the font) counts too.
    await page.waitForSelector('body[data-ready]', { timeout: 120000 });
    await page.waitForNetworkIdle({ idleTime: 300, timeout: 120000 });
    return { firstSound, bytes, requests };
  } finally {
    await context.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

const builds = [{ name: 'new', folder: dist }];
if (before) builds.unshift({ name: 'before', folder: before });
for (const build of builds) Object.assign(build, await serveFolder(build.folder), { rounds: [] });
const browser = await launchBrowser(root);
const loadStart = loadavg();
try {
  for (let r = 0; r < rounds; ++r) {
    for (const build of builds) build.rounds.push(await round(browser, build.url));
  }
} finally {
  await browser.close();
  for (const build of builds) build.server.close();
}
const loadEnd = loadavg();

console.log(`Link: ${link.downloadThroughput * 8 / 1e6} Mbit/s down, ${link.uploadThroughput * 8 / 1e6} Mbit/s up, ${link.latency} ms; cold cache; ${rounds} interleaved rounds`);
console.log(`Load average (1 min) at start and end: ${loadStart[0].toFixed(2)}, ${loadEnd[0].toFixed(2)}`);
console.log('| Page | First sound (median) | All rounds | Bytes | Requests |');
console.log('|---|---|---|---|---|');
const summary = {};
for (const build of builds) {
  const times = build.rounds.map((x) => x.firstSound);
  summary[build.name] = { firstSound: median(times), bytes: median(build.rounds.map((x) => x.bytes)) };
  console.log(`| ${build.name} | ${(median(times) / 1000).toFixed(3)} s | ${times.map((t) => (t / 1000).toFixed(2)).join(' ')} | ${summary[build.name].bytes} | ${build.rounds[0].requests} |`);
}
if (before) {
  console.log(`new / before: first sound ${(summary.new.firstSound / summary.before.firstSound).toFixed(3)}x, bytes ${(summary.new.bytes / summary.before.bytes).toFixed(4)}x`);
}
