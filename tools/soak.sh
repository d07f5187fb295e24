#!/usr/bin/env bash
# Runs the soak outside ctest for as many calls as asked (default 20000, the
# number ctest runs) in three runs: a generic device with the host's three
# attempts, one with a single attempt, a TianHong device,
# against mbrtu-sim with about 2% of its answers faulted. Builds the native
# preset's soak first; prints the counts the soak reports.
#   tools/soak.sh [CALLS]
set -euo pipefail
cd "$(dirname "$0")/.."
calls=${1:-20000}
case "$calls" in
  ''|*[!0-9]*) echo "tools/soak.sh: CALLS must be a positive number, not '$calls'" >&2; exit 2 ;;
esac
cmake --preset native >/dev/null
cmake --build --preset native -j 8 --target soak_tests mbrtu-sim mbrtu >/dev/null
MBRTU_SOAK_CALLS=$calls exec build/native/tests/soak/soak_tests
