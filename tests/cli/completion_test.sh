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
offers 'TRIANGLE\ WAVE' --waveform T
offers 'Noise' --waveform = N
offers 'フェードアウト フェードイン フェード\ イン/アウト' --envelope フ
offers '周波数固定 fixed 周波数SQUARE変動 square-trill ノイズ noise' --pitch-mode ''
offers 'Sweep\ Pad SF' --template S
offers 'telephone' --template tel
offers 'ascii' --names a
offers '--recipes --resonance' --re
offers '木琴' --template 木
offers 'Command2 Command20 Command22 Command23 Command24' --template Command2
offers 'ogg opus' --container o
offers '' --pitch ''

complete -p kivora-render >/dev/null
if ((failures > 0)); then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "completion: every case passed"
