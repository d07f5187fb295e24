#!/usr/bin/env bash
# Runs every test of a build under valgrind memcheck through ctest's own
# memcheck mode (default: the i686 build, whose C library has its debug
# information installed); the valgrind options are set in CMakeLists.txt.
# Tests labelled no_valgrind are left out. A memory error or a definite leak
# fails its test, and the script then exits 1. Each test's valgrind output is
# kept in BUILD_DIR/Testing/Temporary/MemoryChecker.N.log (N: the test's
# number in `ctest -N`), the summary in BUILD_DIR/Testing/*/DynamicAnalysis.xml.
#   tools/valgrind.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build/i686}" && pwd)
jobs=${MBRTU_VALGRIND_JOBS:-8}
logs=$build/Testing/Temporary

grep -q '^MemoryCheckCommand: .' "$build/DartConfiguration.tcl" 2>/dev/null || {
  echo "valgrind: $build has no memcheck set up (is valgrind installed? configure again)" >&2
  exit 1
}
rm -f "$logs"/MemoryChecker.*.log
# The simulator check of the end-to-end tests (a shell line) ran in the plain
# test pass: it is not added here for them.
if ctest --test-dir "$build" -T memcheck -LE no_valgrind -FS mbrtu_sim -j "$jobs" --output-on-failure; then
  echo "valgrind: every test clean (logs: $logs/MemoryChecker.*.log)"
  exit 0
fi
echo "valgrind: FAILED; the logs with errors or leaks:"
grep -lE 'ERROR SUMMARY: [1-9]|definitely lost: [1-9]' "$logs"/MemoryChecker.*.log 2>/dev/null | sed 's/^/  /' || true
exit 1
