#!/usr/bin/env bash
# The failure path and the host's own speed, each beside a libmodbus master
# doing the same work on the same kind of line (a pseudo-terminal to
# mbrtu-sim), with the same time-out and attempts. Builds build/bench
# (Release) and prints tables of medians of interleaved rounds, with the
# spread (min-max of the per-round ratios):
#   1. failure path: a silent station, a scan of 1..247 with one station
#      present, a dropped reply recovered by a retry (wall time per command);
#   2. host speed: mbrtu-host poll --quiet / write --times against
#      mbrtu-libmodbus-master: exchanges per second and CPU per exchange;
#   3. the same work in instructions per exchange (callgrind), when valgrind is there.
# Exits non-zero with the reason when something it measures cannot run.
#   MBRTU_BENCH_ROUNDS     interleaved rounds (default 7)
#   MBRTU_BENCH_EXCHANGES  exchanges per host-speed run (default 5000)
#   MBRTU_BENCH_HOST_SPEED=elsewhere  leaves table 2 out and points to the
#                          end-to-end table that measures the same work
#                          (tools/bench.sh sets it, so a run states it once)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
rounds=${MBRTU_BENCH_ROUNDS:-7}
exchanges=${MBRTU_BENCH_EXCHANGES:-5000}
fail() { echo "bench_failure: $*" >&2; exit 1; }

mkdir -p "$root/build"
buildlog=$root/build/bench-failure-build.log
{ cmake --preset bench &&
  cmake --build --preset bench -j 8 --target mbrtu-host mbrtu-sim mbrtu mbrtu-libmodbus-failure mbrtu-libmodbus-master; } \
  >"$buildlog" 2>&1 || { tail -20 "$buildlog" >&2; fail "the build failed; see $buildlog"; }
host=$build/host/mbrtu-host
sim=$build/sim/mbrtu-sim
lmfail=$build/bench/mbrtu-libmodbus-failure
lmmaster=$build/bench/mbrtu-libmodbus-master
for p in "$host" "$sim" "$lmfail" "$lmmaster"; do [ -x "$p" ] || fail "$p was not built"; done
work=$(mktemp -d)
trap 'kill $simpid 2>/dev/null; rm -rf "$work"' EXIT
simpid=

# Starts the simulator with the given options; sets $pty.
start_sim() {
  [ -n "$simpid" ] && kill "$simpid" 2>/dev/null && wait "$simpid" 2>/dev/null
  "$sim" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  simpid=$!
  for _ in $(seq 100); do pty=$(head -1 "$work/sim.out" 2>/dev/null); [ -n "$pty" ] && return 0; sleep 0.05; done
  fail "mbrtu-sim gave no terminal: $(cat "$work/sim.err")"
}

# Runs a command; prints "wall_s cpu_s" of that very run; fails unless it exits with $1.
timed() {
  local want=$1; shift
  local TIMEFORMAT='%R %U %S' t rc
  t=$( { time "$@" >"$work/cmd.out" 2>"$work/cmd.err"; } 2>&1 ); rc=$?
  [ "$rc" -eq "$want" ] || fail "$* exited $rc (wanted $want): $(tail -2 "$work/cmd.err")"
  awk -v t="$t" 'BEGIN { split(t, a, " "); printf "%.4f %.4f\n", a[1], a[2] + a[3] }'
}

# median and min-max of the numbers on stdin
stats() { sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
  printf "%.3f (%.3f-%.3f)", m, v[1], v[NR] }'; }

