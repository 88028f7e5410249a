#!/usr/bin/env bash
# Lintian on the package deb_test.sh built: an error fails, warnings and
# notes are shown.
#
# usage: lintian_test.sh OUT_DIR
set -euo pipefail
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
shopt -s nullglob
debs=("$1"/*.deb)
# None when package_deb was skipped for want of its tools.
[[ ${#debs[@]} -gt 0 ]] || { echo "no package in $1: skipped"; exit 77; }
[[ ${#debs[@]} -eq 1 ]] || { echo "lintian_test: expected one .deb in $1, found ${#debs[@]}"; exit 1; }
lintian --fail-on error --display-info "${debs[0]}" 2>&1 | { grep -v '^running with root privileges' || true; }
# Built as Debian hardens its packages: not even a pedantic hardening tag.
hardening=$(lintian -I --pedantic "${debs[0]}" 2>&1 | grep -E 'hardening|bindnow|relro|stack-protect' || true)
[[ -z "$hardening" ]] || { echo "lintian_test: hardening tags:"; echo "$hardening"; exit 1; }
echo "lintian: no errors, no hardening tags"
