#!/usr/bin/env bash
# kivora-render maps libsndfile and libsoxr (and the codecs and libgomp they
# bring) only for a sound that needs them, seen through the dynamic loader's
# own trace (LD_DEBUG=files); and where libsndfile cannot be loaded, a sound
# that needs it fails with a message naming it while a plain WAV still works.
#   loaded_libraries_test.sh KIVORA_RENDER
set -uo pipefail
render=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL $*"; failed=1; }

# The libraries the loader opened for a run: one soname a line.
opened() {
  LD_DEBUG=files LD_DEBUG_OUTPUT="$dir/trace" "$render" "$@" >/dev/null 2>"$dir/stderr"
  local status=$?
  cat "$dir"/trace.* | sed -n 's/.*file=\([^ ]*\) .*\[0\];  *needed by.*/\1/p; s/.*file=\([^ ]*\) .*\[0\];  *dynamically loaded by.*/\1/p' | sort -u
  rm -f "$dir"/trace.*
  return $status
}

# name | arguments | libraries that must be mapped | libraries that must not
cases=(
  "plain WAV|--template 三味線 -o $dir/a.wav|libutf8proc.so|libsndfile.so libsoxr.so libgomp.so libFLAC.so libvorbis libebur128.so"
  "WAV of the default template|-o $dir/b.wav|libutf8proc.so|libsndfile.so libsoxr.so libgomp.so"
  "a batch of plain WAVs|--all-templates -o $dir/batch|libutf8proc.so|libsndfile.so libsoxr.so libgomp.so"
  "FLAC|--template 三味線 -o $dir/c.flac|libsndfile.so|libsoxr.so"
  "WAV at another rate|--template 三味線 --format 48000,16,2 -o $dir/d.wav|libsoxr.so libgomp.so|libsndfile.so libebur128.so"
  "WAV at one loudness|--template 三味線 --format 48000,16,2 --loudness -18 -o $dir/e.wav|libsoxr.so libebur128.so|"
)
for row in "${cases[@]}"; do
  IFS='|' read -r name args present absent <<<"$row"
  # shellcheck disable=SC2086
  libraries=$(opened $args) || { fail "$name: kivora-render $args failed: $(cat "$dir/stderr")"; continue; }
  for library in $present; do
    grep -q "^$library" <<<"$libraries" || fail "$name: $library is not mapped (mapped: $(echo $libraries))"
  done
  for library in $absent; do
    grep -q "^$library" <<<"$libraries" && fail "$name: $library is mapped"
  done
done

# libsndfile made unloadable in a mount namespace of this test's own.
sndfile=$(ldconfig -p | sed -n 's/^\tlibsndfile\.so\.1 (.*) => //p' | head -n1)
if [[ $(id -u) -ne 0 ]] || ! command -v unshare >/dev/null || [[ -z $sndfile ]]; then
  echo "SKIP: libsndfile made missing needs root, unshare and a libsndfile.so.1 ($sndfile)"
else
  cat >"$dir/missing.sh" <<SCRIPT
mount --bind /dev/null "$(readlink -f "$sndfile")" || exit 90
"$render" --template 三味線 -o "$dir/e.flac" 2>"$dir/e.stderr"; echo "flac \$?"
"$render" --template 三味線 -o "$dir/f.wav" 2>"$dir/f.stderr"; echo "wav \$?"
SCRIPT
  statuses=$(unshare -m --propagation private bash "$dir/missing.sh")
  if [[ $? -eq 90 ]]; then
    echo "SKIP: cannot bind-mount over $sndfile"
  else
    grep -qx "flac 1" <<<"$statuses" || fail "FLAC without libsndfile: status $(grep flac <<<"$statuses")"
    grep -q "cannot load libsndfile.so.1 (Debian package libsndfile1)" "$dir/e.stderr" ||
      fail "FLAC without libsndfile says: $(cat "$dir/e.stderr")"
    [[ ! -e $dir/e.flac ]] || fail "FLAC without libsndfile left a file"
    grep -qx "wav 0" <<<"$statuses" || fail "plain WAV without libsndfile: $(cat "$dir/f.stderr")"
    cmp -s "$dir/a.wav" "$dir/f.wav" || fail "plain WAV without libsndfile differs"
  fi
fi
exit $failed