echo "== failure path: mbrtu-host beside libmodbus, same time-out and attempts; $rounds interleaved rounds"
echo "   (median wall seconds per command; ratio median and spread of the per-round ratios)"
printf "| %-45s | %-20s | %-20s | %-22s | %-24s |\n" "case" "mbrtu-host s" "libmodbus s" "ratio (spread)" "target"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# target: "ratio X" (median ratio at most X) or "extra S" (host at most S seconds over libmodbus)
failure_case() {
  local name=$1 hstatus=$2 lstatus=$3 sim_args=$4 warm=$5 target=$6; shift 6
  local hargs=() largs=() seen=0 a
  for a in "$@"; do
    if [ "$a" = "--" ]; then seen=1; continue; fi
    if [ $seen -eq 0 ]; then hargs+=("$a"); else largs+=("$a"); fi
  done
  : >"$work/h"; : >"$work/l"; : >"$work/r"; : >"$work/d"
  for _ in $(seq "$rounds"); do
    # shellcheck disable=SC2086
    start_sim $sim_args
    local h l
    [ "$warm" = warm ] && timed 0 "$host" --port "$pty" read W:4:0@1 >/dev/null
    h=$(timed "$hstatus" "$host" --port "$pty" "${hargs[@]}" | cut -d' ' -f1)
    start_sim $sim_args
    [ "$warm" = warm ] && timed 0 "$host" --port "$pty" read W:4:0@1 >/dev/null
    l=$(timed "$lstatus" "$lmfail" "${largs[0]}" "$pty" "${largs[@]:1}" | cut -d' ' -f1)
    echo "$h" >>"$work/h"; echo "$l" >>"$work/l"; awk -v h="$h" -v l="$l" 'BEGIN { printf "%.4f\n", h / l }' >>"$work/r"
    awk -v h="$h" -v l="$l" 'BEGIN { printf "%.4f\n", h - l }' >>"$work/d"
  done
  local verdict
  # The verdict comes from the per-round pairs alone: the median of the
  # ratios, or of the differences, of the two commands of each round.
  verdict=$(awk -v t="$target" -v r="$(median <"$work/r")" -v d="$(median <"$work/d")" 'BEGIN {
    split(t, a, " ");
    if (a[1] == "ratio") printf "<= %.2fx: %s", a[2], (r <= a[2]) ? "met" : sprintf("not met (%.2fx)", r);
    else printf "<= +%.0f ms: %s", a[2] * 1000, (d <= a[2]) ? "met" : sprintf("not met (+%.0f ms)", d * 1000) }')
  printf "| %-45s | %-20s | %-20s | %-22s | %-24s |\n" "$name" "$(stats <"$work/h")" "$(stats <"$work/l")" "$(stats <"$work/r")" "$verdict"
}
failure_case "silent station, T = 500 ms, 3 attempts" 1 1 "--stations 1" cold "ratio 1.05" \
  read W:4:0@3 --timeout 500 --retries 3 -- read 3 500 3
failure_case "silent station, T = 100 ms, 1 attempt" 1 1 "--stations 1" cold "ratio 1.05" \
  read W:4:0@3 --timeout 100 --retries 1 -- read 3 100 1
failure_case "scan 1..247, one station present, T = 20 ms" 0 0 "--stations 100" cold "ratio 1.10" \
  scan 1 247 --timeout 20 -- scan 1 247 20
# Every second request is silent: after an untimed first read, the timed
# read's first attempt is lost and its retry answered (libmodbus: two tries).
# Target: one time-out and two reply times, so at most one reply time (under
# a millisecond here) more than libmodbus's one time-out and one reply.
failure_case "dropped reply recovered by a retry, T = 50 ms" 0 0 "--stations 1 --fault silent:2" warm "extra 0.001" \
  read W:4:0@1 --timeout 50 --retries 2 -- read 1 50 2

echo
values=$(seq 1 123 | tr '\n' ' ')
if [ "${MBRTU_BENCH_HOST_SPEED:-}" = elsewhere ]; then
  echo "== host speed: measured once, in the end-to-end table (2. and 3.) above"
