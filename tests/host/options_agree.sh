#!/usr/bin/env bash
# The host's options as people meet them agree with each other and with the
# parser: --help, the man page and the bash completion name the same options;
# each command's --help and its completion name the same ones; and the parser
# refuses an option for exactly the commands whose help leaves it out.
#   tests/host/options_agree.sh HOST MAN_PAGE COMPLETION
set -uo pipefail
host=${1:?usage: options_agree.sh HOST MAN_PAGE COMPLETION}
page=${2:?usage: options_agree.sh HOST MAN_PAGE COMPLETION}
completion=${3:?usage: options_agree.sh HOST MAN_PAGE COMPLETION}
status=0
fail() {
  echo "FAILED: $*"
  status=1
}

# Long option names, one a line, sorted.
names() { grep -oE -- '--[a-z0-9][a-z0-9-]*' | sort -u; }

# What the completion offers for a command line whose last word is being typed.
offered() {
  (
    # shellcheck disable=SC1090
    . "$completion"
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _mbrtu_host
    printf '%s\n' "${COMPREPLY[@]}"
  )
}

# same WHAT A B: the two lists of names are the same.
same() {
  if [ "$2" != "$3" ]; then
    fail "$1 (< first, > second):
$(diff <(echo "$2") <(echo "$3"))"
  fi
}

bash -n "$completion" || fail "the completion is not a bash script"

general=$("$host" --help) || fail "mbrtu-host --help"
# The label lines of the Options section: "  --baud N", "  -h, --help".
in_help=$(sed -n '/^Options/,/^$/p' <<<"$general" | grep -E '^  -' | sed 's/^  -[a-z], /  /' | names)
[ -n "$in_help" ] || fail "no options found in mbrtu-host --help"
# The line after each .TP of the OPTIONS section names one option.
in_page=$(awk '/^\.SH OPTIONS/ { options = 1; next } /^\.SH/ { options = 0 }
               options && before == ".TP" { print } { before = $0 }' "$page" | sed 's/\\-/-/g' | names)
offered_all=$(offered mbrtu-host -- | names)
same "the options of --help and of the man page" "$in_help" "$in_page"
same "the options of --help and those the completion offers" "$in_help" "$offered_all"

commands=$(sed -n '/^Commands:/,/^$/p' <<<"$general" | grep -oE '^  [a-z]+' | tr -d ' ' | sort)
completed=$(offered mbrtu-host '' | grep -vx help | sort)
same "the commands of --help and those the completion offers" "$commands" "$completed"

# A value each kind of option takes without complaint; words from the completion.
sample() {
  local option=$1 placeholder
  # The label is the option and its placeholder, two spaces before the words.
  placeholder=$(grep -E -- "^  (-[a-z], )?$option( |$)" <<<"$general" | head -n 1 |
    sed -E "s/^  (-[a-z], )?$option ?//; s/  .*//")
  [ -z "$placeholder" ] && return 0  # a flag
  case $placeholder in
  PATH | FILE) echo /nonexistent/file; return 0 ;;
  N | US) echo 1; return 0 ;;
  MS) echo 100; return 0 ;;
  REF) echo W:4:0; return 0 ;;
  NAME) echo "ModBus RTU Slave"; return 0 ;;
  esac
  local word
  word=$(offered mbrtu-host "$option" '' | head -n 1)
  [ -n "$word" ] || { echo "no value to try for $option $placeholder" >&2; return 1; }
  echo "$word"
}

declare -A samples
for option in $in_help; do
  samples[$option]=$(sample "$option") || fail "a value for $option"
done

# Settings beside each option tried that let every other check pass, and a
# port that is not there, so that nothing is sent.
beside=(--rs485 --format csv --port /nonexistent/tty0 --sim /nonexistent/sim)
for command in $commands; do
  own=$("$host" "$command" --help) || fail "mbrtu-host $command --help"
  in_command_help=$( (sed -n "/^Options of $command:/,/^\$/p" <<<"$own" | grep -E '^  -'
    sed -n '/^Common options/,/^$/p' <<<"$own") | names)
  offered_command=$(offered mbrtu-host "$command" -- | names)
  same "the options of mbrtu-host $command --help and those the completion offers for $command" \
    "$in_command_help" "$offered_command"

  for option in $in_help; do
    value=()
    [ -n "${samples[$option]}" ] && value=("${samples[$option]}")
    said=$("$host" "$command" "$option" "${value[@]}" "${beside[@]}" 2>&1 >/dev/null)
    exit_status=$?
    refused=no
    grep -qF -- "$option does nothing for $command" <<<"$said" && refused=yes
    expected=yes
    grep -qxF -- "$option" <<<"$in_command_help" && expected=no
    if [ "$refused" != "$expected" ]; then
      fail "mbrtu-host $command $option ${value[*]}: refused $refused, but its help says $expected: $said"
    elif [ "$refused" = yes ] && [ "$exit_status" -ne 2 ]; then
      fail "mbrtu-host $command $option ${value[*]}: refused with exit status $exit_status, not 2"
    fi
  done
done

if command -v groff >/dev/null; then
  warnings=$(groff -man -ww -z -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff has something to say of the man page: $warnings"
fi

[ "$status" -eq 0 ] && echo "help, man page, completion and parser agree on $(wc -w <<<"$in_help") options and $(wc -w <<<"$commands") commands"
exit "$status"
