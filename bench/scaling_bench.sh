#!/usr/bin/env bash
# A kivora-render batch on one core against the same batch on CORES cores,
# as whole processes in interleaved rounds of one run (kivora-process-bench):
# "new / before" is the many-core wall over the one-core wall, so its
# inverse is the speed-up. The one-core run is the same program narrowed to
# the first of the cores by taskset.
#   scaling_bench.sh KIVORA_RENDER [CORES] [ROUNDS] [SCRATCH] [-- BATCH ARGS...]
# CORES is a taskset list (default 0-7); SCRATCH a folder on the disk to
# measure (default a new one in /tmp).
set -euo pipefail
render=$1 cores=${2:-0-7} rounds=${3:-6}
timer=$(dirname "$render")/kivora-process-bench
scratch=${4:-$(mktemp -d)}
shift $(($# < 4 ? $# : 4))
[[ ${1:-} == -- ]] && shift
args=("$@")
((${#args[@]})) || args=(--random --count 1000 --seed 7 --format 48000,16,2)
mkdir -p "$scratch"
one=$(mktemp)
trap 'rm -rf "$scratch" "$one"' EXIT
first=${cores%%[-,]*}
printf '#!/bin/sh\nexec taskset -c %s "%s" "$@"\n' "$first" "$(readlink -f "$render")" >"$one"
chmod +x "$one"
echo "== ${args[*]}: core $first (before) against cores $cores (new), $rounds rounds"
taskset -c "$cores" "$timer" "$rounds" "$scratch" "$one" "$render" -- "${args[@]}" -o '{fresh}'
