# Settings for every target of the WebAssembly build (web/build passes this
# as the project include, and -O2 as the release flags): no contraction, as
# the render's bytes need, and exceptions caught, so a bad template reaches the
# page as a message instead of ending the module. SIMD128 lets the render's
# loops vectorise as they do natively; each lane does the scalar operations,
# and WebAssembly has no fused multiply-add to contract into.
add_compile_options(-ffp-contract=off -msimd128 -fexceptions -sDISABLE_EXCEPTION_CATCHING=0
  "SHELL:-include ${CMAKE_CURRENT_LIST_DIR}/compat/libcxx13.h")
add_link_options(-O2 -fexceptions -sDISABLE_EXCEPTION_CATCHING=0)
