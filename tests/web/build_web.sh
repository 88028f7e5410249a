#!/usr/bin/env bash
# The browser edition's tests start from one build of it: web/build into
# the test build's own folders, so the source tree's web/dist is left alone.
# Skips (77) only when Emscripten is not installed.
set -euo pipefail
root=$1 binary=$2
if ! command -v em++ >/dev/null; then
  echo "SKIP: emscripten (em++) is not installed"
  exit 77
fi
KIVORA_WASM_BUILD=$binary/web-wasm "$root/web/build" "$binary/web-dist"
