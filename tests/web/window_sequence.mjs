// Plays a scripted run of the window on the page in headless Chromium, with
// real DOM events: clicks on the controls, keys on the sliders, the recipe
// menu opened by keyboard and by right click, its shortcuts and the
// clipboard. Random and mutate draw the seeds seedStart, +1, +2, ... The
// run ends with SAVE; what it leaves is written as
//   {"recipe": "<the line Ctrl+C copies>", "save": "<sha256 of SAVE's file>"}
//
//   node window_sequence.mjs --root SRC --dist DIR SEQUENCE.json OUT.json
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, openPage, options, requireTools, scratchDir, servePage, sha256 } from './support.mjs';

// Every play of a step is heard: steps come further apart than the
// window's 0.12 s between plays.
const kStepPause = 200;

const pause = (ms) => new Promise((done) => setTimeout(done, ms));

function recordAudio() {
  window.AudioContext = class extends OfflineAudioContext {
    constructor() {
      super({ numberOfChannels: 1, length: 48000, sampleRate: 48000 });
    }
    resume() {
      return Promise.resolve();
    }
  };
  delete window.showSaveFilePicker;
}

// The menu's focused entry, and the keys that bring the focus to the entry
// named `text` of the open menu `menuSelector`.
async function focusEntry(page, menuSelector, text) {
  for (let k = 0; k < 20; ++k) {
    const at = await page.evaluate(() => document.activeElement?.querySelector('.text')?.textContent ?? null);
    if (at === text) return;
    await page.keyboard.press('ArrowDown');
  }
  throw new Error(`no entry ${text} in ${menuSelector}`);
}

async function menuTable(page) {
  return page.evaluate(() => window.kivoraPage.menuTable);
}

// The lock submenu by keyboard: Shift+F10, down to the submenu, right into
// it, down to the setting; Enter toggles it only when it is not as asked.
async function setLock(page, table, setting, on) {
  const row = table.settings.find((r) => r.setting === setting);
  await page.keyboard.down('Shift');
  await page.keyboard.press('F10');
  await page.keyboard.up('Shift');
  await page.waitForSelector('.recipe-menu');
  await focusEntry(page, '.recipe-menu', table.locksName);
  await page.keyboard.press('ArrowRight');
  await page.waitForSelector('.recipe-menu.submenu');
  await focusEntry(page, '.recipe-menu.submenu', row.name);
  const checked = await page.evaluate(() => document.activeElement.getAttribute('aria-checked') === 'true');
  if (checked !== on) {
    await page.keyboard.press('Enter');
  } else {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
  }
  if (await page.$('.recipe-menu')) throw new Error('the menu stayed open');
}

// "すべて解除" by the mouse: a right click on the window, the submenu by
// hovering, then a click.
async function unlockAll(page, table) {
  const box = await page.$eval('#Frame1', (e) => {
    const r = e.getBoundingClientRect();
    return [r.left + 5, r.bottom - 5];
  });
  await page.mouse.click(box[0], box[1], { button: 'right' });
  await page.waitForSelector('.recipe-menu');
  const item = await page.evaluateHandle((name) => [...document.querySelectorAll('.recipe-menu [role="menuitem"]')]
    .find((e) => e.querySelector('.text').textContent === name), table.locksName);
  await item.hover();
  await page.waitForSelector('.recipe-menu.submenu');
  const unlock = await page.evaluateHandle((name) => [...document.querySelectorAll('.recipe-menu.submenu [role="menuitem"]')]
    .find((e) => e.querySelector('.text').textContent === name), table.unlockAll);
  await unlock.click();
}

async function shortcut(page, table, command) {
  const row = table.commands.find((r) => r.command === command);
  const keys = row.shortcut.split('+');
  for (const key of keys.slice(0, -1)) await page.keyboard.down(key === 'Ctrl' ? 'Control' : key);
  await page.keyboard.press(`Key${keys.at(-1)}`);
  for (const key of keys.slice(0, -1).reverse()) await page.keyboard.up(key === 'Ctrl' ? 'Control' : key);
}

// Paste from the menu, opened by the Menu key.
async function pasteFromMenu(page, table) {
  const row = table.commands.find((r) => r.command === kCommand.Paste);
  await page.keyboard.press('ContextMenu');
  await page.waitForSelector('.recipe-menu');
  await focusEntry(page, '.recipe-menu', row.text);
  await page.keyboard.press('Enter');
}

