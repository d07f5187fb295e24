#!/usr/bin/env bash
# valgrind for ctest's memcheck mode (CMakeLists.txt sets it up). ctest names
# one log file per test, and every program the test starts, which valgrind
# follows, would truncate it in turn; here each process writes its own log
# and the logs are joined into ctest's file once the test's program ends, so
# ctest reads them all and they are all kept.
#   memcheck.sh VALGRIND_OPTIONS... --log-file=FILE PROGRAM ARGS...
args=() log=
for a in "$@"; do
  if [ -z "$log" ] && [[ $a == --log-file=* ]]; then
    log=${a#--log-file=}
    a="--log-file=$log.process-%p"
  fi
  args+=("$a")
done
valgrind "${args[@]}"
status=$?
if [ -n "$log" ]; then
  cat "$log".process-* >"$log" 2>/dev/null
  rm -f "$log".process-*
fi
exit $status
