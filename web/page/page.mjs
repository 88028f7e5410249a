// The window in a browser: Form1 built from the window's own layout and text
// tables (tables.json, printed by kivora-web-tables) and driven by the
// window's own model, compiled to WebAssembly with the render: every event
// goes to it, and the controls, the preview and the recipe menu show what it
// holds. The page itself plays through Web Audio, downloads for SAVE and
// talks to the clipboard. Sounds come from kivora.mjs.
import KivoraWasm from './kivora-glue.mjs';
import { load } from './kivora.mjs';

const kLowestPlaybackRate = 3000;  // Web Audio refuses slower buffers
const kDownloadName = 'kivora.wav';

const page = {
  tables: null,
  kivora: null,
  controls: {},  // by form name
  template: null,  // the chosen wav.wav's bytes; null: the built-in default
  audio: null,
  model: null,  // the window's model: settings, history, locks, throttle
  reporting: false,
};
window.kivoraPage = page;

// ---- What a screen reader hears: the window's words for its commands,
// said once through a live region, and the descriptions it keeps up to date.

// Tells a reader what a command did, once. The page's recipe menu calls it
// too.
export function announce(text) {
  const news = document.createElement('p');
  news.textContent = text;
  // A fresh node each time: the same news twice is read twice.
  page.announcer.replaceChildren(news);
}
page.announce = announce;

// A text that a control's aria-describedby points at, shown to readers only.
function readerText(id, text = '') {
  const element = document.createElement('div');
  element.id = id;
  element.textContent = text;
  document.getElementById('reader-texts').append(element);
  return element;
}

function describePreview(words) {
  document.getElementById('Picture1-description').textContent = words;
}

function showPageStatus(text) {
  const status = document.getElementById('page-status');
  status.textContent = text;
  status.hidden = false;
}

// ---- Message boxes: modal, one OK button, like the desktop's.

// A modal <dialog>: the page behind it is inert and keeps no focus; a
// reader hears its caption and text once, as it opens.
function modalDialog(className, caption) {
  const box = document.createElement('dialog');
  box.className = `dialog ${className}`;
  const bar = titleBar(caption);
  const title = bar.querySelector('.titletext');
  title.id = `${className}-caption`;
  box.setAttribute('aria-labelledby', title.id);
  box.append(bar);
  // Tab goes round its buttons; it never leaves for the browser.
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Tab') return;
    const buttons = [...box.querySelectorAll('button, textarea')];
    const at = buttons.indexOf(document.activeElement);
    const next = (at + (event.shiftKey ? buttons.length - 1 : 1)) % buttons.length;
    event.preventDefault();
    buttons[at < 0 ? 0 : next].focus();
  });
  return box;
}

function messageBox(caption, text) {
  return new Promise((resolve) => {
    const box = modalDialog('message', caption);
    const body = document.createElement('div');
    body.className = 'body';
    const message = document.createElement('div');
    message.className = 'text';
    message.id = 'message-text';
    message.textContent = text;
    box.setAttribute('aria-describedby', message.id);
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.textContent = 'OK';
    const before = document.activeElement;
    const close = () => {
      // Back to where it was while this box still stands, where it can: a
      // reader that stood on a button gone already would say nothing.
      if (!box.matches(':modal')) before?.focus?.();
      box.close();
      box.remove();
      before?.focus?.();
      resolve();
    };
    ok.addEventListener('click', close);
    box.addEventListener('cancel', (event) => {
      event.preventDefault();
      close();
    });
    box.addEventListener('keydown', (event) => {
      // Its one button is its default button too.
      if (event.key === 'Enter' && event.target !== ok) {
        event.preventDefault();
        close();
      }
      event.stopPropagation();
    });
    body.append(message, ok);
    box.append(body);
    document.body.append(box);
    // Over a dialog that is modal already, this box holds the focus by
    // itself, on a backdrop of its own: a second modal dialog remakes the
    // first for readers, and Orca, whose place was in it, then says
    // nothing of this one.
    const under = document.querySelector('dialog[open]:modal');
    if (under) {
      const backdrop = document.createElement('div');
      backdrop.className = 'backdrop';
      under.append(backdrop);
      box.setAttribute('aria-modal', 'true');
      box.classList.add('over-modal');
      under.append(box);
      const remove = box.remove.bind(box);
      box.remove = () => {
        backdrop.remove();
        remove();
      };
      box.show();
    } else {
      box.showModal();
    }
    ok.focus();
  });
}

function titleBar(caption) {
  const bar = document.createElement('div');
  bar.className = 'titlebar';
  const text = document.createElement('span');
  text.className = 'titletext';
  text.textContent = caption;
  bar.append(text);
  return bar;
}

// What failed and the technical reason, as the window's box says it.
async function reportFailure(action, error) {
  if (page.reporting) return;
  page.reporting = true;
  const sentences = page.tables.failures[action];
  const sentence = sentences[error.cause] ?? sentences.render;
  await messageBox(page.tables.title, `${sentence}\n${error.message}`);
  page.reporting = false;
}

// ---- The preview canvas: green on black, the pixels and texts of the
// model's drawing as the bridge paints them at this canvas's size.

class PreviewCanvas {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.cls();
  }
  cls() {
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
  }
  textWidth(text) {
    this.context.font = interfaceFont();
    return this.context.measureText(text).width;
  }
  paint({ pixels, texts }) {
    this.cls();
    this.context.fillStyle = '#00ff00';
    for (let k = 0; k < pixels.length; k += 2) this.context.fillRect(pixels[k], pixels[k + 1], 1, 1);
    this.context.font = interfaceFont();
    this.context.textBaseline = 'top';
    for (const { text, column, row } of texts) this.context.fillText(text, column, row);
  }
}

