# Settings for every target of the WebAssembly build (web/build passes this
# as the project include): no contraction, as the render's bytes need, and
# exceptions caught, so a bad template reaches the page as a message instead
# of ending the module. SIMD128 lets the render's loops vectorise as they do
# natively; each lane does the scalar operations, and WebAssembly has no
# fused multiply-add to contract into.
#
# KIVORA_WASM_OPT is the optimisation of the compile and of wasm-opt at the
# link: -Os and -Oz give a module 10 % smaller that renders half as fast
# (bench/web_size_bench.mjs). KIVORA_WASM_EXCEPTIONS "wasm" is WebAssembly's
# own exception handling (smaller and faster; Chromium 95, node 17),
# "js" emscripten's JavaScript-based one.
set(KIVORA_WASM_OPT "-O2" CACHE STRING "Optimisation level of the WebAssembly build")
set(KIVORA_WASM_EXCEPTIONS "wasm" CACHE STRING "Exception handling of the WebAssembly build: wasm or js")
if(KIVORA_WASM_EXCEPTIONS STREQUAL "wasm")
  set(kivora_wasm_eh -fwasm-exceptions)
else()
  set(kivora_wasm_eh -fexceptions -sDISABLE_EXCEPTION_CATCHING=0)
endif()
set(CMAKE_CXX_FLAGS_RELEASE "${KIVORA_WASM_OPT} -DNDEBUG" CACHE STRING "" FORCE)
add_compile_options(-ffp-contract=off -msimd128 ${kivora_wasm_eh}
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/libcxx13.h")
add_link_options(${KIVORA_WASM_OPT} ${kivora_wasm_eh})
