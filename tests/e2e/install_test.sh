#!/usr/bin/env bash
# cmake --install into a scratch prefix: the programs and wav.wav together in
# lib/kivora, bin/ linking to them, the desktop entry and the icon.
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

desktop="$prefix/share/applications/kivora.desktop"
[[ -f "$desktop" ]] || fail "no desktop entry"
for line in "Name=Kivora" "Exec=kivora" "Icon=kivora" "Categories=AudioVideo;Audio;" "Type=Application"; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done

icon="$prefix/share/icons/hicolor/32x32/apps/kivora.png"
[[ -f "$icon" ]] || fail "no icon in the hicolor theme"
# PNG signature, then the IHDR chunk: width and height, 32 each.
[[ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" == 89504e470d0a1a0a ]] || fail "icon is not a PNG"
[[ "$(od -An -tu1 -j16 -N8 "$icon" | tr -s ' ' | sed 's/^ //')" == "0 0 0 32 0 0 0 32" ]] || fail "icon is not 32 x 32"
echo "installed into $prefix: OK"