function interfaceFont() {
  const fonts = page.tables.fonts;
  return `${fonts.interfacePt}pt "${fonts.family}"`;
}

// ---- The scroll bar: its arrows, track, thumb and keys become the model's
// slider moves; a held arrow or track and a drag of the thumb are one
// gesture each. It shows the value the model holds.

class ScrollBar {
  constructor(element, settings, { name, valueText, setting }) {
    this.element = element;
    this.valueText = valueText;
    this.setting = setting;
    this.minimum = settings.minimum;
    this.maximum = settings.maximum;
    this.value = settings.value;
    element.classList.add('scrollbar');
    element.tabIndex = 0;
    // A slider to readers, as the window's is: named for what it sets, its
    // value said with its unit.
    element.setAttribute('role', 'slider');
    element.setAttribute('aria-label', name);
    element.setAttribute('aria-orientation', 'horizontal');
    element.setAttribute('aria-valuemin', this.minimum);
    element.setAttribute('aria-valuemax', this.maximum);
    this.down = document.createElement('div');
    this.down.className = 'arrow down';
    this.track = document.createElement('div');
    this.track.className = 'track';
    this.thumb = document.createElement('div');
    this.thumb.className = 'thumb';
    this.up = document.createElement('div');
    this.up.className = 'arrow up';
    this.track.append(this.thumb);
    element.append(this.down, this.track, this.up);
    const side = element.offsetHeight || parseInt(element.style.height, 10);
    for (const part of [this.down, this.up, this.thumb]) part.style.width = `${side}px`;
    this.holdArrow(this.down, () => Move.SmallDown);
    this.holdArrow(this.up, () => Move.SmallUp);
    this.holdArrow(this.track, (event) => (event.clientX < this.thumb.getBoundingClientRect().left ? Move.LargeDown : Move.LargeUp), true);
    this.dragThumb();
    element.addEventListener('keydown', (event) => this.key(event));
    this.show(this.value);
  }
  show(value) {
    this.value = value;
    const room = this.track.clientWidth - this.thumb.offsetWidth;
    const span = this.maximum - this.minimum;
    this.thumb.style.left = `${span > 0 ? Math.round(((value - this.minimum) * room) / span) : 0}px`;
    this.element.setAttribute('aria-valuenow', value);
    this.element.setAttribute('aria-valuetext', this.valueText(value));
  }
  move(move) {
    act(() => page.model.moveSlider(this.setting, move));
  }
  holdArrow(part, moveOf, onTrack = false) {
    let timer = null;
    let held = false;
    const stop = () => {
      clearTimeout(timer);
      timer = null;
      part.classList.remove('pressed');
      if (held) act(() => page.model.endGesture());
      held = false;
    };
    part.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || (onTrack && event.target === this.thumb)) return;
      event.preventDefault();
      this.element.focus();
      part.setPointerCapture(event.pointerId);
      part.classList.add('pressed');
      held = true;
      page.model.beginGesture();
      const move = moveOf(event);
      const repeat = (wait) => {
        if (onTrack) {
          // The track pages until the thumb reaches the pointer.
          const thumb = this.thumb.getBoundingClientRect();
          if (event.clientX >= thumb.left && event.clientX < thumb.right) return;
        }
        this.move(move);
        timer = setTimeout(() => repeat(50), wait);
      };
      repeat(400);
    });
    part.addEventListener('pointerup', stop);
    part.addEventListener('pointercancel', stop);
  }
  dragThumb() {
    let start = null;
    this.thumb.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      event.stopPropagation();
      this.element.focus();
      this.thumb.setPointerCapture(event.pointerId);
      start = { x: event.clientX, left: this.thumb.offsetLeft, value: this.value };
      page.model.beginGesture();
    });
    this.thumb.addEventListener('pointermove', (event) => {
      if (!start) return;
      const room = this.track.clientWidth - this.thumb.offsetWidth;
      const left = Math.min(room, Math.max(0, start.left + event.clientX - start.x));
      const value = this.minimum + Math.round((left * (this.maximum - this.minimum)) / Math.max(1, room));
      if (value !== this.value) act(() => page.model.dragSlider(this.setting, value));
    });
    // A release after the thumb moved is the slider's change once more.
    const release = () => {
      if (!start) return;
      const moved = this.value !== start.value;
      start = null;
      act(() => {
        page.model.endGesture();
        if (moved) page.model.releaseSlider(this.setting);
      });
    };
    this.thumb.addEventListener('pointerup', release);
    this.thumb.addEventListener('pointercancel', release);
  }
  key(event) {
    const moves = {
      ArrowLeft: Move.SmallDown, ArrowUp: Move.SmallDown, ArrowRight: Move.SmallUp, ArrowDown: Move.SmallUp,
      PageUp: Move.LargeDown, PageDown: Move.LargeUp, Home: Move.ToMinimum, End: Move.ToMaximum,
    };
    if (!(event.key in moves) || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    this.move(moves[event.key]);
  }
}

// ---- Building the window from the layout table.

function place(element, row) {
  const [left, top, width, height] = row.px;
  element.style.left = `${left}px`;
  element.style.top = `${top}px`;
  element.style.width = `${width}px`;
  element.style.height = `${height}px`;
}

function fitCaption(button) {
  // The window narrows a template button's font until its caption fits.
  const span = button.firstChild;
  const room = button.clientWidth - 4;
  const needed = span.scrollWidth;
  if (needed > room && needed > 0) span.style.transform = `scaleX(${Math.max(0.75, room / needed)})`;
}

