// The window in a browser: Form1 built from the window's own layout and text
// tables (tables.json, printed by kivora-web-tables), its handlers as the
// desktop runs them, Play through Web Audio and SAVE as a download. Sounds
// come from kivora.mjs, the desktop's render compiled to WebAssembly.
import { load } from './kivora.mjs';

const kPlayInterval = 0.12;  // seconds from the end of the last accepted play
const kLowestPlaybackRate = 3000;  // Web Audio refuses slower buffers
const kDownloadName = 'kivora.wav';

const page = {
  tables: null,
  kivora: null,
  controls: {},  // by form name
  template: null,  // the chosen wav.wav's bytes; null: the built-in default
  audio: null,
  lastPlay: null,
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
    const buttons = [...box.querySelectorAll('button')];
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

// ---- The preview canvas: the window's PreviewCanvas, pixel for pixel.

class PreviewCanvas {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d');
    this.extent = 1;
    this.x = 0;
    this.y = 0;
    this.cls();
  }
  cls() {
    this.context.fillStyle = '#000';
    this.context.fillRect(0, 0, this.canvas.width, this.canvas.height);
    this.x = 0;
    this.y = 0;
  }
  setScaleWidth(extent) { this.extent = extent; }
  toPixel(x, y) {
    return [Math.floor((x * this.canvas.width) / this.extent), Math.floor(((y + 1) * this.canvas.height) / 2)];
  }
  setPixel(column, row) {
    if (column < 0 || row < 0 || column >= this.canvas.width || row >= this.canvas.height) return;
    this.context.fillStyle = '#00ff00';
    this.context.fillRect(column, row, 1, 1);
  }
  pset(x, y) {
    const [column, row] = this.toPixel(x, y);
    this.setPixel(column, row);
    this.moveTo(x, y);
  }
  lineTo(x, y) {
    let [column, row] = this.toPixel(this.x, this.y);
    const [toColumn, toRow] = this.toPixel(x, y);
    const dx = Math.abs(toColumn - column);
    const dy = -Math.abs(toRow - row);
    const stepX = column < toColumn ? 1 : -1;
    const stepY = row < toRow ? 1 : -1;
    let error = dx + dy;
    for (;;) {
      this.setPixel(column, row);
      if (column === toColumn && row === toRow) break;
      const twice = 2 * error;
      if (twice >= dy) {
        error += dy;
        column += stepX;
      }
      if (twice <= dx) {
        error += dx;
        row += stepY;
      }
    }
    this.moveTo(x, y);
  }
  moveTo(x, y) {
    this.x = x;
    this.y = y;
  }
  print(text) {
    const [column, row] = this.toPixel(this.x, this.y);
    this.context.font = interfaceFont();
    this.context.fillStyle = '#00ff00';
    this.context.textBaseline = 'top';
    this.context.fillText(text, column, row);
  }
  textWidth(text) {
    this.context.font = interfaceFont();
    return (this.context.measureText(text).width * this.extent) / this.canvas.width;
  }
}

function interfaceFont() {
  const fonts = page.tables.fonts;
  return `${fonts.interfacePt}pt "${fonts.family}"`;
}

function draws(shape) {
  const canvas = page.preview;
  canvas.cls();
  canvas.setScaleWidth(shape.length - 1);
  canvas.pset(0, shape[0]);
  for (let k = 1; k < shape.length; ++k) canvas.lineTo(k, shape[k]);
}

function drawVcfPlot(vcfLevel, extent) {
  const canvas = page.preview;
  const texts = page.tables.texts;
  canvas.cls();
  canvas.setScaleWidth(extent);
  canvas.moveTo(0, -0.5);
  canvas.lineTo(vcfLevel, -0.5);
  canvas.lineTo(vcfLevel, 0.5);
  canvas.lineTo(extent, 0.5);
  canvas.moveTo(0, 0);
  canvas.print(texts.low);
  canvas.moveTo(extent - canvas.textWidth(texts.high), 0);
  canvas.print(texts.high);
}

// ---- The scroll bar: arrows step by the small change, the track by the
// large change, the thumb drags. Scroll while dragging, Change when a
// value change has ended.

