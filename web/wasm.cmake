# Settings for every target of the WebAssembly build (web/build passes this
# as the project include): no contraction, as the render's bytes need, and
# exceptions caught, so a bad template reaches the page as a message instead
# of ending the module. SIMD128 lets the render's loops vectorise as they do
# natively; each lane does the scalar operations, and WebAssembly has no
# fused multiply-add to contract into.
#
# Sizes and speeds behind the defaults are in bench/README.md ("The
# module's size"). KIVORA_WASM_SPEED_OPT is the optimisation of the render
# and its maths (targets marked KIVORA_WASM_SPEED, in web/CMakeLists.txt),
# KIVORA_WASM_OPT that of every other layer, and KIVORA_WASM_LINK_OPT that of
# wasm-opt at the link, which works on the render's loops too. KIVORA_WASM_EXCEPTIONS "wasm" is WebAssembly's own
# exception handling (smaller and faster; Chromium 95, node 17), "js"
# emscripten's JavaScript-based one.
set(KIVORA_WASM_OPT "-Oz;-finline-functions" CACHE STRING "Optimisation of the WebAssembly build's layers other than the render")
set(KIVORA_WASM_SPEED_OPT "-O2" CACHE STRING "Optimisation of the layers a render runs through in the WebAssembly build")
set(KIVORA_WASM_LINK_OPT "-O2" CACHE STRING "Optimisation of the WebAssembly build's link (wasm-opt)")
set(KIVORA_WASM_EXCEPTIONS "wasm" CACHE STRING "Exception handling of the WebAssembly build: wasm or js")
if(KIVORA_WASM_EXCEPTIONS STREQUAL "wasm")
  set(kivora_wasm_eh -fwasm-exceptions)
else()
  set(kivora_wasm_eh -fexceptions -sDISABLE_EXCEPTION_CATCHING=0)
endif()
# One -O on each line: emcc takes an -Os or -Oz anywhere on it as its own,
# adding -fno-inline-functions to a compile and shrinking wasm-opt's passes
# at a link. Without inlining, the small template functions the layers share
# (a vector's fill, its element loops) are kept as calls, and the linker may
# take any layer's copy: the module then renders four times as slowly, so the
# layers at -Oz get -finline-functions back.
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG" CACHE STRING "" FORCE)
set(kivora_wasm_speed "$<BOOL:$<TARGET_PROPERTY:KIVORA_WASM_SPEED>>")
add_compile_options("$<${kivora_wasm_speed}:${KIVORA_WASM_SPEED_OPT}>" "$<$<NOT:${kivora_wasm_speed}>:${KIVORA_WASM_OPT}>"
  -ffp-contract=off -msimd128 ${kivora_wasm_eh} "$<$<NOT:$<BOOL:$<TARGET_PROPERTY:KIVORA_WASM_RTTI>>>:-fno-rtti>"
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/libcxx13.h")
add_link_options(${KIVORA_WASM_LINK_OPT} ${kivora_wasm_eh})
