#!/usr/bin/env bash
# Builds the Debian package with cpack, unpacks it into a scratch root as
# dpkg would install it, and runs the unpacked kivora-render. Leaves the
# .deb in OUT_DIR for the lintian test.
#
# usage: deb_test.sh BUILD_DIR OUT_DIR VERSION
set -euo pipefail
build=$1
out=$2
version=$3

fail() { echo "deb_test: $*"; exit 1; }
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
done

rm -rf "$out"
mkdir -p "$out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out/cpack" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; fail "cpack failed"; }
arch=$(dpkg --print-architecture)
deb=$out/cpack/kivora_${version}_${arch}.deb
[[ -f "$deb" ]] || fail "cpack wrote no $(basename "$deb")"
mv "$deb" "$out/"
deb=$out/$(basename "$deb")

field() { dpkg-deb --field "$deb" "$1"; }
[[ "$(field Package)" == kivora ]] || fail "package is named $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "version is $(field Version)"
[[ "$(field Architecture)" == "$arch" ]] || fail "architecture is $(field Architecture)"
# shlibdeps found what the binaries link.
depends=$(field Depends)
for lib in libc6 libstdc++6 libqt6widgets6 libsdl2-2.0-0; do
  [[ "$depends" == *"$lib "* ]] || fail "Depends lacks $lib: $depends"
done

# Not libraries, so shlibdeps cannot find them: the font the window's text
# needs and the translations that make Qt's dialogs Japanese.
recommends=$(field Recommends)
for pkg in fonts-ipafont-gothic qt6-translations-l10n; do
  tr ',' '\n' <<<"$recommends" | sed 's/(.*//; s/ //g' | grep -qx -- "$pkg" ||
    fail "Recommends lacks $pkg: $recommends"
done

root=$out/root
dpkg-deb -x "$deb" "$root"
for file in usr/lib/kivora/kivora usr/lib/kivora/kivora-render usr/lib/kivora/wav.wav \
    usr/share/doc/kivora/copyright usr/share/doc/kivora/changelog.gz usr/share/man/man1/kivora.1.gz \
    usr/share/applications/kivora.desktop usr/share/metainfo/io.github.kivora.Kivora.metainfo.xml \
    usr/share/icons/hicolor/256x256/apps/kivora.png usr/share/icons/hicolor/scalable/apps/kivora.svg; do
  [[ -f "$root/$file" ]] || fail "package lacks /$file"
done
[[ "$(readlink "$root/usr/bin/kivora")" == ../lib/kivora/kivora ]] || fail "/usr/bin/kivora does not link lib/kivora"
[[ "$(readlink "$root/usr/bin/kivora-render")" == ../lib/kivora/kivora-render ]] ||
  fail "/usr/bin/kivora-render does not link lib/kivora"
# The installed tree as a software centre reads it: the metainfo with the
# desktop entry it launches.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" || fail "appstreamcli rejects the unpacked tree"
fi

# Through the link, so it finds the packaged wav.wav beside its target.
wav=$out/xylophone.wav
"$root/usr/bin/kivora-render" --template 木琴 -o "$wav" || fail "unpacked kivora-render cannot render"
size=$(stat -c %s "$wav")
le32() { od -An -tu4 -j "$2" -N4 "$1" | tr -d ' '; }
[[ "$(head -c 4 "$wav")" == RIFF && "$(tail -c +9 "$wav" | head -c 4)" == WAVE ]] || fail "output is not RIFF/WAVE"
[[ "$(le32 "$wav" 4)" == $((size - 8)) ]] || fail "RIFF size $(le32 "$wav" 4) does not match the file's $size bytes"
[[ "$(tail -c +13 "$wav" | head -c 4)" == "fmt " ]] || fail "no fmt chunk first"
# The default template's fmt chunk is 16 bytes; the data chunk follows it.
fmt_size=$(le32 "$wav" 16)
data_at=$((20 + fmt_size))
[[ "$(tail -c +$((data_at + 1)) "$wav" | head -c 4)" == data ]] || fail "no data chunk after fmt"
[[ "$(le32 "$wav" $((data_at + 4)))" -gt 0 ]] || fail "data chunk is empty"
[[ $((data_at + 8 + $(le32 "$wav" $((data_at + 4))))) -le $size ]] || fail "data chunk runs past the end"
cmp -s "$wav" <("$build/bin/kivora-render" --template 木琴 -o -) || fail "unpacked kivora-render renders differently"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes, unpacked and rendered: OK"