function buildControl(row) {
  let element;
  switch (row.kind) {
    case 'button':
    case 'template': {
      element = document.createElement('button');
      element.type = 'button';
      const caption = document.createElement('span');
      caption.className = 'fit';
      element.append(caption);
      if (row.kind === 'template') {
        const tmpl = page.tables.templates.find((t) => t.button === row.name);
        caption.textContent = tmpl.caption;
        element.title = tmpl.tooltip;
        element.dataset.template = tmpl.button;
        // Named by its caption, never by its tooltip, and described as the
        // window describes it. Orca takes a button's one-character name for
        // an icon's and says its description in its place; a word joiner,
        // which nothing shows or says, keeps "鉄" its name.
        element.setAttribute('aria-label', [...tmpl.caption].length === 1 ? `${tmpl.caption}\u2060` : tmpl.caption);
        const spoken = page.tables.spoken.templates.find((t) => t.button === row.name);
        element.setAttribute('aria-describedby', readerText(`${row.name}-description`, spoken.description).id);
      } else {
        caption.textContent = row.caption;
      }
      break;
    }
    case 'list': {
      element = document.createElement('select');
      for (const entry of page.tables.lists[row.name]) element.append(new Option(entry));
      element.setAttribute('aria-label', page.tables.spoken.names[row.name]);
      element.selectedIndex = -1;
      break;
    }
    case 'scrollbar':
      element = document.createElement('div');
      break;
    case 'label':
      element = document.createElement('div');
      element.className = 'label1';
      element.textContent = row.caption;
      break;
    case 'frame': {
      element = document.createElement('div');
      element.classList.add('frame');
      element.setAttribute('role', 'group');
      const etch = document.createElement('div');
      etch.className = 'etch';
      element.append(etch);
      if (row.caption) {
        const caption = document.createElement('span');
        caption.className = 'caption';
        caption.id = `${row.name}-caption`;
        caption.textContent = row.caption;
        element.append(caption);
        element.setAttribute('aria-labelledby', caption.id);
      } else {
        element.setAttribute('aria-label', page.tables.spoken.names[row.name]);
      }
      break;
    }
    case 'checkbox': {
      element = document.createElement('label');
      element.className = 'checkbox';
      const box = document.createElement('input');
      box.type = 'checkbox';
      const text = document.createElement('span');
      text.textContent = row.caption;
      element.append(box, text);
      break;
    }
    case 'picture': {
      element = document.createElement('div');
      element.className = 'picture';
      // A drawing to readers, reached by Tab as on the desktop, named and
      // then described in the window's words as each drawing is made. In
      // its name: Chromium gives an image's description twice over.
      element.setAttribute('role', 'img');
      element.tabIndex = 0;
      element.setAttribute('aria-labelledby', [
        readerText(`${row.name}-name`, page.tables.spoken.names[row.name]).id,
        readerText(`${row.name}-description`, page.tables.spoken.previews.nothing).id,
      ].join(' '));
      const canvas = document.createElement('canvas');
      canvas.width = row.px[2] - 4;  // inside the sunken border
      canvas.height = row.px[3] - 4;
      element.append(canvas);
      break;
    }
    default:
      throw new Error(`unknown control kind ${row.kind}`);
  }
  element.classList.add('control');
  element.id = row.name;
  element.dataset.control = row.name;
  place(element, row);
  if (row.hidden) element.hidden = true;
  return element;
}

// "SAVE" as the window draws it: the family has no bold or italic face, so
// the upright letters are sheared for italic and stroked for bold.
function drawSaveCaption(button) {
  const fonts = page.tables.fonts;
  button.style.font = `${fonts.savePt}pt "${fonts.family}"`;
  const caption = button.querySelector('.fit');
  if (fonts.saveItalic) caption.style.transform = `skewX(${-Math.atan(fonts.saveSlant)}rad)`;
  if (fonts.saveBold) caption.style.webkitTextStroke = `${(fonts.savePt * 96 / 72) * fonts.saveStroke}px currentColor`;
}

function buildForm1() {
  const form = document.getElementById('Form1');
  const [width, height] = page.tables.form1.size;
  form.style.width = `${width}px`;
  form.style.height = `${height}px`;
  const containers = { '': form };
  for (const row of page.tables.form1.controls) {
    const element = buildControl(row);
    containers[row.parent].append(element);
    if (row.kind === 'frame') containers[row.name] = element;
    page.controls[row.name] = element;
  }
  const c = page.controls;
  drawSaveCaption(c.Command9);
  page.preview = new PreviewCanvas(c.Picture1.querySelector('canvas'));
  const spokenValue = {
    HScroll1: (value) => `${value}${page.tables.texts.hz}`,
    HScroll2: (value) => `${value}`,
  };
  for (const settings of page.tables.scrollBars) {
    page[settings.name] = new ScrollBar(c[settings.name], settings, {
      name: page.tables.spoken.names[settings.name], valueText: spokenValue[settings.name],
      setting: settingOf(settings.name),
    });
  }
  fitToFont();
  c.cmdPlay.disabled = true;
}

// What depends on the font's measures: a frame's etched line through the
// middle of its caption, the template buttons' narrowed captions.
function fitToFont() {
  const form = document.getElementById('Form1');
  for (const frame of form.querySelectorAll('.frame')) {
    const caption = frame.querySelector(':scope > .caption');
    frame.querySelector(':scope > .etch').style.top = caption ? `${Math.floor(caption.offsetHeight / 2)}px` : '0';
  }
  for (const button of form.querySelectorAll('[data-template]')) {
    button.firstChild.style.transform = '';
    fitCaption(button);
  }
}

