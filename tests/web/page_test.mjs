// The page in headless Chromium: controls where the window's layout table
// puts them, the sliders' steps, the previews, the About box, links, Play's
// samples in Web Audio and SAVE's download against kivora-render.
//
//   node page_test.mjs --root SRC --dist DIR --render KIVORA_RENDER --check layout|link|play|save|a11y|load
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

import {
  launchBrowser, loadModule, nativeRender, openPage, options, requireTools, runCases, scratchDir, servePage,
  waveTemplate, writeTemplate,
} from './support.mjs';

requireTools({ browser: true });
const { root, dist, render, check } = options();
const tables = JSON.parse(readFileSync(join(dist, 'tables.json'), 'utf8'));
const kivora = await loadModule(dist);
const scratch = scratchDir();
const { server, url } = await servePage(dist);
const browser = await launchBrowser(root);

const link = (recipe) => `${url}#${encodeURIComponent(recipe)}`;

// Web Audio without a sound card: every context renders offline, and each
// started source's buffer is kept for the test to read.
function recordAudio() {
  window.kivoraStarted = [];
  window.AudioContext = class extends OfflineAudioContext {
    constructor() {
      super({ numberOfChannels: 1, length: 48000, sampleRate: 48000 });
    }
    resume() {
      return Promise.resolve();
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    const b = this.buffer;
    window.kivoraStarted.push({
      rate: b.sampleRate,
      channels: Array.from({ length: b.numberOfChannels }, (_, c) => Array.from(b.getChannelData(c))),
    });
    return start.apply(this, args);
  };
  // The download path, as in a browser without a save-file picker.
  delete window.showSaveFilePicker;
}

function controlState() {
  const c = window.kivoraPage.controls;
  const box = (name) => c[name].querySelector('input').checked;
  return {
    waveform: c.Combo1.selectedIndex, envelope: c.Combo2.selectedIndex, pitchMode: c.Combo3.selectedIndex,
    waveVariation: box('Check1'), bigChange: box('Check2'), bpo: box('Check3'), vcf: box('Check4'),
    resonance: box('Check5'), pitch: window.kivoraPage.HScroll1.value, vcfLevel: window.kivoraPage.HScroll2.value,
  };
}

async function messageText(page) {
  await page.waitForSelector('.message .text', { timeout: 5000 });
  return page.$eval('.message .text', (e) => e.textContent);
}

async function chooseTemplate(page, path) {
  const input = await page.$('#template-file');
  await input.uploadFile(path);
}

// Where each control of `rows` lies, in pixels from the client area's
// top-left corner, by the table: its own place plus its containers'.
function expectedBoxes(rows) {
  const byName = new Map(rows.map((r) => [r.name, r]));
  return rows.filter((r) => !r.hidden).map((row) => {
    let [left, top] = row.px;
    for (let parent = byName.get(row.parent); parent; parent = byName.get(parent.parent)) {
      left += parent.px[0];
      top += parent.px[1];
    }
    return { name: row.name, box: [left, top, row.px[2], row.px[3]] };
  });
}

async function actualBoxes(page, clientSelector) {
  return page.evaluate((selector) => {
    const client = document.querySelector(selector).getBoundingClientRect();
    return Object.fromEntries([...document.querySelectorAll(`${selector} [data-control]`)].map((e) => {
      const r = e.getBoundingClientRect();
      return [e.dataset.control, [r.left - client.left, r.top - client.top, r.width, r.height]];
    }));
  }, clientSelector);
}

// The preview's pixels that are green, as "column,row" strings.
async function greenPixels(page) {
  return page.evaluate(() => {
    const canvas = document.querySelector('#Picture1 canvas');
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    const green = [];
    for (let k = 0; k < data.length; k += 4) {
      if (data[k + 1] === 255 && data[k] === 0) green.push(`${(k / 4) % canvas.width},${Math.floor(k / 4 / canvas.width)}`);
    }
    return { green, width: canvas.width, height: canvas.height };
  });
}

const layoutCases = [
  ['every control of Form1 at its table box, with its text', async () => {
    const page = await openPage(browser, url);
    const actual = await actualBoxes(page, '#Form1');
    for (const { name, box } of expectedBoxes(tables.form1.controls)) assert.deepEqual(actual[name], box, name);
    const texts = await page.evaluate(() => Object.fromEntries(
      [...document.querySelectorAll('#Form1 [data-control]')].map((e) => [e.dataset.control,
        e.matches('select') ? [...e.options].map((o) => o.text)
          : e.matches('.frame') ? e.querySelector(':scope > .caption')?.textContent ?? ''
            : (e.querySelector(':scope > .fit, :scope > span') ?? e).textContent])));
    for (const row of tables.form1.controls.filter((r) => !r.hidden)) {
      const tmpl = tables.templates.find((t) => t.button === row.name);
      const expected = tables.lists[row.name] ?? (tmpl ? tmpl.caption : row.caption);
      if (row.kind !== 'scrollbar' && row.kind !== 'picture' && row.kind !== 'label') assert.deepEqual(texts[row.name], expected, row.name);
    }
    const tooltips = await page.$$eval('[data-template]', (all) => all.map((e) => e.title));
    assert.deepEqual(tooltips, tables.templates.map((t) => t.tooltip));
    assert.deepEqual(await page.$eval('#Form1', (e) => [e.offsetWidth, e.offsetHeight]), tables.form1.size);
    for (const name of ['cmdStop', 'cmdLoad', 'lblTitle']) {
      assert.equal(await page.$eval(`#Form1 #${name}`, (e) => e.checkVisibility()), false, `${name} is never shown`);
    }
    assert.deepEqual(page.kivoraErrors, []);
  }],
  ['the sliders step as the window\'s do, and Label1 shows the pitch', async () => {
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    const value = (name) => page.evaluate((n) => window.kivoraPage[n].value, name);
    const label = () => page.$eval('#Label1', (e) => e.textContent);
    assert.equal(await label(), '');
    await page.click('#HScroll1 .arrow.up');
    assert.equal(await value('HScroll1'), 77);
    assert.equal(await label(), '77Hz');
    for (let k = 0; k < 20; ++k) await page.click('#HScroll1 .arrow.up');
    assert.equal(await value('HScroll1'), 210, 'twenty steps of 7 reach the maximum and stop there');
    assert.equal(await label(), '210Hz');
    const track = await page.$eval('#HScroll1 .track', (e) => { const r = e.getBoundingClientRect(); return [r.left + 3, r.top + r.height / 2]; });
    await page.mouse.click(...track);
    assert.equal(await value('HScroll1'), 160, 'a click on the track moves by the large change');
    await page.click('#HScroll2 .arrow.down');
    assert.equal(await value('HScroll2'), 49);
    await page.focus('#HScroll2');
    await page.keyboard.press('End');
    assert.equal(await value('HScroll2'), 500);
    await page.keyboard.press('ArrowLeft');
    assert.equal(await value('HScroll2'), 499);
  }],
  ['a drag of the thumb is one change to undo, and its release plays once more', async () => {
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    const thumb = await page.$eval('#HScroll1 .thumb', (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
    await page.mouse.move(...thumb);
    await page.mouse.down();
    for (const dx of [10, 20, 30, 40]) await page.mouse.move(thumb[0] + dx, thumb[1]);
    const dragged = await page.evaluate(() => window.kivoraPage.HScroll1.value);
    assert.ok(dragged > 70, String(dragged));
    assert.equal(await page.$eval('#Label1', (e) => e.textContent), `${dragged}Hz`);
    // Past the 0.12 s between plays, so the release is heard.
    await new Promise((done) => setTimeout(done, 250));
    const before = await page.evaluate(() => window.kivoraStarted.length);
    assert.ok(before >= 1, 'the drag plays');
    await page.mouse.up();
    assert.equal(await page.evaluate(() => window.kivoraStarted.length), before + 1, 'the release plays');
    await page.keyboard.down('Control');
    await page.keyboard.press('KeyZ');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => window.kivoraPage.HScroll1.value), 70, 'one undo takes the whole drag back');
  }],
  ['previews: the first pitch mode, an envelope, the VCF plot', async () => {
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    let { green, width, height } = await greenPixels(page);
    assert.deepEqual(green, Array.from({ length: width }, (_, x) => `${x},0`), '周波数固定: a flat line along the top');
    await page.evaluate(() => {
      const list = window.kivoraPage.controls.Combo2;
      list.selectedIndex = 1;
      list.dispatchEvent(new Event('change'));
    });
    ({ green } = await greenPixels(page));
    assert.ok(green.includes('0,0') && green.includes(`${width - 1},${height - 1}`), 'フェードアウト: corner to corner');
    await page.click('#HScroll2 .arrow.up');
    ({ green } = await greenPixels(page));
    const upper = Math.floor(0.5 * height / 2);
    const x = Math.floor((51 * width) / 500);
    assert.ok(green.includes(`0,${upper}`) && green.includes(`${x},${upper}`), 'the VCF plot\'s upper level up to 51');
    assert.ok(!green.includes(`${x + 2},${upper}`), 'and not beyond');
  }],
  ['the About box: its boxes, texts and buttons', async () => {
    const page = await openPage(browser, url);
    await page.click('#Command21');
    await page.waitForSelector('#frmAbout');
    const actual = await actualBoxes(page, '#frmAbout .body');
    for (const { name, box } of expectedBoxes(tables.about.controls)) assert.deepEqual(actual[name], box, name);
    const text = (name) => page.$eval(`#frmAbout-${name}`, (e) => e.textContent);
    assert.equal(await page.$eval('#frmAbout .titletext', (e) => e.textContent), `${tables.title}のﾊﾞｰｼﾞｮﾝ情報`);
    assert.equal(await text('lblVersion'), `ﾊﾞｰｼﾞｮﾝ ${tables.version}`);
    assert.equal(await text('lblDescription'), tables.about.description);
    assert.equal(await text('cmdSysInfo'), 'ｼｽﾃﾑ情報(S)...');
    await page.click('#frmAbout-cmdSysInfo');
    assert.equal(await messageText(page), tables.about.sysInfoUnavailable);
    await page.keyboard.press('Enter');
    assert.equal(await page.$('.message'), null);
    assert.notEqual(await page.$('#frmAbout'), null, 'Enter closed the message box only');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('#frmAbout'), null, 'Esc presses OK');
  }],
];

