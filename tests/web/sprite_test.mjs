// A sound bank from kivora-render --sprite played by name in headless
// Chromium, by howler.js and by Phaser (the versions web/package-lock.json
// pins), from one small static server on loopback.
import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { dirname, extname, join } from 'node:path';
import assert from 'node:assert/strict';
import { launchBrowser, nativeRender, options, runCases, scratchDir } from './support.mjs';

const { root, render } = options();
const require = createRequire(join(root, 'web', 'package.json'));
const dir = scratchDir();
writeFileSync(join(dir, 'sfx.txt'), [
  'coin: --template xylophone --pitch 140 --length 0.25',
  'jump: --waveform saw --envelope fade-out --length 0.4',
  'hit: --template burst --trim',
].join('\n') + '\n');
const made = nativeRender(render, ['--recipes', 'sfx.txt', '--format', '44100,16,2', '--remove-dc', '--loudness',
  '-18', '--quiet', '--sprite', 'sfx.json', '-o', 'sfx.wav'], dir);
assert.equal(made.status, 0, made.stderr);
const map = JSON.parse(readFileSync(join(dir, 'sfx.json'), 'utf8'));

const files = {
  '/sfx.wav': join(dir, 'sfx.wav'),
  '/sfx.json': join(dir, 'sfx.json'),
  '/howler.js': join(dirname(require.resolve('howler')), 'howler.min.js'),
  '/phaser.js': join(dirname(require.resolve('phaser')), '..', 'dist', 'phaser.min.js'),
};
const types = { '.wav': 'audio/wav', '.json': 'application/json', '.js': 'text/javascript', '.html': 'text/html' };
const pages = {
  '/howler.html': `<!doctype html><script src="howler.js"></script><script>
    window.played = fetch('sfx.json').then((r) => r.json()).then((map) => new Promise((done, fail) => {
      const bank = new Howl({ src: ['sfx.wav'], sprite: map.sprite, onloaderror: (id, e) => fail(String(e)) });
      const ended = [];
      bank.on('end', (id) => { ended.push(bank._soundById(id)._sprite); if (ended.length === 3) done({ ended, duration: bank.duration() }); });
      bank.once('load', () => { for (const name of ['coin', 'jump', 'hit']) bank.play(name); });
    }));</script>`,
  '/phaser.html': `<!doctype html><script src="phaser.js"></script><script>
    window.played = new Promise((done, fail) => {
      new Phaser.Game({ type: Phaser.HEADLESS, audio: { disableWebAudio: false }, banner: false, scene: {
        preload() { this.load.audioSprite('sfx', 'sfx.json', ['sfx.wav']); this.load.on('loaderror', (f) => fail(f.key)); },
        create() {
          const bank = this.sound.addAudioSprite('sfx');
          const markers = Object.keys(bank.markers);
          bank.once('complete', () => done({ markers, hit: bank.markers.hit }));
          bank.play('hit');
        } } });
    });</script>`,
};
const server = createServer((request, response) => {
  const path = new URL(request.url, 'http://x').pathname;
  const body = pages[path] ?? (files[path] ? readFileSync(files[path]) : null);
  if (body === null) return response.writeHead(404).end();
  response.writeHead(200, { 'Content-Type': types[extname(path)] ?? 'application/octet-stream' }).end(body);
});
await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchBrowser(root);

async function played(page) {
  const tab = await browser.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  await tab.goto(base + page);
  const result = await tab.evaluate(() => Promise.race([window.played,
    new Promise((_, fail) => setTimeout(() => fail(new Error('nothing played in 20 s')), 20000))]));
  assert.deepEqual(errors, []);
  await tab.close();
  return result;
}

const cases = [
  ['the map names every sound at its place', () => {
    assert.deepEqual(Object.keys(map.sprite), ['coin', 'jump', 'hit']);
    assert.deepEqual(map.sprite.coin, [0, 250]);
    assert.deepEqual(map.sprite.jump, [550, 400]);  // 250 + the 300 ms gap
    assert.equal(map.spritemap.jump.start, 0.55);
    assert.deepEqual(map.resources, ['sfx.wav']);
  }],
  ['howler.js plays each sound by name to its end', async () => {
    const { ended, duration } = await played('howler.html');
    assert.deepEqual([...ended].sort(), ['coin', 'hit', 'jump']);
    const [start, length] = map.sprite.hit;
    assert.ok(Math.abs(duration * 1000 - (start + length)) < 1, `bank lasts ${duration} s`);
  }],
  ['Phaser reads the audio sprite and plays a marker to its end', async () => {
    const { markers, hit } = await played('phaser.html');
    assert.deepEqual(markers, ['coin', 'jump', 'hit']);
    assert.ok(Math.abs(hit.start - map.spritemap.hit.start) < 1e-9);
    assert.ok(Math.abs(hit.duration - (map.spritemap.hit.end - map.spritemap.hit.start)) < 1e-9);
  }],
];
const failed = await runCases(cases);
await browser.close();
server.close();
console.log(`${cases.length - failed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
