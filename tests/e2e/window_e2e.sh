#!/usr/bin/env bash
# The real window under Xvfb, its sound through SDL's disk driver: click
# "Play", then the template "ピアノ" and "Play" again; the recording must hold
# both renders in order. Leaves the recording and a screenshot in ARTIFACTS.
#
# usage: window_e2e.sh KIVORA CHECKER ARTIFACTS
set -euo pipefail
kivora=$1 checker=$2 artifacts=$3

if [[ -z "${KIVORA_E2E_DISPLAY:-}" ]]; then
  for tool in xvfb-run xdotool import; do
    command -v "$tool" >/dev/null || { echo "window_e2e: $tool is missing (xvfb, xdotool, imagemagick)"; exit 1; }
  done
  mkdir -p "$artifacts"
  rm -f "$artifacts/disk-audio.raw" "$artifacts/window.png" "$artifacts/kivora.log"
  exec env KIVORA_E2E_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$0" "$@"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$artifacts/disk-audio.raw"
"$kivora" >"$artifacts/kivora.log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Kivora$' | head -n 1)
eval "$(xdotool getwindowgeometry --shell "$window")"  # X, Y: the client area on the screen
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }

# Centres of the controls in window pixels (twips / 15):
# cmdPlay at 16,8 size 79 x 28; "ピアノ" (Command7) in Frame2 in Frame1 at
# 8+8+72, 64+176+56 size 57 x 33.
sleep 2  # the start-up enables "Play", also on a busy machine
click 55 22
sleep 1.5  # the first sound plays to its end
click 116 312
sleep 0.3
click 55 22
sleep 1.5
import -window root "$artifacts/window.png"
kill "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then
  echo "window_e2e: kivora did not end on SIGTERM"
  exit 1
fi
trap - EXIT

"$checker" "$artifacts/disk-audio.raw" "$(dirname "$kivora")/wav.wav" "ピアノ"
