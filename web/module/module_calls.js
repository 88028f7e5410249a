// The module's calls as kivora.mjs makes them, over module.cpp's C
// functions: text and bytes copied into buffers the module allocates, each
// answer read from its Reply and given back. Appended to the glue (emcc
// --post-js), so it runs inside it and calls the exports by the glue's own
// names, which stay when emcc shortens the wasm's.
var kivoraCauses = ['usage', 'template', 'format', 'render', 'device', 'write'];
var kivoraEncoder = new TextEncoder();
var kivoraDecoder = new TextDecoder();

function kivoraHeap() {
  return new Uint8Array(wasmMemory.buffer);
}

// Copies of the inputs, freed after the call whatever it does.
function kivoraCall(inputs, call) {
  var held = [];
  try {
    var args = [];
    for (var i = 0; i < inputs.length; ++i) {
      var input = inputs[i];
      if (typeof input === 'number') {
        args.push(input);
        continue;
      }
      var bytes = typeof input === 'string' ? kivoraEncoder.encode(input) : input;
      var at = 0;
      if (bytes !== undefined && bytes !== null) {
        at = _kivora_web_alloc(bytes.length);
        held.push(at);
        kivoraHeap().set(bytes, at);
      }
      // A template may be absent: (0, 0, 0) asks for the bundled one.
      args.push(at, bytes ? bytes.length : 0);
      if (typeof input !== 'string') args.push(bytes === undefined || bytes === null ? 0 : 1);
    }
    return kivoraReply(call.apply(null, args));
  } finally {
    for (var j = 0; j < held.length; ++j) _kivora_web_free(held[j]);
  }
}

function kivoraReply(at) {
  if (!at) return { ok: false, cause: 'render', message: 'out of memory' };
  try {
    var buffer = wasmMemory.buffer;
    var words = new Uint32Array(buffer, at, 6);
    var numbers = new Float64Array(buffer, at + 24, 4);
    var text = kivoraDecoder.decode(new Uint8Array(buffer, words[2], words[3]));
    if (!words[0]) return { ok: false, cause: kivoraCauses[words[1]], message: text };
    return {
      ok: true,
      text: text,
      data: new Uint8Array(buffer, words[4], words[5]).slice(),
      numbers: [numbers[0], numbers[1], numbers[2], numbers[3]],
    };
  } finally {
    _kivora_web_release(at);
  }
}

function kivoraFailed(reply) {
  return reply.ok ? null : reply;
}

Module['renderWav'] = function (recipe, template, pageNoise) {
  var reply = kivoraCall([recipe, template, pageNoise ? 1 : 0], _kivora_web_render_wav);
  return kivoraFailed(reply) || { ok: true, bytes: reply.data };
};

Module['renderSamples'] = function (recipe, template, pageNoise) {
  var reply = kivoraCall([recipe, template, pageNoise ? 1 : 0], _kivora_web_render_samples);
  return kivoraFailed(reply) ||
    { ok: true, rate: reply.numbers[0], bits: reply.numbers[1], channels: reply.numbers[2], bytes: reply.data };
};

Module['checkTemplate'] = function (template) {
  var reply = kivoraCall([template], _kivora_web_check_template);
  return kivoraFailed(reply) ||
    { ok: true, rate: reply.numbers[0], bits: reply.numbers[1], channels: reply.numbers[2], samples: reply.numbers[3] };
};

Module['describe'] = function (recipe) {
  var reply = kivoraCall([recipe], _kivora_web_describe);
  return kivoraFailed(reply) || { ok: true, recipe: reply.text };
};

Module['settings'] = function (recipe) {
  var reply = kivoraCall([recipe], _kivora_web_settings);
  return kivoraFailed(reply) || { ok: true, settings: JSON.parse(reply.text) };
};

Module['recipeOf'] = function (s) {
  var reply = kivoraReply(_kivora_web_recipe_of(s.waveform, s.envelope, s.pitchMode,
    s.waveVariation ? 1 : 0, s.bigChange ? 1 : 0, s.bpo ? 1 : 0, s.vcf ? 1 : 0, s.resonance ? 1 : 0, s.pitch,
    s.vcfLevel));
  return kivoraFailed(reply) || { ok: true, recipe: reply.text };
};

Module['templates'] = function () {
  var reply = kivoraReply(_kivora_web_templates());
  if (!reply.ok) throw new Error(reply.message);
  return JSON.parse(reply.text);
};

Module['random'] = function (seed) {
  var reply = kivoraCall([seed], _kivora_web_random);
  return kivoraFailed(reply) || { ok: true, recipe: reply.text };
};

Module['mutate'] = function (recipe, seed) {
  var reply = kivoraCall([recipe, seed], _kivora_web_mutate);
  return kivoraFailed(reply) || { ok: true, recipe: reply.text };
};

Module['variations'] = function (recipe, seed, count) {
  var reply = kivoraCall([recipe, seed, count], _kivora_web_variations);
  return kivoraFailed(reply) || { ok: true, recipes: JSON.parse(reply.text) };
};

Module['renderFloat'] = function (recipe, channels, seed, rate) {
  var reply = kivoraCall([recipe, channels, seed, rate], _kivora_web_render_float);
  if (!reply.ok) return reply;
  var data = reply.data;
  return {
    ok: true,
    rate: reply.numbers[0],
    frames: reply.numbers[1],
    samples: new Float32Array(data.buffer, data.byteOffset, data.byteLength >> 2),
  };
};