const linkCases = [
  ['a link with a recipe sets the controls', async () => {
    const recipe = "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --pitch 140 --vcf --vcf-level 300 --resonance --bpo";
    const page = await openPage(browser, link(recipe));
    assert.deepEqual(await page.evaluate(controlState), withoutSeed(kivora.settings(recipe)));
  }],
  ['the address follows the controls, and opening it gives them back', async () => {
    const page = await openPage(browser, url);
    await page.click('#Command16');
    await page.click('#Check4');
    await page.click('#HScroll1 .arrow.up');
    const address = page.url();
    const fragment = new URL(address).hash.slice(1);
    assert.match(fragment, /^[-+a-z0-9]+$/, 'short and readable: ASCII names, + between words');
    assert.deepEqual(linkSettings(fragment), withoutSeed(kivora.settings('--template ハープ --vcf --pitch 77')));
    assert.ok(fragment.length < kivora.describe('--template ハープ --vcf --pitch 77').length, fragment);
    const again = await openPage(browser, address);
    assert.deepEqual(await again.evaluate(controlState), await page.evaluate(controlState));
  }],
  ['"リンクをコピー" copies the address with the current recipe', async () => {
    const page = await openPage(browser, url);
    await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await page.click('#Command22');
    await page.click('#copy-link');
    await page.waitForFunction(() => document.getElementById('link-status').textContent !== '');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.deepEqual(linkSettings(new URL(copied).hash.slice(1)), withoutSeed(kivora.settings('--template 鉄')));
  }],
  ['a bad link says it is the link and which word, keeps the address and starts with the defaults', async () => {
    const defaults = await (await openPage(browser, url)).evaluate(controlState);
    for (const [recipe, word] of [['--pitch 999', '「999」'], ['--waveform saw --pich 140', '「--pich」'], ['--seed', '「--seed」']]) {
      const page = await openPage(browser, link(recipe));
      const status = await page.$eval('#page-status', (e) => e.textContent);
      assert.ok(status.startsWith('リンクのレシピを読めません。') && status.includes(word), status);
      assert.equal(page.url(), link(recipe), 'the address as it was sent');
      assert.deepEqual(await page.evaluate(controlState), defaults, recipe);
      assert.equal(await page.$('.message'), null, recipe);
      assert.ok(await page.$eval('#Command9', (e) => e.checkVisibility()));
    }
  }],
  ['a link takes every form a paste takes: a named line, export options (with a note), any case and width', async () => {
    for (const [fragment, recipe, noted] of [
      ['random-7-4.wav:+--waveform+SAW+--pitch+140+--format+48000,16,2', '--waveform saw --pitch 140', true],
      [encodeURIComponent("coin: --template Breath-Noise --pitch 84"), "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --pitch 84", false],
      ['--waveform+triangle-wave+--envelope+Fade-In', '--waveform triangle-wave --envelope fade-in', false],
      [encodeURIComponent("--template 'ブレス　ノイズ' --envelope ﾌｪｰﾄﾞｱｳﾄ"), "--template 'ﾌﾞﾚｽ ﾉｲｽﾞ' --envelope フェードアウト", false],
    ]) {
      const page = await openPage(browser, `${url}#${fragment}`);
      assert.deepEqual(await page.evaluate(controlState), withoutSeed(kivora.settings(recipe)), fragment);
      const status = await page.$eval('#page-status', (e) => (e.hidden ? '' : e.textContent));
      assert.equal(status.includes('--format'), noted, status);
      assert.equal(page.url(), `${url}#${fragment}`, 'a good link is kept as it was sent, too');
    }
  }],
];

