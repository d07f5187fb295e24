#!/usr/bin/env bash
# Runs every test program of a build under valgrind memcheck (default: the
# i686 build, whose C library has its debug information installed). Tests
# labelled no_valgrind are left out, and so are tests run by a shell.
# Exit status 1 when any program had a memory error, a definite leak or failed.
# Each program's output is kept in BUILD_DIR/valgrind/.
#   tools/valgrind.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/i686}" && pwd)
jobs=${MBRTU_VALGRIND_JOBS:-8}
logs=$build/valgrind
rm -rf "$logs"
mkdir -p "$logs"

# name, working directory and command of each test, from ctest's own listing.
list=$(ctest --test-dir "$build" -N -V -LE no_valgrind 2>/dev/null)
names=() dirs=() commands=()
while IFS= read -r line; do
  case "$line" in
    *": Test command: "*) command=${line#*: Test command: } ;;
    *": Working Directory: "*) dir=${line#*: Working Directory: } ;;
  esac
  if [[ $line =~ ^[[:space:]]+Test[[:space:]]+#[0-9]+:[[:space:]](.+)$ ]]; then
    names+=("${BASH_REMATCH[1]}") dirs+=("$dir") commands+=("$command")
    dir=$build
  fi
done <<<"$list"

run_one() {  # name dir command
  local name=$1 dir=$2 command=$3 program
  eval "set -- $command"
  program=$1
  shift
  # Our programs only: a test run by a shell or another tool is skipped.
  case "$program" in
    "$build"/*) ;;
    *) echo "skip $name (not a program of this build)" >"$logs/$name.skip"; return 0 ;;
  esac
  (cd "$dir" && valgrind -q --error-exitcode=9 --leak-check=full --errors-for-leak-kinds=definite \
     --track-origins=yes "$program" "$@") >"$logs/$name.log" 2>&1
}

status=0 running=0 pids=() started=()
for i in "${!names[@]}"; do
  run_one "${names[$i]}" "${dirs[$i]}" "${commands[$i]}" &
  pids+=($!) started+=("${names[$i]}")
done
for i in "${!pids[@]}"; do
  name=${started[$i]}
  if wait "${pids[$i]}"; then
    [ -e "$logs/$name.skip" ] && echo "valgrind: $name skipped (not a program of this build)" || echo "valgrind: $name clean"
  else
    status=1
    echo "valgrind: $name FAILED (log: $logs/$name.log)"
    grep -E '^==[0-9]+==' "$logs/$name.log" | head -n 30 || tail -n 30 "$logs/$name.log"
  fi
done
exit $status