class ScrollBar {
  constructor(element, settings, onEvent, { name, valueText }) {
    this.element = element;
    this.valueText = valueText;
    this.minimum = settings.minimum;
    this.maximum = settings.maximum;
    this.smallChange = settings.smallChange;
    this.largeChange = settings.largeChange;
    this.value = settings.value;
    this.onEvent = onEvent;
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
    this.holdArrow(this.down, () => -this.smallChange);
    this.holdArrow(this.up, () => this.smallChange);
    this.holdArrow(this.track, (event) => (event.clientX < this.thumb.getBoundingClientRect().left ? -this.largeChange : this.largeChange), true);
    this.dragThumb();
    element.addEventListener('keydown', (event) => this.key(event));
    this.show();
  }
  clamp(value) { return Math.min(this.maximum, Math.max(this.minimum, value)); }
  show() {
    const room = this.track.clientWidth - this.thumb.offsetWidth;
    const span = this.maximum - this.minimum;
    this.thumb.style.left = `${span > 0 ? Math.round(((this.value - this.minimum) * room) / span) : 0}px`;
    this.element.setAttribute('aria-valuenow', this.value);
    this.element.setAttribute('aria-valuetext', this.valueText(this.value));
  }
  // By code: a change runs Change, as an assignment does on the desktop.
  setValue(value, silent = false) {
    const next = this.clamp(value);
    if (next === this.value) return;
    this.value = next;
    this.show();
    if (!silent) this.onEvent('change');
  }
  step(delta) {
    const next = this.clamp(this.value + delta);
    if (next === this.value) return;
    this.value = next;
    this.show();
    this.onEvent('change');
  }
  holdArrow(part, delta, onTrack = false) {
    let timer = null;
    const stop = () => {
      clearTimeout(timer);
      timer = null;
      part.classList.remove('pressed');
    };
    part.addEventListener('pointerdown', (event) => {
      if (event.button !== 0 || (onTrack && event.target === this.thumb)) return;
      event.preventDefault();
      this.element.focus();
      part.setPointerCapture(event.pointerId);
      part.classList.add('pressed');
      const change = delta(event);
      const repeat = (wait) => {
        if (onTrack) {
          // The track pages until the thumb reaches the pointer.
          const thumb = this.thumb.getBoundingClientRect();
          if (event.clientX >= thumb.left && event.clientX < thumb.right) return;
        }
        this.step(change);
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
    });
    this.thumb.addEventListener('pointermove', (event) => {
      if (!start) return;
      const room = this.track.clientWidth - this.thumb.offsetWidth;
      const left = Math.min(room, Math.max(0, start.left + event.clientX - start.x));
      const next = this.clamp(this.minimum + Math.round((left * (this.maximum - this.minimum)) / Math.max(1, room)));
      if (next === this.value) return;
      this.value = next;
      this.show();
      this.onEvent('scroll');
    });
    const release = () => {
      if (!start) return;
      const changed = this.value !== start.value;
      start = null;
      this.show();
      if (changed) this.onEvent('change');
    };
    this.thumb.addEventListener('pointerup', release);
    this.thumb.addEventListener('pointercancel', release);
  }
  key(event) {
    const steps = {
      ArrowLeft: -this.smallChange, ArrowUp: -this.smallChange,
      ArrowRight: this.smallChange, ArrowDown: this.smallChange,
      PageUp: -this.largeChange, PageDown: this.largeChange,
    };
    if (event.key in steps) this.step(steps[event.key]);
    else if (event.key === 'Home') this.setValue(this.minimum);
    else if (event.key === 'End') this.setValue(this.maximum);
    else return;
    event.preventDefault();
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
    if (row.kind === 'frame') {
      containers[row.name] = element;
      const caption = element.querySelector('.caption');
      element.querySelector('.etch').style.top = caption ? `${Math.floor(caption.offsetHeight / 2)}px` : '0';
    }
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
    const event = settings.name === 'HScroll1' ? HScroll1_Change : HScroll2_Change;
    page[settings.name] = new ScrollBar(c[settings.name], settings, event,
      { name: page.tables.spoken.names[settings.name], valueText: spokenValue[settings.name] });
  }
  for (const button of form.querySelectorAll('[data-template]')) fitCaption(button);
  c.cmdPlay.disabled = true;
}

// ---- Reading and setting the controls.

const check = (name) => page.controls[name].querySelector('input');

function readSoundParameters() {
  const c = page.controls;
  return {
    waveform: c.Combo1.selectedIndex,
    envelope: c.Combo2.selectedIndex,
    pitchMode: c.Combo3.selectedIndex,
    waveVariation: check('Check1').checked,
    bigChange: check('Check2').checked,
    bpo: check('Check3').checked,
    vcf: check('Check4').checked,
    resonance: check('Check5').checked,
    pitch: page.HScroll1.value,
    vcfLevel: page.HScroll2.value,
  };
}

function currentRecipe() {
  return page.kivora.recipeOf(readSoundParameters());
}

// By code, as a user's choice: the control's own handler runs when the
// state changes.
function selectEntry(name, index) {
  const list = page.controls[name];
  if (list.selectedIndex === index) return;
  list.selectedIndex = index;
  listHandlers[name]?.();
  controlsChanged();
}

function setCheck(name, checked) {
  const box = check(name);
  if (box.checked === checked) return;
  box.checked = checked;
  checkHandlers[name]?.();
  controlsChanged();
}

function controlsChanged() {
  // Until start-up has picked every list's first entry there is no recipe.
  if (!page.ready) return;
  const hash = `#${encodeURIComponent(currentRecipe())}`;
  if (location.hash !== hash) history.replaceState(null, '', hash);
}

// A link's recipe sets the controls; sliders move without playing.
function applyRecipe(recipe) {
  const settings = page.kivora.settings(recipe);
  selectEntry('Combo1', settings.waveform);
  selectEntry('Combo2', settings.envelope);
  selectEntry('Combo3', settings.pitchMode);
  setCheck('Check1', settings.waveVariation);
  setCheck('Check2', settings.bigChange);
  setCheck('Check3', settings.bpo);
  setCheck('Check4', settings.vcf);
  setCheck('Check5', settings.resonance);
  page.HScroll1.setValue(settings.pitch, true);
  page.HScroll2.setValue(settings.vcfLevel, true);
  controlsChanged();
}

// A link cut short or mistyped (#%E6%9C, #%) is no recipe: the page starts
// with the defaults and says so.
function applyHash(hash = location.hash) {
  try {
    const recipe = decodeURIComponent(hash.replace(/^#/, ''));
    if (recipe) applyRecipe(recipe);
  } catch (error) {
    if (error instanceof URIError) {
      showPageStatus('リンクが壊れています。初期設定で始めます。');
      return;
    }
    reportFailure('play', { cause: 'render', message: error.message });
  }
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

function Play() {
  const now = performance.now() / 1000;
  if (page.lastPlay !== null && now - page.lastPlay <= kPlayInterval) return;
  const sound = page.kivora.renderSamples(currentRecipe(), page.template ?? undefined);
  const { context, clamp } = audioOutput();
  const source = context.createBufferSource();
  source.buffer = playbackBuffer(context, sound);
  source.connect(clamp);
  source.start();
  page.controls.cmdPlay.disabled = false;
  page.lastPlay = performance.now() / 1000;  // after the render and the start
}

function playCatching() {
  try {
    Play();
    return null;
  } catch (error) {
    return error;
  }
}

// ---- The handlers, as the window runs them.

function cmdPlay_Click() {
  const failure = playCatching();
  if (failure) reportFailure('play', failure);
}

function HScroll1_Change() {
  const failure = playCatching();
  page.controls.Label1.textContent = `${page.HScroll1.value}${page.tables.texts.hz}`;
  controlsChanged();
  if (failure) reportFailure('play', failure);
}

function HScroll2_Change() {
  const failure = playCatching();
  drawVcfPlot(page.HScroll2.value, page.HScroll2.maximum);
  const { value, maximum } = page.HScroll2;
  describePreview(`${page.tables.spoken.names.HScroll2} ${value}：${
    page.tables.spoken.previews.vcf.replace('%1', value).replace('%2', maximum)}`);
  controlsChanged();
  if (failure) reportFailure('play', failure);
}

// The preview's words, as the window says them: what was chosen, then
// what the drawing looks like.
function listPreviewWords(name, words) {
  const list = page.controls[name];
  return `${page.tables.spoken.names[name]}「${list.options[list.selectedIndex].text}」：${words}`;
}

const listHandlers = {
  Combo2: () => {
    const index = page.controls.Combo2.selectedIndex;
    const shape = page.tables.previews.envelopes[index];
    if (shape) {
      draws(shape);
      describePreview(listPreviewWords('Combo2', page.tables.spoken.previews.envelopes[index]));
    }
  },
  Combo3: () => {
    const index = page.controls.Combo3.selectedIndex;
    const shape = page.tables.previews.pitchModes[index];
    if (shape) {
      draws(shape);
      describePreview(listPreviewWords('Combo3', page.tables.spoken.previews.pitchModes[index]));
    }
  },
};

const checkCaption = (name) => page.controls[name].querySelector('span').textContent;

const checkHandlers = {
  Check1: () => {
    draws(page.tables.previews.waveVariation);
    describePreview(`「${checkCaption('Check1')}」：${page.tables.spoken.previews.waveVariation}`);
  },
  Check2: () => {
    draws(page.tables.previews.bigChange);
    describePreview(`「${checkCaption('Check2')}」：${page.tables.spoken.previews.bigChange}`);
  },
};

function Template_Click(tmpl) {
  selectEntry('Combo1', tmpl.waveform);
  selectEntry('Combo2', tmpl.envelope);
  selectEntry('Combo3', tmpl.pitchMode);
  setCheck('Check1', tmpl.waveVariation);
  setCheck('Check2', tmpl.bigChange);
  announce(`${tmpl.caption}：${page.tables.spoken.templates.find((t) => t.button === tmpl.button).sets}`);
}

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
  const failure = playCatching();
  if (failure) {
    await reportFailure('play', failure);
    return;
  }
  const target = await pickSaveFile();
  if (target === null) return;
  try {
    const bytes = page.kivora.savedWav(currentRecipe(), page.template ?? undefined);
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
    controlsChanged();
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

function connectHandlers() {
  const c = page.controls;
  c.cmdPlay.addEventListener('click', cmdPlay_Click);
  for (const name of ['Combo1', 'Combo2', 'Combo3']) {
    c[name].addEventListener('change', () => {
      listHandlers[name]?.();
      controlsChanged();
    });
  }
  for (const name of ['Check1', 'Check2', 'Check3', 'Check4', 'Check5']) {
    check(name).addEventListener('change', () => {
      checkHandlers[name]?.();
      controlsChanged();
    });
  }
  for (const tmpl of page.tables.templates) {
    c[tmpl.button].addEventListener('click', () => Template_Click(tmpl));
    showTooltipOnKeyboardFocus(c[tmpl.button]);
  }
  c.Command9.addEventListener('click', Command9_Click);
  c.Command21.addEventListener('click', Command21_Click);
  window.addEventListener('hashchange', () => applyHash());
}

async function start() {
  const response = await fetch('tables.json');
  page.tables = await response.json();
  const fonts = page.tables.fonts;
  const face = new FontFace(fonts.family, 'url(ipagp.ttf)');
  document.fonts.add(face);
  await face.load();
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
  buildForm1();
  page.kivora = await load();
  connectHandlers();
  connectHeader();
  const opened = location.hash;
  // Start-up: the lists' first entries, which draw the first previews.
  selectEntry('Combo1', 0);
  selectEntry('Combo2', 0);
  selectEntry('Combo3', 0);
  page.ready = true;
  applyHash(opened);
  controlsChanged();
  page.controls.cmdPlay.disabled = false;
  // As the window starts: the focus on Play.
  page.controls.cmdPlay.focus();
  document.body.dataset.ready = 'true';
}

window.addEventListener('error', (event) => showPageStatus(`エラー: ${event.message}`));
window.addEventListener('unhandledrejection', (event) => showPageStatus(`エラー: ${event.reason?.message ?? event.reason}`));
start().catch((error) => {
  showPageStatus(`Kivora を読み込めませんでした: ${error.message}`);
});
