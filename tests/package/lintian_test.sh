#!/usr/bin/env bash
# Lintian on the packages deb_test.sh built: an error or a warning fails,
# pedantic tags and notes are shown.
#
# usage: lintian_test.sh OUT_DIR
set -euo pipefail
command -v lintian >/dev/null || { echo "lintian is not installed: skipped"; exit 77; }
shopt -s nullglob
debs=("$1"/*.deb)
# None when package_deb was skipped for want of its tools.
[[ ${#debs[@]} -gt 0 ]] || { echo "no package in $1: skipped"; exit 77; }
[[ ${#debs[@]} -eq 5 ]] || { echo "lintian_test: expected five .deb files in $1, found ${#debs[@]}"; exit 1; }
lintian --fail-on error,warning --display-info --pedantic "${debs[@]}" 2>&1 | { grep -v '^running with root privileges' || true; }
# Built as Debian hardens its packages: not even a pedantic hardening tag.
hardening=$(lintian -I --pedantic "${debs[@]}" 2>&1 | grep -E 'hardening|bindnow|relro|stack-protect' || true)
[[ -z "$hardening" ]] || { echo "lintian_test: hardening tags:"; echo "$hardening"; exit 1; }
echo "lintian: no errors, no warnings, no hardening tags"