// ---- The model's state on the controls. Every event goes to the model;
// then the controls show what it holds.

const check = (name) => page.controls[name].querySelector('input');

// Runs one of the model's actions and shows what it leaves; the address
// follows a change of the settings.
function act(action) {
  const before = page.recipe;
  action();
  show();
  if (page.recipe !== before) followInAddress();
}

function show() {
  const c = page.controls;
  const settings = page.model.settings();
  page.settings = settings;
  page.recipe = page.model.copiedLine();
  c.Combo1.selectedIndex = settings.waveform;
  c.Combo2.selectedIndex = settings.envelope;
  c.Combo3.selectedIndex = settings.pitchMode;
  for (const [name, field] of kSwitches) check(name).checked = settings[field];
  page.HScroll1.show(settings.pitch);
  page.HScroll2.show(settings.vcfLevel);
  c.Label1.textContent = page.model.pitchLabel();
  showPreview();
}

const kSwitches = [['Check1', 'waveVariation'], ['Check2', 'bigChange'], ['Check3', 'bpo'], ['Check4', 'vcf'], ['Check5', 'resonance']];

function showPreview() {
  const canvas = page.preview;
  const painted = page.model.preview(canvas.canvas.width, canvas.canvas.height, (text) => canvas.textWidth(text));
  canvas.paint(painted);
  page.redrawPreview = showPreview;
  if (painted.setting >= 0) describePreview(previewWords(painted));
}

// The preview's words, as the window says them: what drew it, then what
// the drawing looks like.
function previewWords({ setting, words }) {
  const control = page.menuTable.settings[setting].control;
  const names = page.tables.spoken.names;
  const element = page.controls[control];
  if (element.matches('select')) return `${names[control]}「${element.options[element.selectedIndex].text}」：${words}`;
  if (control.startsWith('Check')) return `「${element.querySelector('span').textContent}」：${words}`;
  return `${names[control]} ${page[control].value}：${words}`;
}

// The address carries the settings once the user changes them: the short
// link the model writes, nothing for the defaults. Until then it keeps what
// was opened, good or bad.
function followInAddress() {
  if (!page.ready) return;
  const link = page.model.link();
  const address = `${location.pathname}${location.search}${link ? `#${link}` : ''}`;
  if (`${location.pathname}${location.search}${location.hash}` !== address) history.replaceState(null, '', address);
}

