// The npm package's glue is emscripten's minimal runtime, which takes the
// wasm's bytes as Module.wasm; kivora.mjs gives them as wasmBinary, as the
// page's full runtime takes them.
if (!Module['wasm']) Module['wasm'] = Module['wasmBinary'];