const kSetting = {
  Waveform: 0, Envelope: 1, PitchMode: 2, WaveVariation: 3, BigChange: 4, Bpo: 5, Vcf: 6, Resonance: 7, Pitch: 8,
  VcfLevel: 9,
};
const kCommand = { Copy: 0, Paste: 1, Random: 2, Mutate: 3, Undo: 4, Redo: 5 };
// Arrows by the mouse, the rest by keys on the focused slider.
const kSliderKeys = { LargeDown: 'PageUp', LargeUp: 'PageDown', ToMinimum: 'Home', ToMaximum: 'End' };

async function controlOf(page, table, setting) {
  return table.settings.find((r) => r.setting === kSetting[setting]).control;
}

async function waitForClipboardSettled(page) {
  await page.evaluate(() => new Promise((done) => setTimeout(done, 0)));
}

async function perform(page, tables, table, step) {
  switch (step.do) {
    case 'template':
      await page.click(`#${tables.templates[step.index].button}`);
      break;
    case 'choose': {
      const control = await controlOf(page, table, step.setting);
      await page.focus(`#${control}`);
      const entry = await page.$eval(`#${control}`, (e, k) => e.options[k].value, step.index);
      await page.select(`#${control}`, entry);
      break;
    }
    case 'switch': {
      const control = await controlOf(page, table, step.setting);
      const checked = await page.$eval(`#${control} input`, (e) => e.checked);
      if (checked !== step.on) await page.click(`#${control} input`);
      break;
    }
    case 'slider': {
      const control = await controlOf(page, table, step.setting);
      if (step.move === 'SmallUp' || step.move === 'SmallDown') {
        await page.click(`#${control} .arrow.${step.move === 'SmallUp' ? 'up' : 'down'}`);
      } else {
        await page.focus(`#${control}`);
        await page.keyboard.press(kSliderKeys[step.move]);
      }
      break;
    }
    case 'lock':
      await setLock(page, table, kSetting[step.setting], step.on);
      break;
    case 'unlockAll':
      await unlockAll(page, table);
      break;
    case 'command':
      if (step.command === 'Paste') await pasteFromMenu(page, table);
      else await shortcut(page, table, kCommand[step.command]);
      break;
    case 'paste':
      await page.evaluate((text) => navigator.clipboard.writeText(text), step.text);
      await shortcut(page, table, kCommand.Paste);
      break;
    case 'play':
      await page.click('#cmdPlay');
      break;
    default:
      throw new Error(`unknown step ${JSON.stringify(step)}`);
  }
  await waitForClipboardSettled(page);
  // A refused paste says why in a box; OK closes it, as a user would.
  const box = await page.waitForSelector('.message button', { timeout: kStepPause }).catch(() => null);
  if (box) {
    await box.click();
    await pause(kStepPause);
  }
}

async function downloaded(page, folder) {
  for (let wait = 0; wait < 100; ++wait) {
    const files = readdirSync(folder);
    if (files.length === 1 && !files[0].endsWith('.crdownload')) return readFileSync(join(folder, files[0]));
    await pause(100);
  }
  throw new Error(`SAVE downloaded nothing into ${folder}`);
}

export async function runSequence({ root, dist, sequence }) {
  const tables = JSON.parse(readFileSync(join(dist, 'tables.json'), 'utf8'));
  const scratch = scratchDir();
  const { server, url } = await servePage(dist);
  const browser = await launchBrowser(root);
  try {
    await browser.defaultBrowserContext().overridePermissions(url,
      ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await openPage(browser, url, { beforeLoad: recordAudio });
    const table = await menuTable(page);
    await page.evaluate((first) => {
      let next = BigInt(first);
      window.kivoraPage.model.setSeedSource(() => String(next++));
    }, sequence.seedStart);
    for (const step of sequence.steps) {
      await perform(page, tables, table, step);
      await pause(kStepPause);
    }
    await shortcut(page, table, kCommand.Copy);
    await pause(kStepPause);
    const recipe = await page.evaluate(() => navigator.clipboard.readText());
    const folder = join(scratch, 'save');
    mkdirSync(folder);
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
    await page.click('#Command9');
    const save = sha256(await downloaded(page, folder));
    if (page.kivoraErrors.length > 0) throw new Error(`the page failed: ${page.kivoraErrors.join('; ')}`);
    return { recipe, save };
  } finally {
    await browser.close();
    server.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  requireTools({ browser: true });
  const { root, dist } = options();
  const [sequencePath, outPath] = process.argv.slice(2).filter((a, k, all) => !a.startsWith('--') && !all[k - 1]?.startsWith('--'));
  const result = await runSequence({ root, dist, sequence: JSON.parse(readFileSync(sequencePath, 'utf8')) });
  writeFileSync(outPath, `${JSON.stringify(result)}\n`);
}
