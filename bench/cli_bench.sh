#!/usr/bin/env bash
# Whole-process time of kivora-render making the nineteen templates as
# 44.1 kHz 16-bit stereo FLAC: one --all-templates run against nineteen
# separate runs, one after another as a build script would call them. Both
# are held to the same cores (default 0-3). Prints the median of each.
# Usage: cli_bench.sh PROGRAM [CORES] [REPETITIONS]
set -euo pipefail
program=$1
cores=${2:-0-3}
repetitions=${3:-7}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

captions=()
while IFS= read -r caption; do captions+=("$caption"); done < <(
  "$program" --list | sed -n '/^Sound templates/,$s/^  Command[0-9]*  *\(.*\): waveform .*/\1/p')
[ ${#captions[@]} -eq 19 ] || { echo "expected 19 templates, found ${#captions[@]}" >&2; exit 1; }

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

batch() {
  rm -rf "$scratch/all"
  taskset -c "$cores" "$program" --all-templates --format 44100,16,2 --container flac -o "$scratch/all"
}
separate() {
  mkdir -p "$scratch/one"
  local k
  for k in "${!captions[@]}"; do
    taskset -c "$cores" "$program" --template "${captions[$k]}" --format 44100,16,2 -o "$scratch/one/$k.flac"
  done
}

batch
separate  # warm the page cache and the dynamic loader
batch_times=()
separate_times=()
for ((r = 0; r < repetitions; r++)); do
  start=$(now); batch; batch_times+=($(( ($(now) - start) / 1000 )))
  start=$(now); separate; separate_times+=($(( ($(now) - start) / 1000 )))
done
b=$(printf '%s\n' "${batch_times[@]}" | median)
s=$(printf '%s\n' "${separate_times[@]}" | median)
echo "cores $cores ($(taskset -c "$cores" nproc) usable), median of $repetitions"
awk -v b="$b" -v s="$s" 'BEGIN {
  printf "one --all-templates run:  %8.1f ms\n", b / 1000
  printf "19 separate runs:         %8.1f ms\n", s / 1000
  printf "speed-up:                 %8.2fx (goal: at least 4x on 4 cores)\n", s / b
}'
