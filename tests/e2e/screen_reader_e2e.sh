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
  command -v xvfb-run >/dev/null || { echo "screen_reader_e2e: xvfb-run is missing (xvfb)"; exit 1; }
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
"$launcher" --launch-immediately &
bus=$!
# Qt exposes its tree only once it sees a reader, unless told to at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=dummy
"$kivora" &
pid=$!
trap 'kill "$pid" "$bus" 2>/dev/null || true' EXIT
/usr/bin/python3 "$check"
