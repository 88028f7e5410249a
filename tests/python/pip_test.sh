#!/usr/bin/env bash
# `pip install --no-build-isolation ./python` offline, into a virtual
# environment over Debian's python3 and its setuptools, then the installed
# module renders kivora-render's bytes.
#
# usage: pip_test.sh SOURCE_DIR LIBKIVORA KIVORA_RENDER
set -euo pipefail
source=$1 render=$3
export KIVORA_LIBRARY=$2
fail() { echo "pip_test: $*" >&2; exit 1; }
/usr/bin/python3 -c 'import venv, ensurepip, setuptools' 2>/dev/null ||
  { echo "python3-venv or python3-setuptools is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy, so the build leaves nothing in the source tree.
cp -r "$source/python" "$work/python"
/usr/bin/python3 -m venv --system-site-packages "$work/venv"
# No index, no proxy: everything comes from the folder and Debian.
PIP_NO_INDEX=1 PIP_DISABLE_PIP_VERSION_CHECK=1 http_proxy=http://0.0.0.0:9 https_proxy=http://0.0.0.0:9 \
  "$work/venv/bin/pip" install --no-build-isolation "$work/python" > "$work/pip.log" 2>&1 ||
  { cat "$work/pip.log"; fail "pip install failed"; }
installed=$("$work/venv/bin/python" -c 'import kivora; print(kivora.__file__)')
[[ $installed == "$work/venv/"* ]] || fail "the venv imports kivora from $installed"
shown=$("$work/venv/bin/pip" show kivora | sed -n 's/^Version: //p')
[[ $shown == "$("$work/venv/bin/python" -c 'import kivora; print(kivora.version())')" ]] ||
  fail "pip shows version $shown, the library is $("$work/venv/bin/python" -c 'import kivora; print(kivora.version())')"

cd "$work"
"$work/venv/bin/python" -c '
import sys, kivora
sys.stdout.buffer.write(kivora.render_wav("--template 木琴 --pitch 140"))' > "$work/module.wav"
"$render" --template 木琴 --pitch 140 -o "$work/render.wav"
cmp "$work/module.wav" "$work/render.wav" || fail "the pip-installed module renders other bytes than kivora-render"
echo "pip install --no-build-isolation: installed offline, renders kivora-render's bytes"