linkCases.push(['every template button sets what kivora-render --template gives', async () => {
  const page = await openPage(browser, url);
  for (const t of tables.templates) {
    await page.click(`#${t.button}`);
    const native = nativeRender(render, ['--template', t.button, '--describe']);
    assert.equal(native.status, 0, native.stderr);
    const expected = withoutSeed(kivora.settings(native.stdout.toString()));
    assert.deepEqual(await page.evaluate(controlState), expected, t.button);
    assert.deepEqual(linkSettings(new URL(page.url()).hash.slice(1)), expected, t.button);
  }
}]);

linkCases.push(['a broken link starts with the defaults, says so, keeps the address and plays', async () => {
  const defaults = await (await openPage(browser, url)).evaluate(controlState);
  for (const fragment of ['%E6%9C', '%', '%ZZ--pitch%20140', `--pitch%20140%${'E6%9C'.repeat(3)}`]) {
    const page = await openPage(browser, `${url}#${fragment}`);
    assert.deepEqual(await page.evaluate(controlState), defaults, fragment);
    assert.ok((await page.$eval('#page-status', (e) => e.textContent)).startsWith('リンクのレシピを読めません。'), fragment);
    assert.equal(new URL(page.url()).hash, `#${fragment}`, fragment);
    assert.equal(await page.$eval('#cmdPlay', (e) => e.disabled), false, fragment);
    assert.equal(await page.$('.message'), null, fragment);
    assert.deepEqual(page.kivoraErrors, [], fragment);
  }
}]);

// The settings of a link the page wrote: '+' for a space, no escapes.
function linkSettings(fragment) {
  assert.doesNotMatch(fragment, /%/);
  return withoutSeed(kivora.settings(fragment.replaceAll('+', ' ')));
}

function withoutSeed(settings) {
  const { seed, ...rest } = settings;
  return rest;
}

// What Play should hand Web Audio for a sound buffer: 8-bit as
// (b - 128) / 128, 16-bit as signed / 32768, frames repeated up to a rate of
// at least 3000 Hz.
function expectedPlayback(sound) {
  const bytesPerSample = sound.bits / 8;
  const view = new DataView(sound.bytes.buffer, sound.bytes.byteOffset, sound.bytes.byteLength);
  const frames = Math.floor(sound.bytes.length / (bytesPerSample * sound.channels));
  let factor = 1;
  while (sound.rate * factor < 3000) ++factor;
  const channels = Array.from({ length: sound.channels }, (_, channel) => {
    const data = [];
    for (let frame = 0; frame < frames; ++frame) {
      const at = (frame * sound.channels + channel) * bytesPerSample;
      const value = bytesPerSample === 1 ? (view.getUint8(at) - 128) / 128 : view.getInt16(at, true) / 32768;
      for (let k = 0; k < factor; ++k) data.push(Math.fround(value));
    }
    return data;
  });
  return { rate: sound.rate * factor, channels };
}

const templates = {
  stereo16: writeTemplate(scratch, 'stereo16.wav', waveTemplate({ rate: 44100, bits: 16, channels: 2 })),
  slow: writeTemplate(scratch, 'slow.wav', waveTemplate({ rate: 2000, bits: 8, channels: 1 })),
  mono16: writeTemplate(scratch, 'mono16.wav', waveTemplate({ rate: 48000, bits: 16, channels: 1 })),
  refused: writeTemplate(scratch, 'refused.wav', Buffer.from('RIFF\0\0\0\0WAVX', 'latin1')),
};

async function pageWith(recipe, template) {
  const page = await openPage(browser, link(recipe), { beforeLoad: recordAudio });
  if (template) {
    await chooseTemplate(page, template);
    await page.waitForFunction((name) => document.getElementById('template-name').textContent === name, {}, template.split('/').pop());
  }
  return page;
}

const playCases = [
  ...[
    ['8-bit mono 11025 Hz', '--template 木琴 --pitch 84', undefined],
    ['16-bit stereo 44100 Hz', '--waveform Saw --vcf --vcf-level 120', templates.stereo16],
    ['2000 Hz, repeated up to 4000 Hz for playback', '--template ピアノ', templates.slow],
  ].map(([name, recipe, template]) => [`Play hands Web Audio the samples of renderSamples: ${name}`, async () => {
    const page = await pageWith(recipe, template);
    await page.click('#cmdPlay');
    const started = await page.evaluate(() => window.kivoraStarted);
    assert.equal(started.length, 1);
    const expected = expectedPlayback(kivora.renderSamples(recipe, template && readFileSync(template)));
    assert.equal(started[0].rate, expected.rate);
    assert.equal(started[0].channels.length, expected.channels.length);
    for (let c = 0; c < expected.channels.length; ++c) assert.deepEqual(started[0].channels[c], expected.channels[c], `channel ${c}`);
  }]),
  ['quick plays overlap; a play within 0.12 s of the last is dropped', async () => {
    const page = await pageWith('--template 電話');
    await page.click('#cmdPlay');
    await new Promise((done) => setTimeout(done, 250));
    await page.evaluate(() => {
      window.kivoraPage.controls.cmdPlay.click();
      window.kivoraPage.controls.cmdPlay.click();
    });
    assert.equal(await page.evaluate(() => window.kivoraStarted.length), 2);
  }],
  ['the sum of playing sounds is clamped to [-1, 1]', async () => {
    const recipe = '--waveform Square --pitch 140';
    const page = await pageWith(recipe, templates.mono16);
    await page.click('#cmdPlay');
    await new Promise((done) => setTimeout(done, 250));
    await page.click('#cmdPlay');
    // Offline time stands still: both sources start at 0 and sum.
    const mixed = await page.evaluate(async () => Array.from((await window.kivoraPage.audio.context.startRendering()).getChannelData(0)));
    const [one] = expectedPlayback(kivora.renderSamples(recipe, readFileSync(templates.mono16))).channels;
    assert.ok(one.some((v) => Math.abs(2 * v) > 1), 'the sum leaves [-1, 1] somewhere');
    for (let k = 0; k < one.length; ++k) {
      const want = Math.max(-1, Math.min(1, 2 * one[k]));
      if (Math.abs(mixed[k] - want) > 1e-6) assert.fail(`sample ${k}: ${mixed[k]}, not ${want}`);
    }
  }],
];

