#!/usr/bin/env bash
# libkivora from an installed prefix, as a game uses it: a C99 program built
# with pkg-config (shared and static) and a CMake project with
# find_package(Kivora) render recipe lines, draws and templates to the
# bytes kivora-render writes for them.
# Usage: install_test.sh BUILD_DIR SOURCE_DIR KIVORA_RENDER [RECIPES]
set -euo pipefail
build=$1 source=$2 render=$3 count=${4:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "install_test: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(find "$prefix" -name libkivora.so.1 -printf '%h\n' | head -n 1)
[[ -n $libdir ]] || fail "no libkivora.so.1 under $prefix"
for file in include/kivora/kivora.h include/kivora/kivora.hpp include/kivora/kivora_export.h; do
  [[ -f $prefix/$file ]] || fail "$file not installed"
done
for file in libkivora.a libkivora.so libkivora-export.so.1 pkgconfig/kivora.pc pkgconfig/kivora-export.pc cmake/Kivora/KivoraConfig.cmake \
  cmake/Kivora/KivoraConfigVersion.cmake cmake/Kivora/KivoraTargets.cmake; do
  [[ -e $libdir/$file ]] || fail "$libdir/$file not installed"
done

# Only the API leaves the shared library, under its SONAME.
others=$(nm -D --defined-only "$libdir/libkivora.so.1" | awk '{print $NF}' | grep -v '^kivora_' || true)
[[ -z $others ]] || fail "libkivora.so.1 exports more than kivora_*: $(echo "$others" | head -n 5)"
objdump -p "$libdir/libkivora.so.1" | grep -Eq 'SONAME +libkivora\.so\.1$' || fail "SONAME is not libkivora.so.1"
objdump -p "$libdir/libkivora.so.1" | grep -E 'NEEDED' | grep -Eq 'sndfile|soxr' && fail "libkivora needs libsndfile or libsoxr"
grep -q "^prefix=$prefix\$" "$libdir/pkgconfig/kivora.pc" || fail "kivora.pc does not name the prefix installed into"

export PKG_CONFIG_PATH=$libdir/pkgconfig LD_LIBRARY_PATH=$libdir
program=$source/tests/api/render_lines.c
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror -o "$work/shared" "$program" $(pkg-config --cflags --libs kivora)
objdump -p "$work/shared" | grep -q 'NEEDED.*libkivora\.so\.1' || fail "the pkg-config build does not link libkivora.so.1"
# shellcheck disable=SC2046
cc -std=c99 -o "$work/static" "$program" $(pkg-config --cflags kivora) "$libdir/libkivora.a" \
  $(pkg-config --static --libs kivora | sed 's/-lkivora\b//')
objdump -p "$work/static" | grep -q 'libkivora' && fail "the static build still needs libkivora.so"
# shellcheck disable=SC2046
cc -std=c99 -pedantic -Wall -Wextra -Werror -DKIVORA_EXPORT -o "$work/export" "$program" $(pkg-config --cflags --libs kivora-export)
others=$(nm -D --defined-only "$libdir/libkivora-export.so.1" | awk '{print $NF}' | grep -v '^kivora_export_' || true)
[[ -z $others ]] || fail "libkivora-export.so.1 exports more than kivora_export_*: $(echo "$others" | head -n 5)"

cat > "$work/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(game LANGUAGES C CXX)
find_package(Kivora 1.0 REQUIRED)
add_executable(render_lines "$program")
target_link_libraries(render_lines PRIVATE Kivora::kivora)
add_executable(render_lines_static "$program")
target_link_libraries(render_lines_static PRIVATE Kivora::kivora_static)
add_executable(render_lines_export "$program")
target_compile_definitions(render_lines_export PRIVATE KIVORA_EXPORT)
target_link_libraries(render_lines_export PRIVATE Kivora::kivora_export)
add_subdirectory("$source/examples" examples)
EOF
cmake -S "$work" -B "$work/game" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/game.log" 2>&1 ||
  { cat "$work/game.log" >&2; fail "find_package(Kivora) project does not configure"; }
cmake --build "$work/game" > "$work/game-build.log" 2>&1 || { cat "$work/game-build.log" >&2; fail "the CMake project does not build"; }

# Recipe lines: random draws, steps from templates, and lines as people type
# them (any case and width, quotes).
lines=$work/lines.txt
"$render" --random --seed "$RANDOM$RANDOM" --count "$count" --describe > "$lines"
"$render" --template Command10 --mutate --seed "$RANDOM" --count 200 --describe >> "$lines"
cat >> "$lines" <<'EOF'
plain.wav: --pitch 70
typed-1.wav: --waveform ＳＡＷ --envelope ﾌｪｰﾄﾞｱｳﾄ --vcf --resonance --vcf-level 1
typed-2.wav: --waveform 'PULSE WAVE' --envelope "フェード イン/アウト" --big-change --bpo --pitch 70
typed-3.wav: --template command22 --waveform noise --pitch=210 --container WAV
typed-4.wav: --waveform Noise --pitch-mode ノイズ
EOF
"$render" --all-templates --names ascii --describe >> "$lines"

compare() {  # compare NAME DIR-A DIR-B
  diff -r "$2" "$3" > "$work/diff.txt" || { head -n 5 "$work/diff.txt" >&2; fail "$1: files differ from kivora-render's"; }
}

check_lines() {  # check_lines PROGRAM TEMPLATE-OR-EMPTY
  local name=$1 wav=$2 ours=$work/ours theirs=$work/theirs
  rm -rf "$ours" "$theirs"
  mkdir -p "$ours"
  local args=() renderArgs=()
  if [[ -n $wav ]]; then args=(-t "$wav"); renderArgs=(--wav-template "$wav"); fi
  "$name" "${args[@]}" lines "$ours" < "$lines" > "$work/recipes.txt"
  "$render" "${renderArgs[@]}" --recipes "$lines" -o "$theirs"
  compare "$(basename "$name") ${wav:-default}" "$ours" "$theirs"
  # The recipe each sound prints is kivora-render's --describe of its line.
  "$render" --recipes "$lines" --describe > "$work/described.txt"
  diff "$work/recipes.txt" "$work/described.txt" > /dev/null || fail "$(basename "$name"): recipes differ from --describe"
}

check_draws() {  # check_draws PROGRAM
  local name=$1 seed=$RANDOM$RANDOM
  rm -rf "$work/ours" "$work/theirs"
  mkdir -p "$work/ours"
  "$name" random "$seed" 50 "$work/ours" > /dev/null
  "$render" --random --seed "$seed" --count 50 -o "$work/theirs" 2> /dev/null
  compare "kivora_sound_random" "$work/ours" "$work/theirs"
  rm -rf "$work/ours" "$work/theirs"
  mkdir -p "$work/ours"
  "$name" mutate "$seed" 50 "$work/ours" "--template Command16 --pitch 120" > /dev/null
  # Each is the first file of a --mutate batch from its seed (later files of
  # one batch are also drawn unlike the earlier ones).
  mkdir -p "$work/theirs"
  local k
  for ((k = 1; k <= 50; ++k)); do
    "$render" --template Command16 --pitch 120 --mutate --seed $((seed + k - 1)) \
      -o "$work/theirs/mutate-$seed-$k.wav" 2> /dev/null
  done
  compare "kivora_sound_mutate" "$work/ours" "$work/theirs"
  # The first file of a batch is the single draw of its seed.
  "$name" random "$seed" 1 "$work/ours" > /dev/null
  "$render" --random --seed "$seed" -o "$work/single.wav" 2> /dev/null
  cmp -s "$work/ours/random-$seed-1.wav" "$work/single.wav" || fail "kivora_sound_random differs from --random --seed"
}

# Templates of other formats, written by kivora-render itself.
templates=()
for format in 22050,8,1 44100,16,2 8000,16,1 96000,8,2; do
  "$render" --quiet --waveform Sine --format "$format" -o "$work/template-$format.wav"
  templates+=("$work/template-$format.wav")
done

for program in "$work/shared" "$work/static" "$work/game/render_lines" "$work/game/render_lines_static"; do
  check_lines "$program" ""
  check_draws "$program"
done
for wav in "${templates[@]}"; do
  check_lines "$work/shared" "$wav"
done

# Export options and containers through libkivora-export (Ogg streams take
# a random serial number, so their bytes are not compared).
exported=$work/exported.txt
head -n 300 "$lines" | sed 's/$/ --format 44100,16,2 --gain -3/' > "$exported"
head -n 300 "$lines" | sed 's/^\([^:]*\)\.wav:/\1.flac:/; s/$/ --container flac --format 22050,24,1 --norm=-1/' >> "$exported"
head -n 100 "$lines" | sed 's/^\([^:]*\)\.wav:/\1.aiff:/; s/$/ --container aiff/' >> "$exported"
for program in "$work/export" "$work/game/render_lines_export"; do
  rm -rf "$work/ours" "$work/theirs"
  mkdir -p "$work/ours"
  "$program" lines "$work/ours" < "$exported" > /dev/null
  "$render" --quiet --recipes "$exported" -o "$work/theirs"
  compare "$(basename "$program")" "$work/ours" "$work/theirs"
done

# The examples: a WAV file, and a float buffer.
"$work/game/examples/render_wav" "--template Command10 --seed 5" "$work/example.wav"
"$render" --template Command10 --seed 5 -o "$work/expected.wav"
cmp -s "$work/example.wav" "$work/expected.wav" || fail "examples/render_wav differs from kivora-render"
"$work/game/examples/float_buffer" > "$work/float.txt"
grep -q '^121275 frames$' "$work/float.txt" || fail "examples/float_buffer: $(cat "$work/float.txt")"
echo "install_test: $(wc -l < "$lines") recipe lines, draws, ${#templates[@]} templates: bytes equal kivora-render's"
