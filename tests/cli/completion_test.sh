#!/usr/bin/env bash
# The bash completion of kivora-render, sourced as bash-completion would,
# offers the program's options, list texts and template names.
# Usage: completion_test.sh COMPLETION_FILE PROGRAM
set -euo pipefail
export LC_ALL=C.UTF-8
source "$1"
program=$2
failures=0

offers() {  # offers EXPECTED WORD...: the candidates, space-joined
  local expected=$1
  shift
  COMP_WORDS=("$program" "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  _kivora_render
  local got="${COMPREPLY[*]}"
  if [[ $got != "$expected" ]]; then
    echo "FAIL: ${*@Q}: offered [$got], expected [$expected]"
    failures=$((failures + 1))
  fi
}

offers '--wave-variation --waveform' --wave
offers '--all-templates' --all
offers '--output' --out
offers 'TRIANGLE\ WAVE triangle-wave' --waveform T
offers 'Noise noise' --waveform = N
offers 'フェードアウト フェードイン フェード\ イン/アウト' --envelope フ
offers '周波数固定 fixed 周波数SQUARE変動 square-trill ノイズ noise' --pitch-mode ''
offers 'shamisen Sweep\ Pad sweep-pad SF sf soundtrack' --template S
offers 'telephone' --template tel
offers 'ascii' --names a
offers '--recipes --remove-dc --resonance' --re
offers '木琴' --template 木
offers 'Command2 Command20 Command22 Command23 Command24' --template Command2
offers 'ogg opus' --container o
offers '' --pitch ''
# Only the options of the table, long and short.
offers '' --opt
offers '-o' -o
offers '-h' -h
offers '-V' -V
offers '--norm' --no
offers '--gain' --ga
# Values in any ASCII case.
offers 'TRIANGLE\ WAVE triangle-wave' --waveform tri
offers 'SQUARE\ WAVE' --waveform 'square w'
offers 'Noise noise' --waveform = nOi
offers 'aiff au' --container A
offers 'Command2 Command20 Command22 Command23 Command24' --template command2
# File names after the options that take one.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
touch "$scratch/recipes.txt" "$scratch/other.wav"
offers "$scratch/recipes.txt" --recipes "$scratch/rec"
offers "$scratch/other.wav" --wav-template "$scratch/o"
offers "$scratch/other.wav" -o "$scratch/oth"

complete -p kivora-render >/dev/null
if ((failures > 0)); then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "completion: every case passed"
