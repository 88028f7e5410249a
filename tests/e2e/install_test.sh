#!/usr/bin/env bash
# cmake --install into a scratch prefix: the programs and wav.wav together in
# lib/kivora, bin/ linking to them, the desktop entry, the icon set, the
# AppStream metadata, the manual page and the copyright file.
#
# usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "install_test: $*"; exit 1; }
[[ -x "$prefix/lib/kivora/kivora" ]] || fail "lib/kivora/kivora missing or not executable"
[[ -f "$prefix/lib/kivora/wav.wav" ]] || fail "lib/kivora/wav.wav missing"
[[ -L "$prefix/bin/kivora" ]] || fail "bin/kivora is not a symbolic link"
[[ "$(readlink "$prefix/bin/kivora")" == ../lib/kivora/kivora ]] || fail "bin/kivora points elsewhere"
[[ "$(readlink -f "$prefix/bin/kivora")" == "$(readlink -f "$prefix/lib/kivora/kivora")" ]] || fail "bin/kivora dangles"
[[ "$(readlink "$prefix/bin/kivora-render")" == ../lib/kivora/kivora-render ]] || fail "bin/kivora-render missing"
# The batch renderer finds the installed wav.wav through its link.
"$prefix/bin/kivora-render" --template 木琴 -o "$prefix/out.wav" || fail "installed kivora-render cannot render"
cmp -s "$prefix/out.wav" <("$build/bin/kivora-render" --template 木琴 -o -) || fail "installed kivora-render renders differently"

# Without a display each copy names the way it is started; Wayland without
# X gets the same one line, not Qt's abort.
no_display() { env -u DISPLAY -u QT_QPA_PLATFORM "$@" 2>&1 >/dev/null; }
for run in "$prefix/bin/kivora|xvfb-run kivora" "$build/bin/kivora|xvfb-run ./run"; do
  program=${run%|*} hint=${run#*|}
  for wayland in "" wayland-9; do
    status=0
    said=$(WAYLAND_DISPLAY=$wayland no_display "$program") || status=$?
    [[ $status == 2 && $said == *"; $hint starts it on a virtual display" && $said != *$'\n'* ]] ||
      fail "$program without X (WAYLAND_DISPLAY='$wayland'): exit $status, said: $said"
  done
done

desktop="$prefix/share/applications/kivora.desktop"
[[ -f "$desktop" ]] || fail "no desktop entry"
for line in "Name=Kivora" "Exec=kivora" "Icon=kivora" "Categories=AudioVideo;Audio;" "Type=Application"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done

# PNG signature, then the IHDR chunk: width and height.
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kivora.png"
  [[ -f "$icon" ]] || fail "no ${size}x${size} icon in the hicolor theme"
  [[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "${size}x${size} icon is not a PNG"
  [[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')" == "$(printf '%08x%08x' "$size" "$size")" ]] ||
    fail "${size}x${size} icon has another size"
done
grep -q '<svg ' "$prefix/share/icons/hicolor/scalable/apps/kivora.svg" || fail "no scalable icon"

grep -qF '<launchable type="desktop-id">kivora.desktop</launchable>' \
  "$prefix/share/metainfo/io.github.kivora.Kivora.metainfo.xml" || fail "no AppStream metadata naming the desktop entry"
gzip -t "$prefix/share/man/man1/kivora.1.gz" || fail "no gzipped kivora(1)"
zgrep -q '^\.TH KIVORA 1 ' "$prefix/share/man/man1/kivora.1.gz" || fail "kivora.1.gz is not kivora(1)"
grep -qx 'License: Expat' "$prefix/share/doc/kivora/copyright" || fail "no copyright file naming the license"
echo "installed into $prefix: OK"
