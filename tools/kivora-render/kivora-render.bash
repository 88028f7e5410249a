# bash completion for kivora-render. Options, containers, list texts and
# template names come from the program's own --help and --list, so they
# never drift from its option table.

_kivora_render_list() {
  # $1: the program, $2: the section's first word in --list
  "$1" --list 2>/dev/null | sed -n "/^$2/,/^\$/s/^ *[0-9][0-9]*  //p"
}

_kivora_render_templates() {
  "$1" --list 2>/dev/null |
    sed -n '/^Sound templates/,$s/^  \(Command[0-9]*\)  *\(.*\): waveform .*/\1\n\2/p'
}

_kivora_render_options() {
  # The option lines of --help: "  -o, --output FILE|-", "  --pitch P".
  "$1" --help 2>/dev/null | sed -n -e 's/^  \(-[A-Za-z]\), \(--[a-z][a-z-]*\).*/\1\n\2/p' \
    -e 's/^  \(--[a-z][a-z-]*\).*/\1/p' | sort -u
}

_kivora_render_containers() {
  "$1" --help 2>/dev/null | sed -n '/^Containers/,/^$/s/^  \([a-z0-9][a-z0-9]*\) .*/\1/p'
}

_kivora_render_offer() {
  # $1: the word so far; the candidates on standard input, one a line.
  # ASCII letters match in any case, as the program reads them.
  local -a candidates lowered
  local word k
  mapfile -t candidates
  mapfile -t lowered < <(printf '%s\n' "${candidates[@]}" | LC_ALL=C tr '[:upper:]' '[:lower:]')
  word=$(printf '%s' "$1" | LC_ALL=C tr '[:upper:]' '[:lower:]')
  for k in "${!candidates[@]}"; do
    if [[ ${lowered[k]} == "$word"* ]]; then COMPREPLY+=("$(printf '%q' "${candidates[k]}")"); fi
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
    --container) _kivora_render_offer "$cur" < <(_kivora_render_containers "$program"); return ;;
    --format)
      _kivora_render_offer "$cur" < <(printf '%s\n' 44100,16,2 44100,16,1 48000,16,2 48000,24,2 96000,32f,2 22050,8,1)
      return
      ;;
    -o | --output | --wav-template | --recipes)
      compopt -o filenames 2>/dev/null || true
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --pitch | --vcf-level | --seed | --count | --gain) return ;;
  esac
  if [[ $cur == -* ]]; then
    _kivora_render_offer "$cur" < <(_kivora_render_options "$program")
  fi
}

complete -F _kivora_render kivora-render
