#!/usr/bin/env bash
# The real window as a screen reader meets it: under Xvfb, on a session bus
# of its own with the AT-SPI bus and registry, screen_reader_check.py walks
# the accessible tree. Skips (77) only where the AT-SPI tools are missing.
#
# usage: screen_reader_e2e.sh KIVORA CHECK_SCRIPT
set -euo pipefail
kivora=$1 check=$2
launcher=/usr/libexec/at-spi-bus-launcher

if [[ -z "${KIVORA_A11Y_SESSION:-}" ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "screen_reader_e2e: $tool is missing (xvfb, xdotool)"; exit 1; }
  done
  missing=()
  [[ -x $launcher ]] || missing+=(at-spi2-core)
  command -v dbus-run-session >/dev/null || missing+=(dbus-bin)
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
  if ((${#missing[@]})); then
    echo "screen_reader_e2e: skipped, missing ${missing[*]}"
    exit 77
  fi
  exec env KIVORA_A11Y_SESSION=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    dbus-run-session -- bash "$0" "$@"
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
# Once seen here under a full parallel run: the program could not reach the
# new display. Wait until the server answers before anything connects.
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
"$launcher" --launch-immediately &
bus=$!
# Qt exposes its tree only once it sees a reader, unless told to at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=dummy
"$kivora" &
pid=$!
trap 'kill "$pid" "$bus" 2>/dev/null || true' EXIT
/usr/bin/python3 "$check"
