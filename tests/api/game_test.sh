#!/usr/bin/env bash
# A game that includes Kivora with add_subdirectory, its own CTest and CPack
# on: it gets the libraries alone (no Kivora test, benchmark, program or
# package), and links Kivora::kivora without libsndfile, libsoxr or the test
# libraries; the sound it renders is kivora-render's.
# Usage: game_test.sh SOURCE_DIR KIVORA_RENDER JOBS
set -euo pipefail
source=$1 render=$2 jobs=${3:-4}
work=$(mktemp -d)
trap "rm -rf \"\$work\"" EXIT
fail() { echo "game_test: $*" >&2; exit 1; }

mkdir -p "$work/game"
cat > "$work/game/CMakeLists.txt" <<GAME
cmake_minimum_required(VERSION 3.25)
project(game VERSION 3.1 LANGUAGES C CXX)
include(CTest)
add_subdirectory("$source" kivora)
add_executable(game "$source/examples/render_wav.c")
target_link_libraries(game PRIVATE Kivora::kivora)
add_test(NAME game_renders COMMAND game "--template Command10" out.wav)
set(CPACK_PACKAGE_NAME game)
set(CPACK_GENERATOR TGZ)
include(CPack)
GAME
cmake -S "$work/game" -B "$work/build" -G Ninja -DBUILD_TESTING=ON > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; fail "the game does not configure"; }

tests=$(ctest --test-dir "$work/build" -N | sed -n 's/^Total Tests: //p')
[[ $tests == 1 ]] || fail "the game has $tests tests; Kivora added its own"
grep -q 'set(CPACK_PACKAGE_NAME "game")' "$work/build/CPackConfig.cmake" || fail "Kivora changed the game's CPack name"
grep -q 'set(CPACK_GENERATOR "TGZ")' "$work/build/CPackConfig.cmake" || fail "Kivora changed the game's CPack generator"
targets=$(cmake --build "$work/build" --target help | sed 's/:.*//')
for unwanted in gtest gmock benchmark kivora-render 'kivora-.*-tests' 'kivora-.*-bench' kivora_ui kivora_audio kivora_presenter kivora-web-tables; do
  if grep -Eq "(^|/)$unwanted\$" <<< "$targets"; then fail "the game has Kivora's target $unwanted"; fi
done
[[ -z $(find "$work/build/kivora" -name 'CTestTestfile.cmake' -path '*/tests/*') ]] || fail "Kivora's tests were configured"

cmake --build "$work/build" --target game -j "$jobs" > "$work/build.log" 2>&1 ||
  { tail -n 30 "$work/build.log" >&2; fail "the game does not build"; }
needed=$( (objdump -p "$work/build/game"; objdump -p "$work/build/kivora/lib/libkivora.so.1") | awk '/NEEDED/ {print $2}')
if grep -Eq 'sndfile|soxr|gtest|gmock|benchmark|mpfr|Qt|SDL' <<< "$needed"; then
  fail "the game needs $(tr '\n' ' ' <<< "$needed")"
fi
link=$(ninja -C "$work/build" -t commands game | grep -E ' -o game( |$)' || true)
[[ -n $link ]] || fail "no link command for the game"
if grep -Eq 'sndfile|soxr|gtest|benchmark|mpfr' <<< "$link"; then fail "the game's link names an export or test library: $link"; fi

(cd "$work/build" && ./game "--template Command10 --seed 8" out.wav)
"$render" --template Command10 --seed 8 -o "$work/expected.wav"
cmp -s "$work/build/out.wav" "$work/expected.wav" || fail "the game's sound differs from kivora-render's"
echo "game_test: the game got libkivora alone and renders kivora-render's bytes"
