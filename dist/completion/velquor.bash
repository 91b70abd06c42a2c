# bash completion for velquor, velquor-tool and velquor-sim. The commands, the options and the
# choices of their values are read from the programs' own --help, so the completion knows what
# the installed programs take.

# "--name VALUE" for each option of "$@ --help": VALUE is the value's placeholder ("de|en",
# "FILE"), "[=PREFIX]" for an optional one, empty for an option without a value.
_velquor_help_options() {
  "$@" --help 2>/dev/null |
    sed -n -E 's/^ +(-[A-Za-z], )?(--[a-z][a-z0-9-]*)(\[=[^]]*\])?( ([^ ]+))?( .*)?$/\2 \3\5/p'
}

_velquor_complete() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local prog=${COMP_WORDS[0]} i
  local -a command=()
  COMPREPLY=()
  if [[ ${prog##*/} == velquor-tool ]]; then
    # The command is the first word after the program that is no option.
    for ((i = 1; i < COMP_CWORD; i++)); do
      if [[ ${COMP_WORDS[i]} != -* ]]; then
        command=("${COMP_WORDS[i]}")
        break
      fi
    done
    if ((${#command[@]} == 0)); then
      if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "--help --version" -- "$cur")
      else
        mapfile -t COMPREPLY < <(compgen -W "$("$prog" --help 2>/dev/null |
          sed -n -E 's/^  velquor-tool ([a-z]+)( .*)?$/\1/p')" -- "$cur")
      fi
      return 0
    fi
  fi
  local name value names=
  local -A values=()
  while read -r name value; do
    names+=" $name"
    values[$name]=$value
  done < <(_velquor_help_options "$prog" "${command[@]}")
  # The value of the option before the cursor.
  if [[ $prev == --* && -n ${values[$prev]+set} && -n ${values[$prev]} &&
    ${values[$prev]} != \[=* ]]; then
    value=${values[$prev]}
    case $value in
      *\|*) mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$cur") ;;
      FILE | F) compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur") ;;
    esac
    return 0
  fi
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$cur")
    return 0
  fi
  # An operand: a recording or another file.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  return 0
}

complete -F _velquor_complete velquor velquor-tool velquor-sim