async function downloadFolder(page) {
  const folder = join(scratch, `downloads-${Math.random().toString(36).slice(2)}`);
  mkdirSync(folder);
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

async function downloaded(folder) {
  for (let wait = 0; wait < 100; ++wait) {
    const files = readdirSync(folder);
    if (files.length === 1 && !files[0].endsWith('.crdownload')) return readFileSync(join(folder, files[0]));
    await new Promise((done) => setTimeout(done, 100));
  }
  throw new Error(`no download in ${folder}: ${readdirSync(folder)}`);
}

const saveCases = [
  ...[
    ['8-bit mono 11025 Hz, the default template', ['--template', '電話', '--pitch', '140'], undefined],
    ['16-bit stereo 44100 Hz', ['--waveform', 'TRIANGLE WAVE', '--envelope', 'Cos', '--resonance'], templates.stereo16],
    ['2000 Hz, below what Web Audio plays', ['--template', 'ハープ', '--vcf', '--vcf-level', '7'], templates.slow],
    ['a template whose data ends before the buffer', ['--template', 'Machine'], writeTemplate(scratch, 'short.wav', waveTemplate({ rate: 22050, bits: 8, channels: 1, dataLength: 9999 }))],
  ].map(([name, words, template]) => [`SAVE plays, then downloads kivora-render's bytes: ${name}`, async () => {
    const recipe = kivora.describe(words.map((w) => `'${w}'`).join(' '));
    const page = await pageWith(recipe, template);
    const folder = await downloadFolder(page);
    await page.click('#Command9');
    const bytes = await downloaded(folder);
    const native = nativeRender(render, [...words, ...(template ? ['--wav-template', template] : []), '-o', '-']);
    assert.equal(native.status, 0, native.stderr);
    assert.ok(Buffer.compare(bytes, native.stdout) === 0, `${bytes.length} bytes downloaded, ${native.stdout.length} expected, or they differ`);
    assert.equal(await page.evaluate(() => window.kivoraStarted.length), 1, 'SAVE played first');
  }]),
  ['SAVE\'s Noise draws on from Play\'s, as the window\'s Save does', async () => {
    const recipe = kivora.describe('--waveform Noise --pitch-mode ノイズ');
    const page = await pageWith(recipe);
    await page.click('#cmdPlay');
    // Past the 0.12 s between plays, so SAVE's own play draws too.
    await new Promise((done) => setTimeout(done, 300));
    const folder = await downloadFolder(page);
    await page.click('#Command9');
    const bytes = await downloaded(folder);
    assert.equal(await page.evaluate(() => window.kivoraStarted.length), 2, 'Play and SAVE each played');
    // A fresh page's generator: two plays, then the file.
    const fresh = await loadModule(dist);
    fresh.renderSamples(recipe);
    fresh.renderSamples(recipe);
    assert.ok(Buffer.compare(bytes, Buffer.from(fresh.savedWav(recipe))) === 0, 'the third draw of the generator');
    assert.ok(Buffer.compare(bytes, Buffer.from(kivora.renderWav(recipe))) !== 0, 'not a fresh generator\'s first sound');
  }],
  ['a refused template shows its message in Japanese; the sound stays on the last good one', async () => {
    const page = await pageWith('--template 鉄');
    await chooseTemplate(page, templates.refused);
    const folder = join(scratch, 'refused');
    mkdirSync(folder);
    writeTemplate(folder, 'wav.wav', readFileSync(templates.refused));
    const native = nativeRender(render, ['--wav-template', 'wav.wav', '-o', '-'], folder);
    assert.equal(native.status, 1);
    assert.equal(await messageText(page), `${tables.failures.play.template}\n${native.stderr.replace(/^kivora-render: /, '').trimEnd()}`);
    await page.click('.message button');
    const downloads = await downloadFolder(page);
    await page.click('#Command9');
    const bytes = await downloaded(downloads);
    assert.ok(Buffer.compare(bytes, nativeRender(render, ['--template', '鉄', '-o', '-']).stdout) === 0);
  }],
];

// What the font measures and draws, once it is in: the frames' etched
// lines, the template captions' narrowing and the preview's pixels.
async function fontDependentLook(page) {
  await page.click('#HScroll2 .arrow.up');
  return page.evaluate(() => ({
    etches: [...document.querySelectorAll('#Form1 .frame > .etch')].map((e) => e.style.top),
    captions: [...document.querySelectorAll('#Form1 [data-template] > .fit')].map((e) => e.style.transform),
    preview: document.querySelector('#Picture1 canvas').toDataURL(),
  }));
}

const loadCases = [
  ['everything the first sound needs is asked for at once, packed', async () => {
    const page = await browser.newPage();
    const session = await page.createCDPSession();
    await session.send('Network.enable');
    await session.send('Network.setCacheDisabled', { cacheDisabled: true });
    // Slow answers, so that a request made only after another's answer shows.
    await session.send('Network.emulateNetworkConditions', { offline: false, latency: 300, downloadThroughput: -1, uploadThroughput: -1 });
    const sent = {};
    const finished = {};
    const encodings = {};
    const name = (address) => new URL(address).pathname.slice(1) || 'index.html';
    session.on('Network.requestWillBeSent', (e) => { sent[name(e.request.url)] ??= e.timestamp; });
    session.on('Network.responseReceived', (e) => {
      const headers = Object.fromEntries(Object.entries(e.response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      encodings[name(e.response.url)] = headers['content-encoding'];
    });
    session.on('Network.loadingFinished', (e) => { finished[e.requestId] = e.timestamp; });
    const ids = {};
    session.on('Network.requestWillBeSent', (e) => { ids[name(e.request.url)] ??= e.requestId; });
    await page.goto(url);
    await page.waitForSelector('body[data-ready]', { timeout: 30000 });
    const pageModuleDone = finished[ids['page.mjs']];
    for (const file of ['page.mjs', 'kivora.mjs', 'kivora-glue.mjs', 'kivora.wasm', 'tables.json', 'kivora-font.woff2']) {
      assert.ok(sent[file] !== undefined, `${file} was asked for`);
      assert.ok(sent[file] < pageModuleDone, `${file} asked for before page.mjs had arrived`);
      assert.equal(encodings[file], file.endsWith('.woff2') ? undefined : 'br', `${file} sent packed`);
    }
    assert.equal(sent['ipagp.ttf'], undefined, 'the whole font is not loaded');
    await page.close();
  }],
  ['Play sounds before the font has arrived; the font then swaps in and the look is as if it had come first', async () => {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(recordAudio);
    await page.setRequestInterception(true);
    const held = [];
    page.on('request', (request) => {
      if (/kivora-font\.(woff2|ttf)$/.test(request.url())) held.push(request);
      else request.continue();
    });
    await page.goto(url);
    await page.waitForSelector('body[data-playable]', { timeout: 30000 });
    await page.click('#cmdPlay');
    await page.waitForFunction(() => window.kivoraStarted.length === 1, { timeout: 5000 });
    assert.ok(held.length > 0, 'the font was asked for');
    assert.equal(await page.$('body[data-ready]'), null, 'the page waits on for the font');
    await fontDependentLook(page);
    for (const request of held.splice(0)) request.continue();
    page.on('request', (request) => request.continue());
    await page.waitForSelector('body[data-ready]', { timeout: 30000 });
    assert.deepEqual(page.kivoraErrors ?? [], []);
    const swapped = await page.evaluate(() => window.kivoraPage.redrawPreview && document.fonts.check(`9pt "${window.kivoraPage.tables.fonts.family}"`, 'Play'));
    assert.ok(swapped, 'the font is in');
    const after = await page.evaluate(() => ({
      etches: [...document.querySelectorAll('#Form1 .frame > .etch')].map((e) => e.style.top),
      captions: [...document.querySelectorAll('#Form1 [data-template] > .fit')].map((e) => e.style.transform),
      preview: document.querySelector('#Picture1 canvas').toDataURL(),
    }));
    const first = await openPage(browser, url, { beforeLoad: recordAudio });
    assert.deepEqual(after, await fontDependentLook(first));
    await page.close();
    await first.close();
  }],
];

// Chromium's accessibility tree of the page, every node.
async function readerTree(page) {
  const nodes = [];
  const walk = (node) => {
    nodes.push(node);
    for (const child of node.children ?? []) walk(child);
  };
  walk(await page.accessibility.snapshot({ interestingOnly: false }));
  return nodes;
}

const named = (nodes, role) => nodes.filter((n) => n.role === role).map((n) => n.name);
const activeId = (page) => page.evaluate(() => document.activeElement?.id ?? '');
const announced = (page) => page.$eval('#announcer', (e) => e.textContent);

const a11yCases = [
  ['every control has the desktop\'s name and role; frames are groups; nothing is an application', async () => {
    const page = await openPage(browser, url);
    const nodes = await readerTree(page);
    assert.deepEqual(named(nodes, 'combobox'), ['波形', '音量の変化', 'ピッチ変化']);
    assert.deepEqual(named(nodes, 'slider'), ['ピッチ', 'VCFレベル']);
    assert.deepEqual(named(nodes, 'image'), ['プレビュー図 ピッチ変化「周波数固定」：上端の水平線']);
    for (const frame of ['エフェクター', '音質', 'テンプレート', '設定プレビュー', 'その他', 'その他のテンプレート']) {
      assert.ok(named(nodes, 'group').includes(frame), `the group ${frame}`);
    }
    for (const role of ['button', 'checkbox', 'combobox', 'slider', 'image']) {
      for (const node of nodes.filter((n) => n.role === role)) assert.ok(node.name, `a nameless ${role}`);
    }
    assert.equal(await page.$('[role="application"]'), null);
    const iron = nodes.find((n) => n.role === 'button' && n.name.startsWith('鉄'));
    assert.ok(iron, 'a one-character caption stays the name');
    assert.ok(iron.description.startsWith('キャイーン。波形 SQUARE WAVE'), iron.description);
    assert.equal([...iron.name].length, 2, 'more than one character, which a reader would take for an icon');
  }],
  ['the sliders say their value with its unit; the preview describes its drawing', async () => {
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    const valueText = (name) => page.$eval(`#${name}`, (e) => e.getAttribute('aria-valuetext'));
    const preview = () => page.$eval('#Picture1-description', (e) => e.textContent);
    assert.equal(await valueText('HScroll1'), '70Hz');
    assert.equal(await preview(), 'ピッチ変化「周波数固定」：上端の水平線');
    await page.focus('#HScroll1');
    await page.keyboard.press('ArrowRight');
    assert.equal(await valueText('HScroll1'), '77Hz');
    await page.select('#Combo2', 'フェードアウト');
    assert.equal(await preview(), '音量の変化「フェードアウト」：左上から右下へ下がる直線');
    await page.click('#Check2');
    assert.equal(await preview(), '「大変化」：左下から右上へ上がる直線');
    await page.focus('#HScroll2');
    await page.keyboard.press('ArrowRight');
    assert.equal(await valueText('HScroll2'), '51');
    assert.equal(await preview(), `VCFレベル 51：${tables.spoken.previews.vcf.replace('%1', 51).replace('%2', 500)}`);
  }],
  ['the focus starts on Play and Tab follows the window\'s order to the preview', async () => {
    const page = await openPage(browser, url);
    assert.equal(await activeId(page), 'cmdPlay');
    const visited = [];
    for (let k = 0; k < 26; ++k) {
      await page.keyboard.press('Tab');
      visited.push(await page.evaluate(() => document.activeElement.closest('[data-control]')?.dataset.control));
    }
    assert.deepEqual(visited.slice(0, 11), ['Combo1', 'HScroll1', 'Combo2', 'Combo3', 'Check1', 'Check2', 'Check3',
      'Check4', 'HScroll2', 'Check5', 'Command1']);
    assert.equal(visited.at(-1), 'Picture1');
  }],
  ['a template\'s tooltip shows when the keyboard brings the focus, and goes with it', async () => {
    const page = await openPage(browser, url);
    await page.focus('#Check5 input');
    await page.keyboard.press('Tab');
    assert.equal(await activeId(page), 'Command1');
    assert.equal(await page.$eval('.tooltip', (e) => e.textContent), tables.templates[0].tooltip);
    await page.keyboard.press('Tab');
    assert.deepEqual(await page.$$eval('.tooltip', (all) => all.map((e) => e.textContent)), [tables.templates[1].tooltip]);
    await page.click('#cmdPlay');
    assert.equal(await page.$('.tooltip'), null);
  }],
  ['About and its message box are modal: they keep the focus, Enter presses the focused button', async () => {
    const page = await openPage(browser, url);
    await page.focus('#Command21');
    await page.keyboard.press('Enter');
    await page.waitForSelector('#frmAbout');
    assert.ok(await page.$eval('#frmAbout', (e) => e.matches(':modal')));
    assert.equal(await page.$eval('#frmAbout', (e) => e.getAttribute('aria-describedby').split(' ').length), 4);
    assert.equal(await activeId(page), 'frmAbout-cmdOK');
    for (const expected of ['frmAbout-cmdSysInfo', 'frmAbout-cmdOK', 'frmAbout-cmdSysInfo']) {
      await page.keyboard.press('Tab');
      assert.equal(await activeId(page), expected, 'Tab stays in the box');
    }
    await page.keyboard.press('Enter');
    assert.equal(await messageText(page), tables.about.sysInfoUnavailable, 'Enter pressed ｼｽﾃﾑ情報');
    // Over the modal About box it holds the focus by itself, modal to readers.
    assert.ok(await page.$eval('.message', (e) => e.getAttribute('aria-modal') === 'true' &&
      e.getAttribute('aria-describedby') === 'message-text'));
    assert.equal(await page.$eval('#frmAbout-cmdOK', (e) => {
      const box = e.getBoundingClientRect();
      return document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2) === e;
    }), false, 'the About box takes no click while the message is up');
    await page.keyboard.press('Tab');
    assert.equal(await page.evaluate(() => document.activeElement.closest('.message') !== null), true);
    await page.keyboard.press('Enter');
    assert.equal(await page.$('.message'), null);
    assert.equal(await activeId(page), 'frmAbout-cmdSysInfo');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('#frmAbout'), null);
    assert.equal(await activeId(page), 'Command21');
  }],
  ['a template and SAVE say what they did through the live region', async () => {
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    assert.equal(await page.$eval('#announcer', (e) => e.getAttribute('role')), 'status');
    await page.click('#Command3');
    assert.equal(await announced(page), `電話：${tables.spoken.templates.find((t) => t.button === 'Command3').sets}`);
    await page.evaluate(() => window.kivoraPage.announce('コピーしました'));
    assert.equal(await announced(page), 'コピーしました', 'the page\'s own commands say theirs the same way');
    const folder = await downloadFolder(page);
    await page.click('#Command9');
    await downloaded(folder);
    assert.equal(await announced(page), '保存しました：kivora.wav');
  }],
  ['SAVE is drawn bold and italic, as the window draws it', async () => {
    const page = await openPage(browser, url);
    const style = await page.$eval('#Command9 .fit', (e) => {
      const s = getComputedStyle(e);
      return { stroke: parseFloat(s.webkitTextStrokeWidth), transform: s.transform };
    });
    assert.ok(Math.abs(style.stroke - (tables.fonts.savePt * 96 / 72) * tables.fonts.saveStroke) < 0.01, String(style.stroke));
    assert.notEqual(style.transform, 'none');
  }],
];

// ---- The recipe menu.

// The entries of the open menu (or of its open submenu), as a reader has
// them.
async function menuEntries(page, selector = '.recipe-menu:not(.submenu)') {
  return page.$eval(selector, (menu) => [...menu.children].map((e) => ({
    role: e.getAttribute('role'),
    name: e.getAttribute('aria-label') ?? '',
    disabled: e.getAttribute('aria-disabled') === 'true',
    checked: e.getAttribute('aria-checked'),
  })));
}

const focusedEntry = (page) => page.evaluate(() => {
  const entry = document.activeElement;
  return entry?.getAttribute('role')?.startsWith('menuitem') ? entry.getAttribute('aria-label') : null;
});
const focusedText = (page) => page.evaluate(() => document.activeElement?.querySelector('.text')?.textContent ?? null);

async function pressWith(page, modifiers, key) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(key);
  for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
}

