# bash completion for kivora-render. Options, list texts and template names
# come from the program's own --help and --list, so they never drift from it.

_kivora_render_list() {
  # $1: the program, $2: the section's first word in --list
  # "   7  TRIANGLE WAVE (triangle-wave)": the text and the ASCII name
  "$1" --list 2>/dev/null | sed -n "/^$2/,/^\$/s/^ *[0-9][0-9]*  \(.*\) (\([a-z0-9-]*\))\$/\1\n\2/p"
}

_kivora_render_templates() {
  "$1" --list 2>/dev/null |
    sed -n '/^Sound templates/,$s/^  \(Command[0-9]*\)  *\(.*\) (\([a-z0-9-]*\)): waveform .*/\1\n\2\n\3/p'
}

_kivora_render_offer() {
  # $1: the word so far; the candidates on standard input, one a line
  local candidate
  while IFS= read -r candidate; do
    if [[ $candidate == "$1"* ]]; then COMPREPLY+=("$(printf '%q' "$candidate")"); fi
  done
}

_kivora_render() {
  local program=${COMP_WORDS[0]}
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  if ((COMP_CWORD > 0)); then prev=${COMP_WORDS[COMP_CWORD - 1]}; fi
  COMPREPLY=()
  # --opt=value: bash splits at '=', so the option is the word before it.
  if [[ $cur == = ]]; then cur=; fi
  if [[ $prev == = ]] && ((COMP_CWORD > 1)); then prev=${COMP_WORDS[COMP_CWORD - 2]}; fi

  case $prev in
    --waveform) _kivora_render_offer "$cur" < <(_kivora_render_list "$program" Waveforms); return ;;
    --envelope) _kivora_render_offer "$cur" < <(_kivora_render_list "$program" Envelopes); return ;;
    --pitch-mode) _kivora_render_offer "$cur" < <(_kivora_render_list "$program" 'Pitch modes'); return ;;
    --template) _kivora_render_offer "$cur" < <(_kivora_render_templates "$program"); return ;;
    --container) _kivora_render_offer "$cur" < <(printf '%s\n' wav flac ogg opus); return ;;
    --names) _kivora_render_offer "$cur" < <(printf '%s\n' captions ascii); return ;;
    --format)
      _kivora_render_offer "$cur" < <(printf '%s\n' 44100,16,2 44100,16,1 48000,16,2 48000,24,2 96000,32f,2 22050,8,1)
      return
      ;;
    -o | --output | --wav-template | --recipes)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --pitch | --vcf-level | --seed | --count) return ;;
  esac
  if [[ $cur == -* ]]; then
    _kivora_render_offer "$cur" < <("$program" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u)
  fi
}

complete -F _kivora_render kivora-render