// A #recipe link sets the controls as a paste does; a refused one leaves
// them and the address as they are and says which word is wrong.
function openLink(hash) {
  const fragment = hash.replace(/^#/, '');
  const status = document.getElementById('page-status');
  status.hidden = true;
  if (!fragment) return;
  const read = page.model.openLink(fragment);
  show();
  if (!read.ok) showPageStatus(read.refusal);
  else if (read.note) showPageStatus(read.note);
}

// ---- Web Audio: every accepted play is a new source; all of them meet in
// one node that clamps their sum to [-1, 1], as the window's mixer does.

function audioOutput() {
  if (!page.audio) {
    const context = new AudioContext();
    const clamp = context.createWaveShaper();
    clamp.curve = new Float32Array([-1, 1]);
    clamp.connect(context.destination);
    page.audio = { context, clamp };
  }
  if (page.audio.context.state === 'suspended') page.audio.context.resume();
  return page.audio;
}

// The sound buffer's bytes as the template's frames: 8-bit as (b - 128) / 128,
// 16-bit as signed / 32768. Rates Web Audio refuses are repeated sample by
// sample up to one it takes; the bytes themselves are never changed.
export function playbackBuffer(context, sound) {
  const bytesPerSample = sound.bits / 8;
  const frames = Math.floor(sound.bytes.length / (bytesPerSample * sound.channels));
  const factor = Math.max(1, Math.ceil(kLowestPlaybackRate / sound.rate));
  const buffer = context.createBuffer(sound.channels, Math.max(1, frames * factor), sound.rate * factor);
  const view = new DataView(sound.bytes.buffer, sound.bytes.byteOffset, sound.bytes.byteLength);
  for (let channel = 0; channel < sound.channels; ++channel) {
    const data = buffer.getChannelData(channel);
    for (let frame = 0; frame < frames; ++frame) {
      const offset = (frame * sound.channels + channel) * bytesPerSample;
      const value = bytesPerSample === 1 ? (view.getUint8(offset) - 128) / 128 : view.getInt16(offset, true) / 32768;
      data.fill(value, frame * factor, (frame + 1) * factor);
    }
  }
  return buffer;
}

// What only the page can do for the model: play (false when the sound
// could not start, which the page has told), tell, copy.
const pageFace = {
  play(settings) {
    try {
      const sound = page.kivora.renderSamples(page.kivora.recipeOf(settings), page.template ?? undefined);
      const { context, clamp } = audioOutput();
      const source = context.createBufferSource();
      source.buffer = playbackBuffer(context, sound);
      source.connect(clamp);
      source.start();
      page.controls.cmdPlay.disabled = false;
      return true;
    } catch (error) {
      page.playFailure = reportFailure('play', error);
      return false;
    }
  },
  // The model's one message: why a paste was refused.
  message(text) {
    page.refused = true;
    messageBox(page.tables.title, text);
  },
  clipboard(text) {
    const copied = navigator.clipboard?.writeText ? navigator.clipboard.writeText(text) : Promise.reject();
    copied.then(() => tell(Command.Copy, true), () => recipeTextBox(Command.Copy, text));
  },
};

// ---- The handlers: each forwards its event to the model.

async function pickSaveFile() {
  if (typeof window.showSaveFilePicker !== 'function') return 'download';
  try {
    return await window.showSaveFilePicker({
      suggestedName: kDownloadName,
      types: [{ description: '(*.WAV)', accept: { 'audio/wav': ['.wav', '.WAV'] } }],
    });
  } catch (error) {
    return error.name === 'AbortError' ? null : 'download';
  }
}

function download(bytes) {
  const url = URL.createObjectURL(new Blob([bytes], { type: 'audio/wav' }));
  const link = document.createElement('a');
  link.href = url;
  link.download = kDownloadName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Plays, asks for a file, renders afresh and writes it; cancelling ends it.
async function Command9_Click() {
  if (!page.model.save()) {
    await page.playFailure;
    return;
  }
  const target = await pickSaveFile();
  if (target === null) return;
  try {
    const bytes = page.kivora.savedWav(page.recipe, page.template ?? undefined);
    if (target === 'download') {
      download(bytes);
    } else {
      const stream = await target.createWritable();
      await stream.write(bytes);
      await stream.close();
    }
    announce(`${page.tables.spoken.saved}${target === 'download' ? kDownloadName : target.name}`);
  } catch (error) {
    reportFailure('save', error.cause ? error : { cause: 'write', message: error.message });
  }
}

function Template_Click(index) {
  const tmpl = page.tables.templates[index];
  act(() => page.model.clickTemplate(index));
  announce(`${tmpl.caption}：${page.tables.spoken.templates[index].sets}`);
}

// ---- The recipe menu: the model's commands and locks, on a right click,
// the Menu key or Shift+F10, and each command on its shortcut anywhere in
// the window.

// The model's enums, by their order.
const Move = { SmallDown: 0, SmallUp: 1, LargeDown: 2, LargeUp: 3, ToMinimum: 4, ToMaximum: 5 };
const Command = { Copy: 0, Paste: 1, Random: 2, Mutate: 3, Undo: 4, Redo: 5 };

function commandRow(command) {
  return page.menuTable.commands.find((row) => row.command === command);
}

function runCommand(command) {
  if (!page.ready) return;
  if (command === Command.Paste) {
    pasteFromClipboard();
    return;
  }
  const possible = page.model.enabled(command);
  const before = page.settings;
  act(() => page.model.run(command));
  // Copy tells once the clipboard has it.
  if (command !== Command.Copy) tell(command, possible, before);
}

// What a reader hears once a command ran, or why it did nothing.
function tell(command, possible, before) {
  const row = commandRow(command);
  if (!possible) {
    if (row.nothing) announce(row.nothing);
    return;
  }
  if (command === Command.Copy) {
    announce(row.done);
    return;
  }
  const changes = page.core.changeWords(before, page.settings);
  announce(`${row.done}：${changes || page.menuTable.noChange}`);
}

async function pasteFromClipboard() {
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    recipeTextBox(Command.Paste, '');
    return;
  }
  pasteText(text);
}

function pasteText(text) {
  const before = page.settings;
  page.refused = false;
  act(() => page.model.paste(text));
  // A refused paste has said why in its box.
  if (!page.refused) tell(Command.Paste, true, before);
}

// Where the browser keeps its clipboard to itself: the recipe in a text box
// to copy from, or an empty one to paste into.
function recipeTextBox(command, text) {
  const row = commandRow(command);
  const box = modalDialog('recipe-text', row.text);
  const body = document.createElement('div');
  body.className = 'body';
  const field = document.createElement('textarea');
  field.value = text;
  field.readOnly = command === Command.Copy;
  field.spellcheck = false;
  field.setAttribute('aria-label', row.text);
  const ok = document.createElement('button');
  ok.type = 'button';
  ok.textContent = 'OK';
  const before = document.activeElement;
  const close = () => {
    box.close();
    box.remove();
    before?.focus?.();
  };
  ok.addEventListener('click', () => {
    const value = field.value;
    close();
    if (command === Command.Paste) pasteText(value);
  });
  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    close();
  });
  box.addEventListener('keydown', (event) => event.stopPropagation());
  body.append(field, ok);
  box.append(body);
  document.body.append(box);
  box.showModal();
  field.focus();
  field.select();
}

class RecipeMenu {
  constructor(table) {
    this.table = table;
    this.root = null;
    this.before = null;
  }
  get open() { return this.root !== null; }

  // At a point of the viewport; from the keyboard with its first entry
  // highlighted, so a reader says it and Enter runs it.
  popup(x, y, fromKeyboard) {
    if (!page.ready || document.querySelector('dialog[open]')) return;
    this.close(false);
    this.before = document.activeElement;
    this.root = this.build(this.table.name, this.entries(), null);
    document.body.append(this.root);
    this.place(this.root, x, y);
    this.root.addEventListener('focusout', (event) => {
      if (this.root && !this.root.contains(event.relatedTarget)) this.close(false);
    });
    if (fromKeyboard) this.items(this.root)[0]?.focus();
    else this.root.focus();
  }

  entries() {
    const model = page.model;
    const list = [];
    for (const row of this.table.commands) {
      if (row.command === Command.Undo) list.push({ submenu: this.lockEntries(), text: this.table.locksName });
      if (row.separatorBefore) list.push({ separator: true });
      list.push({
        text: row.text, shortcut: row.shortcut, keys: [row.shortcut, row.otherShortcut].filter(Boolean),
        enabled: model.enabled(row.command), run: () => runCommand(row.command),
      });
    }
    return list;
  }