async function rightClick(page, selector) {
  const box = await page.$eval(selector, (e) => { const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; });
  await page.mouse.click(box[0], box[1], { button: 'right' });
  await page.waitForSelector('.recipe-menu');
}

// Down the open menu to the entry `text`.
async function focusMenuEntry(page, text) {
  for (let k = 0; k < 16; ++k) {
    if ((await focusedText(page)) === text) return;
    await page.keyboard.press('ArrowDown');
  }
  assert.fail(`no entry ${text}`);
}

async function menuPage(options = {}) {
  const page = await openPage(browser, url, { beforeLoad: recordAudio, ...options });
  await browser.defaultBrowserContext().overridePermissions(url, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
  await page.evaluate(() => {
    let next = 40n;
    window.kivoraPage.model.setSeedSource(() => String(next++));
  });
  return page;
}

const clipboardText = (page) => page.evaluate(() => navigator.clipboard.readText());
const played = (page) => page.evaluate(() => window.kivoraStarted.length);
const later = () => new Promise((done) => setTimeout(done, 200));

const menuCases = [
  ['the menu holds the window\'s entries with their shortcuts, the lock submenu before undo, as menu roles', async () => {
    const page = await menuPage();
    await rightClick(page, '#Frame1');
    const entries = await menuEntries(page);
    assert.deepEqual(entries.map((e) => e.role), ['menuitem', 'menuitem', 'separator', 'menuitem', 'menuitem', 'menuitem',
      'separator', 'menuitem', 'menuitem']);
    assert.deepEqual(entries.filter((e) => e.role === 'menuitem').map((e) => e.name), ['レシピをコピー Ctrl+C',
      'レシピを貼り付け Ctrl+V', 'ランダム Ctrl+R', '少し変える Ctrl+M', '固定する項目', '元に戻す Ctrl+Z', 'やり直し Ctrl+Y']);
    assert.deepEqual(entries.filter((e) => e.disabled).map((e) => e.name), ['元に戻す Ctrl+Z', 'やり直し Ctrl+Y'],
      'nothing to undo or redo yet');
    assert.equal(await page.$eval('.recipe-menu', (e) => e.getAttribute('aria-label')), 'レシピ');
    assert.equal(await focusedEntry(page), null, 'a right click highlights no entry');
    await page.keyboard.press('ArrowDown');
    await focusMenuEntry(page, '固定する項目');
    await page.keyboard.press('ArrowRight');
    const locks = await menuEntries(page, '.recipe-menu.submenu');
    assert.deepEqual(locks.map((e) => e.name), ['波形', '音量の変化', 'ピッチ変化', '波形変動', '大変化', 'b.po', 'VCF',
      'Resonance', 'ピッチ', 'VCFレベル', '', 'すべて解除']);
    assert.deepEqual(locks.map((e) => e.role), [...Array(10).fill('menuitemcheckbox'), 'separator', 'menuitem']);
    assert.ok(locks.slice(0, 10).every((e) => e.checked === 'false'));
    assert.equal(await focusedEntry(page), '波形', 'ArrowRight enters the submenu on its first entry');
    await page.keyboard.press('Escape');
    assert.equal(await focusedEntry(page), '固定する項目', 'Escape leaves the submenu for its entry');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.recipe-menu'), null);
  }],
  ...[
    ['Shift+F10', (page) => pressWith(page, ['Shift'], 'F10')],
    ['the Menu key', (page) => page.keyboard.press('ContextMenu')],
  ].map(([how, open]) => [`${how} opens the menu on the focused control, its first entry highlighted; Escape gives the focus back`, async () => {
    const page = await menuPage();
    await page.focus('#Combo2');
    await open(page);
    await page.waitForSelector('.recipe-menu');
    assert.equal(await focusedEntry(page), 'レシピをコピー Ctrl+C');
    const [menu, combo] = await page.evaluate(() => [document.querySelector('.recipe-menu').getBoundingClientRect(),
      document.getElementById('Combo2').getBoundingClientRect()].map((r) => ({ x: r.left, y: r.top, right: r.right, bottom: r.bottom })));
    assert.ok(menu.x >= combo.x && menu.x <= combo.right && menu.y >= combo.y && menu.y <= combo.bottom, 'at the control');
    assert.equal(await page.$$eval('.recipe-menu', (all) => all.length), 1, 'one menu, not one per event');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('.recipe-menu'), null);
    assert.equal(await activeId(page), 'Combo2');
  }]),
  ['copy by keyboard from the menu gives the recipe kivora-render --describe prints', async () => {
    const page = await menuPage();
    await page.click('#Command16');  // ハープ
    await page.click('#HScroll1 .arrow.up');
    await page.click('#Check4 input');
    await pressWith(page, ['Shift'], 'F10');
    await page.waitForSelector('.recipe-menu');
    await page.keyboard.press('Enter');
    await later();
    const native = nativeRender(render, ['--template', 'ハープ', '--pitch', '77', '--vcf', '--describe']);
    assert.equal(await clipboardText(page), native.stdout.toString().trim());
    assert.equal(await announced(page), 'コピーしました');
  }],
  ['Ctrl+R draws kivora-render --random --seed and plays; Ctrl+Z and Ctrl+Y go back and forth silently; Ctrl+M steps as the model does', async () => {
    const page = await menuPage();
    await page.click('#Command2');  // 木琴
    const before = await page.evaluate(controlState);
    await pressWith(page, ['Control'], 'KeyR');
    const drawn = await page.evaluate(controlState);
    assert.deepEqual(drawn, withoutSeed(kivora.settings(kivora.random(40))));
    assert.equal(await played(page), 1, 'the draw plays');
    assert.match(await announced(page), /^ランダム：.*ピッチ \d+Hz/, 'a reader hears what changed');
    await later();
    await pressWith(page, ['Control'], 'KeyZ');
    assert.deepEqual(await page.evaluate(controlState), before);
    await later();
    await pressWith(page, ['Control'], 'KeyY');
    assert.deepEqual(await page.evaluate(controlState), drawn);
    await pressWith(page, ['Control', 'Shift'], 'KeyZ');
    assert.deepEqual(await page.evaluate(controlState), drawn, 'nothing more to redo');
    assert.equal(await announced(page), 'これ以上やり直せません', 'and the keys say so');
    assert.equal(await played(page), 1, 'undo and redo play nothing');
    await later();
    await pressWith(page, ['Control'], 'KeyM');
    const mutated = await page.evaluate(controlState);
    assert.notDeepEqual(mutated, drawn);
    assert.equal(await played(page), 2, 'the step plays');
    // The same model driven by hand, in node.
    const { default: KivoraWasm } = await import(pathToFileURL(join(dist, 'kivora-glue.mjs')));
    const core = await KivoraWasm({ wasmBinary: readFileSync(join(dist, 'kivora.wasm')) });
    const model = new core.Window({ play() {}, message() {}, clipboard() {} });
    model.start();
    model.paste(kivora.random(40));
    model.setSeedSource(() => '41');
    model.run(3);
    assert.deepEqual(mutated, model.settings());
    model.delete();
    await pressWith(page, ['Control'], 'KeyZ');
    assert.deepEqual(await page.evaluate(controlState), drawn);
  }],
  ['locks from the submenu keep their settings through Ctrl+R and Ctrl+M; すべて解除 clears them', async () => {
    const page = await menuPage();
    await page.click('#Command3');  // 電話
    const kept = await page.evaluate(controlState);
    for (const name of ['波形', 'ピッチ', 'VCF']) {
      await page.keyboard.press('ContextMenu');
      await page.waitForSelector('.recipe-menu');
      await focusMenuEntry(page, '固定する項目');
      await page.keyboard.press('ArrowRight');
      await focusMenuEntry(page, name);
      await page.keyboard.press('Enter');
      assert.equal(await page.$('.recipe-menu'), null, 'a lock closes the menu, as a checked entry does');
    }
    for (const key of ['KeyR', 'KeyM', 'KeyR']) {
      await later();
      await pressWith(page, ['Control'], key);
      const now = await page.evaluate(controlState);
      assert.deepEqual([now.waveform, now.pitch, now.vcf], [kept.waveform, kept.pitch, kept.vcf], key);
    }
    const random = withoutSeed(kivora.settings(kivora.random(42)));
    assert.notDeepEqual([random.waveform, random.pitch, random.vcf], [kept.waveform, kept.pitch, kept.vcf], 'the draw alone would change them');
    await rightClick(page, '#Frame2');
    await page.hover('.recipe-menu [aria-haspopup="menu"]');
    await page.waitForSelector('.recipe-menu.submenu');
    assert.deepEqual((await menuEntries(page, '.recipe-menu.submenu')).filter((e) => e.checked === 'true').map((e) => e.name),
      ['波形', 'VCF', 'ピッチ']);
    const unlock = await page.evaluateHandle(() => [...document.querySelectorAll('.recipe-menu.submenu [role="menuitem"]')].at(-1));
    await unlock.click();
    assert.deepEqual(await page.evaluate(() => [...Array(10).keys()].filter((k) => window.kivoraPage.model.locked(k))), []);
  }],
  ['a good paste sets the controls as one change; a bad one leaves them and shows the model\'s message', async () => {
    const page = await menuPage();
    await page.evaluate(() => navigator.clipboard.writeText('random-7-4.wav: --waveform saw --pitch 140 --format 48000,16,2'));
    await pressWith(page, ['Control'], 'KeyV');
    await page.waitForFunction(() => window.kivoraPage.settings.pitch === 140);
    assert.deepEqual(await page.evaluate(controlState), withoutSeed(kivora.settings('--waveform saw --pitch 140')));
    assert.equal(await played(page), 0, 'a paste plays nothing');
    assert.match(await announced(page), /^貼り付けました：波形 .*、ピッチ 140Hz$/);
    await pressWith(page, ['Control'], 'KeyV');
    await page.waitForFunction(() => document.getElementById('announcer').textContent.endsWith('変化なし'));
    const good = await page.evaluate(controlState);
    for (const bad of ['--waveform saw --pich 90', '--pitch 999', '', 'a\nb']) {
      await page.evaluate((text) => navigator.clipboard.writeText(text), bad);
      await pressWith(page, ['Control'], 'KeyV');
      const text = await messageText(page);
      assert.ok(text.startsWith(bad.includes('\n') || bad === '' ? 'クリップボード' : 'レシピを貼り付けられません。'), text);
      if (bad.includes('pich')) assert.ok(text.includes('「--pich」'), text);
      await page.keyboard.press('Enter');
      assert.deepEqual(await page.evaluate(controlState), good, JSON.stringify(bad));
    }
    await pressWith(page, ['Control'], 'KeyZ');
    assert.deepEqual(await page.evaluate(controlState), withoutSeed(kivora.settings('')), 'the refusals left nothing to undo');
  }],
  ['where the browser refuses the clipboard, a text box takes the paste and shows the copy', async () => {
    const page = await menuPage({
      beforeLoad: () => {
        const refuse = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
        Object.defineProperty(navigator, 'clipboard', { value: { readText: refuse, writeText: refuse } });
      },
    });
    await pressWith(page, ['Control'], 'KeyV');
    await page.waitForSelector('dialog.recipe-text textarea');
    assert.equal(await page.$eval('dialog.recipe-text .titletext', (e) => e.textContent), 'レシピを貼り付け');
    await page.keyboard.type('--template 鉄 --pitch 91');
    await page.click('dialog.recipe-text button');
    assert.deepEqual(await page.evaluate(controlState), withoutSeed(kivora.settings('--template 鉄 --pitch 91')));
    await pressWith(page, ['Control'], 'KeyC');
    await page.waitForSelector('dialog.recipe-text textarea');
    assert.equal(await page.$eval('dialog.recipe-text textarea', (e) => e.value), kivora.describe('--template 鉄 --pitch 91'));
    assert.equal(await page.evaluate(() => document.activeElement.selectionEnd - document.activeElement.selectionStart),
      kivora.describe('--template 鉄 --pitch 91').length, 'selected, ready to copy');
    await page.keyboard.press('Escape');
    assert.equal(await page.$('dialog.recipe-text'), null);
  }],
  ['the shortcuts belong to the window: the page\'s header keeps its own keys', async () => {
    const page = await menuPage();
    const before = await page.evaluate(controlState);
    await page.focus('#copy-link');
    await pressWith(page, ['Control'], 'KeyM');
    await pressWith(page, ['Shift'], 'F10');
    assert.deepEqual(await page.evaluate(controlState), before);
    assert.equal(await page.$('.recipe-menu'), null);
    await page.focus('#Check1 input');
    await pressWith(page, ['Control'], 'KeyM');
    assert.notDeepEqual(await page.evaluate(controlState), before, 'in the window they work');
  }],
  ['the page\'s font holds every character of the menu and of what a reader hears of it', async () => {
    const page = await menuPage();
    const table = await page.evaluate(() => window.kivoraPage.menuTable);
    const texts = [table.name, table.locksName, table.unlockAll, table.noChange,
      ...table.commands.flatMap((row) => [row.text, row.done, row.nothing]), ...table.settings.map((row) => row.name)];
    const script = 'import sys\nfrom fontTools.ttLib import TTFont\ncmap = TTFont(sys.argv[1]).getBestCmap()\n' +
      'print("".join(sorted({c for c in sys.stdin.read() if ord(c) not in cmap and not c.isspace()})))';
    const run = spawnSync('/usr/bin/python3', ['-c', script, join(dist, 'kivora-font.ttf')], { input: texts.join('\n') });
    assert.equal(run.status, 0, run.stderr.toString());
    assert.equal(run.stdout.toString().trim(), '', 'characters the font lacks');
  }],
  ['the shortcuts wait while a box is open', async () => {
    const page = await menuPage();
    await page.click('#Command21');
    await page.waitForSelector('#frmAbout');
    const before = await page.evaluate(controlState);
    await pressWith(page, ['Control'], 'KeyR');
    await pressWith(page, ['Shift'], 'F10');
    assert.deepEqual(await page.evaluate(controlState), before);
    assert.equal(await page.$('.recipe-menu'), null);
  }],
];

const groups = { menu: menuCases, layout: layoutCases, link: linkCases, play: playCases, save: saveCases, a11y: a11yCases, load: loadCases };
assert.ok(groups[check], `--check: one of ${Object.keys(groups).join(', ')}`);
let failed;
try {
  failed = await runCases(groups[check]);
} finally {
  await browser.close();
  server.close();
}
process.exit(failed ? 1 : 0);