else
  echo "== host speed: mbrtu-host beside mbrtu-libmodbus-master, $exchanges exchanges a run, $rounds interleaved rounds"
  echo "   (rate x = exchanges per second against libmodbus, target at least 1.00; CPU x = CPU per exchange, target at most 1.00)"
  printf "| %-28s | %-22s | %-22s |\n" "work" "rate x (spread)" "CPU x (spread)"
  speed_case() {
    local name=$1 lwork=$2 start=$3 count=$4; shift 4
    : >"$work/rate"; : >"$work/cpu"
    start_sim --stations 1
    local round
    for round in $(seq "$rounds"); do
      local h l
      # Who goes first alternates from round to round.
      if [ $((round % 2)) -eq 1 ]; then
        h=$(timed 0 "$host" --port "$pty" "$@")
        l=$(timed 0 "$lmmaster" --port "$pty" "$lwork" "$start" "$count" "$exchanges")
      else
        l=$(timed 0 "$lmmaster" --port "$pty" "$lwork" "$start" "$count" "$exchanges")
        h=$(timed 0 "$host" --port "$pty" "$@")
      fi
      awk -v h="$h" -v l="$l" 'BEGIN { split(h, a, " "); split(l, b, " "); printf "%.4f\n", b[1] / a[1] }' >>"$work/rate"
      awk -v h="$h" -v l="$l" 'BEGIN { split(h, a, " "); split(l, b, " "); printf "%.4f\n", a[2] / b[2] }' >>"$work/cpu"
    done
    printf "| %-28s | %-22s | %-22s |\n" "$name" "$(stats <"$work/rate")" "$(stats <"$work/cpu")"
  }
  speed_case "read 125 registers (poll)" read-registers 0 125 poll W:4:0 125 --times "$exchanges" --interval 0 --quiet
  speed_case "read 2000 coils (poll)" read-coils 0 2000 poll X:0:0 2000 --times "$exchanges" --interval 0 --quiet
  # shellcheck disable=SC2086
  speed_case "write 123 registers (write --times)" write-registers 0 123 write W:4:0 $values --times "$exchanges" --interval 0 --quiet
fi

echo
echo "== host instructions per exchange (callgrind, user space; the difference of a run of 400 and one of 100"
echo "   exchanges, so start-up cancels), beside mbrtu-libmodbus-master; target at most 1.00"
if ! command -v valgrind >/dev/null; then
  echo "not measured: valgrind is not installed"
  exit 0
fi
# Prints the instructions a command executed.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}
printf "| %-36s | %-12s | %-12s | %-7s |\n" "work" "mbrtu-host" "libmodbus" "ratio"
count_case() {
  local name=$1 lwork=$2 start=$3 count=$4; shift 4
  local h1 h4 l1 l4 args1=() args4=() a
  for a in "$@"; do args1+=("${a/@TIMES@/100}"); args4+=("${a/@TIMES@/400}"); done
  h1=$(instructions "$host" --port "$pty" "${args1[@]}"); h4=$(instructions "$host" --port "$pty" "${args4[@]}")
  l1=$(instructions "$lmmaster" --port "$pty" "$lwork" "$start" "$count" 100)
  l4=$(instructions "$lmmaster" --port "$pty" "$lwork" "$start" "$count" 400)
  [ -n "$h1" ] && [ -n "$h4" ] && [ -n "$l1" ] && [ -n "$l4" ] || fail "callgrind gave no count for $name"
  awk -v n="$name" -v h1="$h1" -v h4="$h4" -v l1="$l1" -v l4="$l4" 'BEGIN {
    h = (h4 - h1) / 300; l = (l4 - l1) / 300; printf "| %-36s | %12.0f | %12.0f | %7.2f |\n", n, h, l, h / l }'
}
start_sim --stations 1
count_case "read 125 registers (poll)" read-registers 0 125 poll W:4:0 125 --times @TIMES@ --interval 0 --quiet
count_case "read 2000 coils (poll)" read-coils 0 2000 poll X:0:0 2000 --times @TIMES@ --interval 0 --quiet
# shellcheck disable=SC2086
count_case "write 123 registers (write --times)" write-registers 0 123 write W:4:0 $values --times @TIMES@ --interval 0 --quiet