  lockEntries() {
    const model = page.model;
    return [
      ...this.table.settings.map((row) => ({
        text: row.name, checked: model.locked(row.setting),
        run: () => model.setLock(row.setting, !model.locked(row.setting)),
      })),
      { separator: true },
      { text: this.table.unlockAll, run: () => model.unlockAll() },
    ];
  }

  build(name, entries, parentItem) {
    const menu = document.createElement('div');
    menu.className = 'recipe-menu';
    menu.setAttribute('role', 'menu');
    menu.setAttribute('aria-label', name);
    menu.tabIndex = -1;
    for (const entry of entries) {
      if (entry.separator) {
        const line = document.createElement('div');
        line.className = 'separator';
        line.setAttribute('role', 'separator');
        menu.append(line);
        continue;
      }
      const item = document.createElement('div');
      item.tabIndex = -1;
      const text = document.createElement('span');
      text.className = 'text';
      text.textContent = entry.text;
      const keys = document.createElement('span');
      keys.className = 'keys';
      keys.textContent = entry.shortcut ?? '';
      item.append(text, keys);
      if ('checked' in entry) {
        item.setAttribute('role', 'menuitemcheckbox');
        item.setAttribute('aria-checked', String(entry.checked));
      } else {
        item.setAttribute('role', 'menuitem');
      }
      // The shortcut in the entry's name too: readers otherwise hear none.
      item.setAttribute('aria-label', entry.shortcut ? `${entry.text} ${entry.shortcut}` : entry.text);
      if (entry.keys?.length) item.setAttribute('aria-keyshortcuts', entry.keys.map((k) => k.replace('Ctrl', 'Control')).join(' '));
      if (entry.enabled === false) item.setAttribute('aria-disabled', 'true');
      if (entry.submenu) {
        item.setAttribute('aria-haspopup', 'menu');
        item.setAttribute('aria-expanded', 'false');
        item.classList.add('has-submenu');
        item.kivoraSubmenu = entry.submenu;
        item.addEventListener('click', () => this.openSubmenu(item, true));
        item.addEventListener('pointerenter', () => this.openSubmenu(item, false));
      } else {
        item.addEventListener('click', () => this.activate(item, entry));
        item.addEventListener('pointerenter', () => {
          this.closeSubmenuOf(menu);
          item.focus();
        });
      }
      menu.append(item);
    }
    menu.addEventListener('keydown', (event) => this.key(event, menu, parentItem));
    menu.addEventListener('contextmenu', (event) => event.preventDefault());
    return menu;
  }

  // Inside the viewport, as a desktop menu stays on the screen.
  place(menu, x, y) {
    menu.style.left = '0px';
    menu.style.top = '0px';
    const { width, height } = menu.getBoundingClientRect();
    menu.style.left = `${Math.max(0, Math.min(x, innerWidth - width))}px`;
    menu.style.top = `${Math.max(0, Math.min(y, innerHeight - height))}px`;
  }

  items(menu) {
    return [...menu.children].filter((e) => e.getAttribute('role')?.startsWith('menuitem') && e.getAttribute('aria-disabled') !== 'true');
  }

  openSubmenu(item, focusFirst) {
    const menu = item.parentElement;
    if (!item.kivoraSubmenuOpen) {
      this.closeSubmenuOf(menu);
      const submenu = this.build(item.getAttribute('aria-label'), item.kivoraSubmenu, item);
      submenu.classList.add('submenu');
      this.root.append(submenu);
      const box = item.getBoundingClientRect();
      this.place(submenu, box.right - 3, box.top - 3);
      item.kivoraSubmenuOpen = submenu;
      item.setAttribute('aria-expanded', 'true');
      item.setAttribute('aria-controls', submenu.id = `${menu.id || 'recipe-menu'}-locks`);
    }
    if (focusFirst) this.items(item.kivoraSubmenuOpen)[0]?.focus();
    else item.focus();
  }

  closeSubmenuOf(menu) {
    for (const item of menu.children) {
      if (!item.kivoraSubmenuOpen) continue;
      // The focus stays in the menu, so that it does not close as well.
      if (item.kivoraSubmenuOpen.contains(document.activeElement)) item.focus();
      item.kivoraSubmenuOpen.remove();
      item.kivoraSubmenuOpen = null;
      item.setAttribute('aria-expanded', 'false');
    }
  }

  key(event, menu, parentItem) {
    event.stopPropagation();
    const items = this.items(menu);
    const at = items.indexOf(document.activeElement);
    const focus = (k) => items[(k + items.length) % items.length]?.focus();
    const item = items[at];
    switch (event.key) {
      case 'ArrowDown': focus(at + 1); break;
      case 'ArrowUp': focus(at < 0 ? -1 : at - 1); break;
      case 'Home': focus(0); break;
      case 'End': focus(-1); break;
      case 'ArrowRight':
        if (item?.kivoraSubmenu) this.openSubmenu(item, true);
        break;
      case 'ArrowLeft':
        if (parentItem) {
          this.closeSubmenuOf(parentItem.parentElement);
          parentItem.focus();
        }
        break;
      case 'Escape':
        if (parentItem) {
          this.closeSubmenuOf(parentItem.parentElement);
          parentItem.focus();
        } else {
          this.close(true);
        }
        break;
      case 'Enter':
      case ' ':
        if (item) item.click();
        break;
      case 'Tab':
        this.close(true);
        break;
      default:
        return;
    }
    event.preventDefault();
  }

  activate(item, entry) {
    if (item.getAttribute('aria-disabled') === 'true') return;
    this.close(true);
    entry.run();
  }

