#!/usr/bin/env bash
# What a desktop and a package archive read about Kivora, checked by the
# tools they use themselves. Exit 77 (skipped) when the tool is absent; ./test
# installs every one of them.
#
# usage: metadata_test.sh SOURCE_DIR BUILD_DIR metainfo|desktop|man|icons
set -euo pipefail
src=$1
build=$2
check=$3

fail() { echo "metadata_test $check: $*"; exit 1; }
need() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed: skipped"; exit 77; }
  done
}

case $check in
  metainfo)
    need appstreamcli
    metainfo=$src/resources/io.github.kivora.Kivora.metainfo.xml
    appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli rejects the metainfo"
    # The screenshot's size as given is the image's own.
    need identify
    given=$(sed -n 's/.*<image type="source" width="\([0-9]*\)" height="\([0-9]*\)">.*screenshot\.png<.*/\1x\2/p' "$metainfo")
    actual=$(identify -format '%wx%h' "$src/docs/screenshot.png")
    [[ "$given" == "$actual" ]] || fail "the metainfo gives the screenshot as ${given:-no size}, the image is $actual"
    ;;
  desktop)
    need desktop-file-validate
    # It reports hints and errors alike on standard output; any line fails.
    out=$(desktop-file-validate "$src/resources/kivora.desktop" 2>&1) || fail "$out"
    [[ -z "$out" ]] || fail "$out"
    ;;
  man)
    need man
    # The way lintian reads a manual page: every groff warning counts.
    out=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
          "$src/docs/kivora.1" 2>&1 >/dev/null) || fail "man cannot format kivora.1: $out"
    [[ -z "$out" ]] || fail "$out"
    ;;
  icons)
    need compare convert rsvg-convert
    xpm=$src/resources/kivora_icon.xpm
    theme=$build/resources/icons/hicolor
    scratch=$(mktemp -d)
    trap 'rm -rf "$scratch"' EXIT
    differing() { compare -metric AE "$@" null: 2>&1 || true; }
    # 32 px is the window icon itself, pixel for pixel; so is the SVG drawn
    # at 32, and every whole multiple taken back down to one sample a pixel.
    [[ "$(differing "$xpm" "$theme/32x32/apps/kivora.png")" == 0 ]] || fail "32 px icon differs from the XPM"
    rsvg-convert -w 32 -h 32 -o "$scratch/svg32.png" "$theme/scalable/apps/kivora.svg" || fail "SVG does not render"
    [[ "$(differing "$xpm" "$scratch/svg32.png")" == 0 ]] || fail "SVG drawn at 32 px differs from the XPM"
    for size in 64 128 256; do
      convert "$theme/${size}x${size}/apps/kivora.png" -sample 32x32 "$scratch/down$size.png"
      [[ "$(differing "$xpm" "$scratch/down$size.png")" == 0 ]] || fail "$size px icon is not the XPM enlarged"
    done
    # Other sizes average the pixels they cover, as ImageMagick's -scale
    # does; rounding may differ by a step.
    for size in 16 24 48; do
      convert "$xpm" -scale "${size}x${size}" "$scratch/ref$size.png"
      [[ "$(differing -fuzz 1% "$theme/${size}x${size}/apps/kivora.png" "$scratch/ref$size.png")" == 0 ]] ||
        fail "$size px icon is not the XPM's area average"
    done
    ;;
  *)
    fail "unknown check"
    ;;
esac
echo "$check: OK"
