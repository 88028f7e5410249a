#!/usr/bin/env bash
# Builds the Debian packages with cpack (kivora, libkivora1,
# libkivora-export1, libkivora-dev, python3-kivora),
# unpacks them into a scratch root as dpkg would install them, runs the
# unpacked kivora-render, builds a C program against the unpacked library,
# and installs and removes the packages in a scratch dpkg database. Leaves
# the .deb files in OUT_DIR for the lintian test.
#
# usage: deb_test.sh BUILD_DIR OUT_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1
out=$2
version=$3
source=$4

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
library_deb=$out/cpack/libkivora1_${version}_${arch}.deb
export_deb=$out/cpack/libkivora-export1_${version}_${arch}.deb
dev_deb=$out/cpack/libkivora-dev_${version}_${arch}.deb
python_deb=$out/cpack/python3-kivora_${version}_all.deb
for package in "$library_deb" "$export_deb" "$dev_deb" "$python_deb"; do
  [[ -f "$package" ]] || fail "cpack wrote no $(basename "$package")"
  mv "$package" "$out/"
done
library_deb=$out/$(basename "$library_deb")
export_deb=$out/$(basename "$export_deb")
dev_deb=$out/$(basename "$dev_deb")
python_deb=$out/$(basename "$python_deb")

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

# The libraries: their shlibs and symbols for dependants, the ldconfig
# trigger instead of maintainer scripts, only kivora_* in their dynamic
# symbols.
[[ "$(dpkg-deb --field "$dev_deb" Section)" == libdevel ]] || fail "libkivora-dev is not in section libdevel"
[[ "$(dpkg-deb --field "$dev_deb" Depends)" == *"libkivora1 (= $version)"* ]] || fail "libkivora-dev does not depend on its libkivora1"
[[ "$(dpkg-deb --field "$export_deb" Depends)" == *"libkivora1 (= $version)"* ]] || fail "libkivora-export1 does not depend on libkivora1"
[[ "$(dpkg-deb --field "$library_deb" Depends)" != *sndfile* && "$(dpkg-deb --field "$library_deb" Depends)" != *soxr* ]] ||
  fail "libkivora1 depends on libsndfile or libsoxr"
for entry in "$library_deb:libkivora" "$export_deb:libkivora-export"; do
  package=${entry%:*} soname=${entry#*:}
  [[ "$(dpkg-deb --field "$package" Section)" == libs ]] || fail "$(basename "$package") is not in section libs"
  control=$out/control-$soname
  dpkg-deb -e "$package" "$control"
  grep -qx "$soname 1 $(dpkg-deb --field "$package" Package) (>= $version)" "$control/shlibs" || fail "shlibs: $(cat "$control/shlibs")"
  grep -qx 'activate-noawait ldconfig' "$control/triggers" || fail "$(basename "$package") has no ldconfig trigger"
  [[ ! -e "$control/postinst" && ! -e "$control/postrm" ]] || fail "$(basename "$package") has maintainer scripts"
  dpkg-deb -x "$package" "$root"
  library=$(find "$root/usr/lib" -name "$soname.so.1" | head -n 1)
  [[ -n $library ]] || fail "$(basename "$package") holds no $soname.so.1"
  exported=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
  listed=$(sed -n 's/^ \(kivora_[a-z_]*\)@Base .*/\1/p' "$control/symbols" | sort)
  [[ "$exported" == "$listed" ]] || fail "the symbols file lists $(echo $listed), $soname exports $(echo $exported)"
done
dpkg-deb -x "$dev_deb" "$root"
libdir=$(dirname "$(find "$root/usr/lib" -name libkivora.so.1 | head -n 1)")

# A game built against the unpacked development package.
program=$out/render_wav
# shellcheck disable=SC2046
cc -std=c99 -o "$program" "$source/examples/render_wav.c" \
  $(PKG_CONFIG_SYSROOT_DIR=$root PKG_CONFIG_PATH=$libdir/pkgconfig pkg-config --cflags --libs kivora)
LD_LIBRARY_PATH=$libdir "$program" "--template 木琴" "$out/game.wav" || fail "a program built on libkivora-dev cannot render"
cmp -s "$out/game.wav" <("$build/bin/kivora-render" --template 木琴 -o -) || fail "libkivora renders other bytes than kivora-render"

# The Python module, unpacked beside the unpacked libraries, finds them there.
[[ "$(dpkg-deb --field "$python_deb" Architecture)" == all ]] || fail "python3-kivora is not Architecture: all"
[[ "$(dpkg-deb --field "$python_deb" Depends)" == *"libkivora1 (>= $version)"* ]] || fail "python3-kivora does not depend on libkivora1"
dpkg-deb -x "$python_deb" "$root"
[[ -f $root/usr/lib/python3/dist-packages/kivora/__init__.py ]] || fail "python3-kivora lacks /usr/lib/python3/dist-packages/kivora"
(cd "$out" && env -u KIVORA_LIBRARY PYTHONPATH="$root/usr/lib/python3/dist-packages" /usr/bin/python3 -B -c '
import sys, kivora
assert kivora._loaded_from.startswith(sys.argv[1]), kivora._loaded_from
sys.stdout.buffer.write(kivora.render_wav("--template 木琴 --format 22050,16,2"))' "$root") > "$out/python.wav" ||
  fail "the unpacked Python module cannot render"
cmp -s "$out/python.wav" <("$build/bin/kivora-render" --template 木琴 --format 22050,16,2 -o -) ||
  fail "the unpacked Python module renders other bytes than kivora-render"

# Installed and removed by dpkg, in a database of their own.
admin=$out/dpkg-root
mkdir -p "$admin/var/lib/dpkg/info" "$admin/var/lib/dpkg/updates"
: > "$admin/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$admin" --force-depends --force-script-chrootless "$@" > "$out/dpkg.log" 2>&1 ||
  { cat "$out/dpkg.log"; fail "dpkg $*"; }; }
dpkg_root -i "$deb" "$library_deb" "$export_deb" "$dev_deb" "$python_deb"
[[ -e "$admin/usr/bin/kivora-render" && -e "$admin${libdir#"$root"}/libkivora.so.1" ]] || fail "dpkg -i left files out"
dpkg_root -r python3-kivora libkivora-dev libkivora-export1 libkivora1 kivora
left=$(find "$admin" -path "$admin/var" -prune -o -type f -print)
[[ -z "$left" ]] || fail "dpkg -r left $left"
echo "$(basename "$library_deb"), $(basename "$export_deb"), $(basename "$dev_deb"), $(basename "$python_deb"): built on, installed and removed: OK"