  close(restoreFocus) {
    if (!this.root) return;
    const root = this.root;
    this.root = null;
    root.remove();
    if (restoreFocus) this.before?.focus?.();
  }
}

function connectMenu() {
  page.menu = new RecipeMenu(page.menuTable);
  const form = document.getElementById('form1-window');
  form.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    if (page.menu.open) return;
    // From the keyboard the browser gives no pointer: the menu opens on the
    // focused control.
    if (event.button !== 2) {
      openMenuOnFocus();
      return;
    }
    page.menu.popup(event.clientX, event.clientY, false);
  });
  document.addEventListener('pointerdown', (event) => {
    if (page.menu.open && !page.menu.root.contains(event.target)) page.menu.close(false);
  }, true);
  document.addEventListener('keydown', (event) => {
    if (document.querySelector('dialog[open]') || page.menu.open) return;
    // The window's keys, in the window: the page's header keeps the browser's.
    if (event.target !== document.body && !event.target.closest?.('#form1-window')) return;
    if ((event.key === 'F10' && event.shiftKey) || event.key === 'ContextMenu') {
      event.preventDefault();
      openMenuOnFocus();
      return;
    }
    if (!event.ctrlKey || event.altKey || event.metaKey) return;
    const command = shortcutCommand(event);
    if (command === undefined) return;
    // Text the user selected on the page is what Ctrl+C copies.
    if (command === Command.Copy && getSelection()?.toString()) return;
    event.preventDefault();
    runCommand(command);
  });
}

function openMenuOnFocus() {
  const focus = document.activeElement?.closest('#Form1 [data-control]') ?? page.controls.cmdPlay;
  const box = focus.getBoundingClientRect();
  page.menu.popup(box.left + box.width / 2, box.top + box.height / 2, true);
}

// Ctrl+letter, and Ctrl+Shift+letter, as the menu's rows give them.
function shortcutCommand(event) {
  const letter = event.code.startsWith('Key') ? event.code.slice(3) : event.key.toUpperCase();
  const pressed = `Ctrl+${event.shiftKey ? 'Shift+' : ''}${letter}`;
  return page.menuTable.commands.find((row) => row.shortcut === pressed || row.otherShortcut === pressed)?.command;
}

// ---- The About box, from its own layout table.

function Command21_Click() {
  const about = page.tables.about;
  const box = modalDialog('about', about.caption);
  box.id = 'frmAbout';
  const body = document.createElement('div');
  body.className = 'body';
  body.style.width = `${about.size[0]}px`;
  body.style.height = `${about.size[1]}px`;
  const texts = {
    lblTitle: page.tables.title,
    lblVersion: about.version,
    lblDescription: about.description,
  };
  for (const row of about.controls) {
    let element;
    if (row.kind === 'button') {
      element = document.createElement('button');
      element.type = 'button';
      // "&S": the S underlined, Alt+S presses it.
      const access = row.caption.indexOf('&');
      if (access >= 0) {
        element.append(row.caption.slice(0, access));
        const key = document.createElement('u');
        key.textContent = row.caption[access + 1];
        element.append(key, row.caption.slice(access + 2));
        element.accessKey = row.caption[access + 1].toLowerCase();
      } else {
        element.textContent = row.caption;
      }
    } else if (row.kind === 'picture') {
      element = document.createElement('div');
      element.className = 'icon';
      const icon = document.createElement('img');
      icon.src = page.tables.icon;
      icon.alt = '';
      element.append(icon);
    } else {
      element = document.createElement('div');
      element.className = `lbl${row.name === 'lblDescription' || row.name === 'lblDisclaimer' ? ' wrap' : ''}`;
      element.textContent = texts[row.name] ?? row.caption;
    }
    element.classList.add('control');
    element.id = `frmAbout-${row.name}`;
    element.dataset.control = row.name;
    place(element, row);
    body.append(element);
  }
  for (const line of about.lines) {
    const element = document.createElement('div');
    element.className = 'line';
    element.style.left = `${line.x1}px`;
    element.style.top = `${line.y1}px`;
    element.style.width = `${line.x2 - line.x1 + 1}px`;
    element.style.height = `${line.width}px`;
    element.style.background = `rgb(${line.colour.join(',')})`;
    body.append(element);
  }
  box.append(body);
  // Read once as it opens: its caption, then its texts.
  box.setAttribute('aria-describedby',
    ['lblTitle', 'lblVersion', 'lblDescription', 'lblDisclaimer'].map((name) => `frmAbout-${name}`).join(' '));
  document.body.append(box);
  const close = () => {
    box.close();
    box.remove();
    page.controls.Command21.focus();
  };
  // Esc presses OK, the cancel button; Enter presses the focused button, as
  // a button does by itself, and OK, the default button, from anywhere else.
  box.addEventListener('cancel', (event) => {
    event.preventDefault();
    close();
  });
  box.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && !event.target.matches('button')) {
      event.preventDefault();
      close();
    }
  });
  const ok = body.querySelector('[data-control="cmdOK"]');
  ok.addEventListener('click', close);
  body.querySelector('[data-control="cmdSysInfo"]').addEventListener('click', () => {
    // A page cannot start the system's information tool.
    messageBox(page.tables.title, about.sysInfoUnavailable);
  });
  box.showModal();
  ok.focus();
}

// ---- The header: the template choice and the link.

function templateChosen(name, bytes) {
  try {
    page.kivora.checkTemplate(bytes);
  } catch (error) {
    reportFailure('play', error);
    return false;
  }
  page.template = bytes;
  document.getElementById('template-name').textContent = name;
  return true;
}

