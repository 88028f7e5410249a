# Shared build settings as INTERFACE targets; every project target links
# them through kivora_target_defaults().

add_library(kivora_warnings INTERFACE)
add_library(kivora::warnings ALIAS kivora_warnings)
target_compile_options(kivora_warnings INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wno-sign-conversion -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough>)

add_library(kivora_sanitize INTERFACE)
add_library(kivora::sanitize ALIAS kivora_sanitize)
if(KIVORA_SANITIZE)
  string(REPLACE ";" "," _sanitizers "${KIVORA_SANITIZE}")
  if(NOT _sanitizers MATCHES "^(address|undefined|thread)(,(address|undefined))*$")
    message(FATAL_ERROR "KIVORA_SANITIZE must be 'address;undefined' or 'thread', not '${KIVORA_SANITIZE}'")
  endif()
  target_compile_options(kivora_sanitize INTERFACE
    -fsanitize=${_sanitizers} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(kivora_sanitize INTERFACE -fsanitize=${_sanitizers})
endif()

# The render must give the same bytes on every build: no fused multiply-add,
# no value-changing optimisation.
add_library(kivora_strict_fp INTERFACE)
add_library(kivora::strict_fp ALIAS kivora_strict_fp)
target_compile_options(kivora_strict_fp INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-ffp-contract=off -fno-fast-math>)
# The render is built as its bytes were certified, optimised whatever the
# build type, so a game's Debug build still renders at full speed.
# KIVORA_RENDER_UNOPTIMISED builds it as the build type says, to step
# through it in a debugger; CI runs the render's tests that way, as
# out-of-line helpers are where the variants' vector ABIs could collide.
option(KIVORA_RENDER_UNOPTIMISED "Build the render with the build type's optimisation" OFF)
if(NOT KIVORA_RENDER_UNOPTIMISED)
  target_compile_options(kivora_strict_fp INTERFACE
    $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<NOT:$<BOOL:${EMSCRIPTEN}>>>:-O2>)
endif()

# Hardened as Debian builds its packages (dpkg-buildflags with bindnow):
# fortified C library calls, a stack protector, relocations read-only and
# bound at start. None of them changes a floating-point value.
add_library(kivora_hardening INTERFACE)
add_library(kivora::hardening ALIAS kivora_hardening)
# WebAssembly has neither: its runtime checks bounds itself.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT EMSCRIPTEN)
  target_compile_options(kivora_hardening INTERFACE -fstack-protector-strong)
  # Fortification needs the optimiser, and its checks stand in the
  # sanitizers' way.
  if(NOT KIVORA_SANITIZE)
    target_compile_options(kivora_hardening INTERFACE
      $<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2>)
  endif()
  target_link_options(kivora_hardening INTERFACE LINKER:-z,relro LINKER:-z,now)
endif()

function(kivora_target_defaults target)
  target_link_libraries(${target} PRIVATE kivora::warnings kivora::sanitize kivora::hardening)
endfunction()

# kivora_add_layer(NAME SOURCES file... [PUBLIC target...] [PRIVATE target...])
# One layer library, kivora_NAME with the alias kivora::NAME: headers are
# included as "NAME/file.h" from src/, and the shared settings apply.
function(kivora_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;PUBLIC;PRIVATE")
  add_library(kivora_${name} STATIC ${arg_SOURCES})
  add_library(kivora::${name} ALIAS kivora_${name})
  target_include_directories(kivora_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(kivora_${name} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  kivora_target_defaults(kivora_${name})
endfunction()

# Installs a program into lib/kivora, beside the wav.wav it looks for, with a
# link to it in bin.
function(kivora_install_program target)
  install(TARGETS ${target} RUNTIME DESTINATION lib/kivora)
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin\")
    file(CREATE_LINK ../lib/kivora/${target} \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target}\" SYMBOLIC)
    message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${target} -> ../lib/kivora/${target}\")
  ")
endfunction()
