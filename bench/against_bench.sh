#!/usr/bin/env bash
# kivora-render against an earlier build of it, as whole processes in one
# run on one core: the one-shot plain WAV and the 1000-file WAV batch at
# 48000,16,2. Each process writes to a fresh name under SCRATCH (default a
# new folder in /tmp; a batch's 1000 files go to the disk, synced).
#   against_bench.sh BEFORE_KIVORA_RENDER NEW_KIVORA_RENDER [CORE] [SCRATCH]
set -euo pipefail
before=$1 new=$2 core=${3:-9}
timer=$(dirname "$new")/kivora-process-bench
scratch=${4:-$(mktemp -d)}
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
echo "== one-shot: --template 三味線 -o f.wav (1000 processes each)"
taskset -c "$core" "$timer" 1000 "$scratch" "$before" "$new" -- --template 三味線 -o '{fresh}.wav'
rm -rf "${scratch:?}"/*
echo "== batch: --random --count 1000 --seed 7 --format 48000,16,2 -o FOLDER (8 runs each)"
taskset -c "$core" "$timer" 8 "$scratch" "$before" "$new" -- --random --count 1000 --seed 7 --format 48000,16,2 -o '{fresh}'