function connectHeader() {
  const file = document.getElementById('template-file');
  file.addEventListener('change', async () => {
    const chosen = file.files[0];
    if (!chosen) return;
    templateChosen(chosen.name, new Uint8Array(await chosen.arrayBuffer()));
    file.value = '';
  });
  document.getElementById('template-default').addEventListener('click', () => {
    page.template = null;
    document.getElementById('template-name').textContent = '既定';
  });
  document.getElementById('copy-link').addEventListener('click', async () => {
    followInAddress();
    const status = document.getElementById('link-status');
    try {
      await navigator.clipboard.writeText(location.href);
      status.textContent = 'コピーしました';
    } catch {
      status.textContent = location.href;
    }
  });
}

// What the mouse is told on hover the keyboard is told on focus: the
// button's tooltip, below it. Readers have it as the description already.
function showTooltipOnKeyboardFocus(button) {
  let tip = null;
  const hide = () => {
    tip?.remove();
    tip = null;
  };
  button.addEventListener('focus', () => {
    if (!button.matches(':focus-visible')) return;
    tip = document.createElement('div');
    tip.className = 'tooltip';
    tip.setAttribute('aria-hidden', 'true');
    tip.textContent = button.title;
    const box = button.getBoundingClientRect();
    tip.style.left = `${box.left}px`;
    tip.style.top = `${box.bottom}px`;
    document.body.append(tip);
  });
  for (const event of ['blur', 'pointerdown', 'keydown']) button.addEventListener(event, hide);
}

// The model's setting for a control's form name.
function settingOf(control) {
  return page.menuTable.settings.find((row) => row.control === control).setting;
}

function connectHandlers() {
  const c = page.controls;
  c.cmdPlay.addEventListener('click', () => page.model.play());
  for (const name of ['Combo1', 'Combo2', 'Combo3']) {
    c[name].addEventListener('change', () => act(() => page.model.chooseEntry(settingOf(name), c[name].selectedIndex)));
  }
  for (const [name] of kSwitches) {
    check(name).addEventListener('change', () => act(() => page.model.setSwitch(settingOf(name), check(name).checked)));
  }
  page.tables.templates.forEach((tmpl, index) => {
    c[tmpl.button].addEventListener('click', () => Template_Click(index));
    showTooltipOnKeyboardFocus(c[tmpl.button]);
  });
  c.Command9.addEventListener('click', Command9_Click);
  c.Command21.addEventListener('click', Command21_Click);
  window.addEventListener('hashchange', () => openLink(location.hash));
}

// The font may arrive after Play is ready: then what it measures is fitted
// again and the preview drawn again in it.
function fontArrived() {
  fitToFont();
  page.redrawPreview?.();
}

async function start() {
  // The module and the wasm were asked for with the page (index.html's
  // preloads); the tables come meanwhile.
  const wasm = fetch('kivora.wasm').then((response) => {
    if (!response.ok) throw new Error(`kivora.wasm: ${response.status} ${response.statusText}`);
    return response.arrayBuffer();
  }).then((bytes) => new Uint8Array(bytes));
  const loading = load({ wasm });
  const cores = wasm.then((wasmBinary) => KivoraWasm({ wasmBinary }));
  loading.catch(() => {});
  cores.catch(() => {});
  const response = await fetch('tables.json');
  page.tables = await response.json();
  const fonts = page.tables.fonts;
  const face = new FontFace(fonts.family, "url(kivora-font.woff2) format('woff2'), url(kivora-font.ttf) format('truetype')", { display: 'swap' });
  document.fonts.add(face);
  const fontLoading = face.load();
  fontLoading.catch(() => {});  // awaited, and its failure handled, once Play is ready
  document.documentElement.style.setProperty('--interface-family', `"${fonts.family}"`);
  document.documentElement.style.setProperty('--interface-size', `${fonts.interfacePt}pt`);
  document.title = page.tables.title;
  document.querySelector('#form1-window .titletext').textContent = page.tables.title;
  document.querySelector('#form1-window .titleicon').src = page.tables.icon;

  const texts = document.createElement('div');
  texts.id = 'reader-texts';
  texts.hidden = true;
  page.announcer = document.createElement('div');
  page.announcer.id = 'announcer';
  page.announcer.className = 'reader-only';
  page.announcer.setAttribute('role', 'status');
  page.announcer.setAttribute('aria-live', 'polite');
  document.querySelector('main').append(texts, page.announcer);
  const core = await cores;
  page.core = core;
  page.menuTable = core.menu();
  buildForm1();
  page.kivora = await loading;
  page.model = new core.Window(pageFace);
  connectHandlers();
  connectHeader();
  connectMenu();
  const opened = location.hash;
  // Start-up: the lists' first entries, which draw the first previews.
  page.model.start();
  show();
  page.ready = true;
  openLink(opened);
  page.controls.cmdPlay.disabled = false;
  // As the window starts: the focus on Play.
  page.controls.cmdPlay.focus();
  document.body.dataset.playable = 'true';
  try {
    await fontLoading;
    fontArrived();
  } catch (error) {
    // The page works on in the browser's own font.
    console.warn(`kivora-font: ${error.message ?? error}`);
  }
  document.body.dataset.ready = 'true';
}

window.addEventListener('error', (event) => showPageStatus(`エラー: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => showPageStatus(`エラー: ${event.reason?.message ?? event.reason}`));
start().catch((error) => {
  showPageStatus(`Kivora を読み込めませんでした: ${error.message}`);
});
