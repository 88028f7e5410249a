#!/usr/bin/env bash
# The real window as a screen reader meets it: under Xvfb, on a session bus
# of its own with the AT-SPI bus and registry, CHECK_SCRIPT walks the
# accessible tree. With --orca a window manager and Orca itself run as well,
# and CHECK_SCRIPT presses keys and reads what Orca said from its debug log.
# Skips (77) only where the AT-SPI tools (or Orca, with --orca) are missing.
#
# usage: screen_reader_e2e.sh KIVORA CHECK_SCRIPT [--orca]
set -euo pipefail
kivora=$1 check=$2 mode=${3:-}
launcher=/usr/libexec/at-spi-bus-launcher
here=$(cd "$(dirname "$0")" && pwd)
# The inner run's status when its display never answered.
display_lost=75

if [[ -z "${KIVORA_A11Y_SESSION:-}" ]]; then
  for tool in xvfb-run xdotool; do
    command -v "$tool" >/dev/null || { echo "screen_reader_e2e: $tool is missing (xvfb, xdotool)"; exit 1; }
  done
  missing=()
  [[ -x $launcher ]] || missing+=(at-spi2-core)
  command -v dbus-run-session >/dev/null || missing+=(dbus-bin)
  /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || missing+=(python3-pyatspi)
  if [[ $mode == --orca ]]; then
    command -v orca >/dev/null || missing+=(orca)
    command -v icewm >/dev/null || missing+=(icewm)
    command -v speech-dispatcher >/dev/null || missing+=(speech-dispatcher)
  fi
  if ((${#missing[@]})); then
    echo "screen_reader_e2e: skipped, missing ${missing[*]}"
    exit 77
  fi
  # xvfb-run -a can pick a display another run has just taken; such a
  # server never answers. A new one is tried, each time said out loud.
  for attempt in 1 2 3; do
    status=0
    env KIVORA_A11Y_SESSION=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
      dbus-run-session -- bash "$0" "$@" || status=$?
    ((status == display_lost)) || exit "$status"
    echo "screen_reader_e2e: attempt $attempt of 3 had no display; trying a new one"
  done
  echo "screen_reader_e2e: FAILED, no display answered in 3 attempts"
  exit 1
fi

unset QT_QPA_PLATFORM WAYLAND_DISPLAY
answered=
for _ in $(seq 100); do
  if xdotool getdisplaygeometry >/dev/null 2>&1; then answered=1; break; fi
  sleep 0.1
done
if [[ -z $answered ]]; then
  echo "screen_reader_e2e: the display ${DISPLAY:-(none)} did not answer within 10 s"
  exit "$display_lost"
fi

scratch=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  # KIVORA_E2E_KEEP=DIR keeps the logs for a closer look.
  [[ -n "${KIVORA_E2E_KEEP:-}" ]] && cp -r "$scratch/." "$KIVORA_E2E_KEEP/"
  rm -rf "$scratch"
}
trap cleanup EXIT

"$launcher" --launch-immediately &
pids+=($!)
# Qt exposes its tree only once it sees a reader, unless told to at once.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 SDL_AUDIODRIVER=dummy
if [[ $mode == --orca ]]; then
  export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_DATA_HOME=$scratch/home/.local/share
  export XDG_RUNTIME_DIR=$scratch/run
  mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  icewm >"$scratch/icewm.log" 2>&1 &
  pids+=($!)
  # What Orca says, line by line as it says it (its log is block-buffered
  # otherwise), and what the window played.
  export KIVORA_ORCA_LOG=$scratch/orca.log PYTHONPATH=$here/orca_site${PYTHONPATH:+:$PYTHONPATH}
  # Its own Orca, never --replace: that would kill every Orca of the user,
  # another run's or the user's own.
  /usr/bin/python3 "$here/orca_site/own_orca.py" --debug-file="$KIVORA_ORCA_LOG" >"$scratch/orca.out" 2>&1 &
  pids+=($!)
  # The window opens once Orca listens, so Orca hears it open.
  for _ in $(seq 300); do
    grep -aqs 'SPEECH OUTPUT' "$KIVORA_ORCA_LOG" && break
    sleep 0.1
  done
  grep -aqs 'SPEECH OUTPUT' "$KIVORA_ORCA_LOG" || { echo "screen_reader_e2e: Orca did not start"; cat "$scratch/orca.out"; exit 1; }
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$scratch/played.raw KIVORA_PLAYED=$scratch/played.raw KIVORA_SAVE_DIR=$scratch
fi
"$kivora" >"$scratch/kivora.log" 2>&1 &
pids+=($!)
status=0
/usr/bin/python3 "$check" || status=$?
if ((status != 0)) && [[ $mode == --orca ]]; then
  echo "--- what Orca said"
  grep -a 'SPEECH OUTPUT' "$KIVORA_ORCA_LOG" || true
  echo "--- kivora"
  cat "$scratch/kivora.log"
fi
exit "$status"
