#!/usr/bin/env bash
# A tag list polled by mbrtu-host beside a libmodbus loop making the fewest
# requests (bench/mbrtu-libmodbus-tags), on the same pseudo-terminal against
# the same mbrtu-sim, each a whole process, start-up included. The list: 100
# tags over 3 stations, 40 u16 holding registers (station 1), 30 u32 (station
# 2), 20 coils and 10 input registers (station 3): 4 requests a round.
#   requests a round, counted from the simulator's log: the list as it is, and
#     with its last u32 moved 6 registers on, past the end of a map of 165
#     (mbrtu-sim --map-size 165: silent there), so that the joined block of
#     station 2 reaches the hole; the first round finds and splits it, later
#     rounds make 5 requests (the block before the hole, the tag in it alone);
#   round time: a run of SHORT rounds of the list (--interval 0) taken from one
#     of LONG, so that each program's start drops out; the host's over the
#     libmodbus loop's in the same interleaved round, the median of those
#     ratios with the lowest and highest round;
#   rounds on schedule: poll --interval 25, each round's time (the CSV rows'
#     millisecond stamps) against the first round's plus 25 ms a round; the
#     worst round of each run, the median over the runs.
# Prints the table, and with a summary file appends "tags-requests WHICH
# FIRST LATER", "tags-round MEDIAN LOW HIGH" and "tags-schedule MEDIAN LOW
# HIGH" to it for the targets. Builds build/bench.
#   MBRTU_BENCH_ROUNDS  interleaved rounds (default 7)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
rounds=${MBRTU_BENCH_ROUNDS:-7}
summary=${1:-}
short=200
long=1200
schedule_rounds=41
fail() { echo "bench_tags: $*" >&2; exit 1; }

mkdir -p "$root/build"
buildlog=$root/build/bench-tags-build.log
{ cmake --preset bench &&
  cmake --build --preset bench -j 4 --target mbrtu-host mbrtu-sim mbrtu mbrtu-libmodbus-tags; } \
  >"$buildlog" 2>&1 || { tail -20 "$buildlog" >&2; fail "the build failed; see $buildlog"; }
host=$build/host/mbrtu-host
sim=$build/sim/mbrtu-sim
loop=$build/bench/mbrtu-libmodbus-tags
for p in "$host" "$sim" "$loop"; do [ -x "$p" ] || fail "$p was not built"; done
work=$(mktemp -d)
simpid=
stop_sim() { if [ -n "$simpid" ]; then kill "$simpid" 2>/dev/null; wait "$simpid" 2>/dev/null; fi; simpid=; }
trap 'stop_sim; rm -rf "$work"' EXIT

# start_sim ARGS...: the simulator for stations 1-3, its log in $work/sim.log; sets pty.
start_sim() {
  pty=
  "$sim" --stations 1-3 --seconds 900 "$@" >"$work/sim.out" 2>"$work/sim.log" &
  simpid=$!
  for _ in $(seq 50); do
    pty=$(head -n1 "$work/sim.out" 2>/dev/null)
    [ -n "$pty" ] && return 0
    sleep 0.1
  done
  fail "mbrtu-sim printed no pseudo-terminal: $(cat "$work/sim.log")"
}

{
  echo "name,reference,type,order"
  for i in $(seq 0 39); do echo "a$i,W:4:$i@1,u16,"; done
  for i in $(seq 0 29); do echo "b$i,W:4:$((100 + 2 * i))@2,u32,"; done
  for i in $(seq 0 19); do echo "c$i,X:0:$i@3,,"; done
  for i in $(seq 0 9); do echo "d$i,W:3:$i@3,u16,"; done
} >"$work/list.csv"
sed 's/^b29,W:4:158@2,/b29,W:4:164@2,/' "$work/list.csv" >"$work/hole.csv"
# The same four blocks through libmodbus: station:function:start:count.
blocks=(1:3:0:40 2:3:100:60 3:1:0:20 3:4:0:10)
timeout=50

# requests LIST N: the requests the simulator logged for a poll of N rounds.
requests() {
  local before after
  before=$(grep -c '(request ' "$work/sim.log")
  "$host" --port "$pty" --timeout "$timeout" poll --tags "$1" --times "$2" --interval 0 --quiet >/dev/null 2>&1
  after=$(grep -c '(request ' "$work/sim.log")
  echo $((after - before))
}
declare -A first later
start_sim --log --map-size 165
for which in list hole; do
  first[$which]=$(requests "$work/$which.csv" 1)
  three=$(requests "$work/$which.csv" 3)
  later[$which]=$(awk -v a="${first[$which]}" -v b="$three" 'BEGIN { printf "%g", (b - a) / 2 }')
done
stop_sim

# wall COMMAND...: the wall seconds of one run, or "failed".
wall() {
  local times
  times=$( { TIMEFORMAT='%R'; time "$@" >/dev/null 2>"$work/run.err"; } 2>&1 ) || { echo failed; return; }
  echo "$times"
}
start_sim
ratios="" loop_ms="" failed=0
for round in $(seq "$rounds"); do
  sides=(host loop)
  [ $((round % 2)) -eq 0 ] && sides=(loop host)
  declare -A each
  for side in "${sides[@]}"; do
    for n in "$short" "$long"; do
      case $side in
        host) t=$(wall "$host" --port "$pty" --timeout "$timeout" poll --tags "$work/list.csv" \
                    --times "$n" --interval 0 --quiet) ;;
        loop) t=$(wall "$loop" "$pty" "$timeout" "$n" "${blocks[@]}") ;;
      esac
      [ "$t" = failed ] && failed=1
      each[$side-$n]=$t
    done
  done
  [ "$failed" = 0 ] || break
  # ms a round in steady state.
  for side in host loop; do
    each[$side]=$(awk -v a="${each[$side-$short]}" -v b="${each[$side-$long]}" -v n=$((long - short)) \
                    'BEGIN { printf "%.6f", 1000 * (b - a) / n }')
  done
  loop_ms="$loop_ms ${each[loop]}"
  ratios="$ratios $(awk -v h="${each[host]}" -v l="${each[loop]}" 'BEGIN { printf "%.4f", (l > 0 ? h / l : 0) }')"
done
[ "$failed" = 0 ] || fail "a round-time run failed: $(cat "$work/run.err")"

# The worst distance from schedule of a run's rounds, in ms.
worst=""
for round in $(seq "$rounds"); do
  "$host" --port "$pty" --timeout "$timeout" poll --tags "$work/list.csv" --times "$schedule_rounds" --interval 25 \
    --format csv --wide >"$work/schedule.csv" 2>/dev/null || fail "the --interval 25 poll failed"
  worst="$worst $(awk -F, 'NR > 1 {
      split(substr($1, 12, 12), t, ":"); ms = (t[1] * 3600 + t[2] * 60 + t[3]) * 1000
      if (NR == 2) start = ms
      d = ms - start - 25 * (NR - 2); if (d < 0) d = -d; if (d > w) w = d
    } END { printf "%.0f", w }' "$work/schedule.csv")"
done
stop_sim

awk -v ratios="$ratios" -v lm="$loop_ms" -v worst="$worst" -v summary="$summary" \
    -v fl="${first[list]}" -v ll="${later[list]}" -v fh="${first[hole]}" -v lh="${later[hole]}" \
    -v short="$short" -v long="$long" -v sn="$schedule_rounds" -v runs="$rounds" '
  function median(list,   n, i, j, v, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function low(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
  function high(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
  function row(a, b, c, d) { printf "| %-44s | %-22s | %-17s | %-6s |\n", a, b, c, d }
  BEGIN {
    row("figure", "measured", "target", "")
    print "|----------------------------------------------|------------------------|-------------------|--------|"
    row("requests a round, the list", fl " first, " ll " later", "4", fl == 4 && ll == 4 ? "met" : "MISSED")
    row("requests a round, a hole in a joined gap", fh " first, " lh " later", "5 after the first", lh == 5 ? "met" : "MISSED")
    r = median(ratios)
    row("round time, libmodbus loop (ms)", sprintf("%.3f", median(lm)), "-", "")
    row("round time, mbrtu-host (ms)", sprintf("%.3f", median(lm) * r), "-", "")
    row("round time, host over libmodbus", sprintf("%.3f (%.3f-%.3f)", r, low(ratios), high(ratios)), "at most 1.10", r <= 1.1 ? "met" : "MISSED")
    w = median(worst)
    row("--interval 25: worst round off schedule (ms)", sprintf("%g (%g-%g)", w, low(worst), high(worst)), "within 1", w <= 1 ? "met" : "MISSED")
    row("the report page: stall and CPU a round", "not measured yet", "under 5 ms", "-")
    printf "\nRound time: a run of %d rounds (4 requests each, --timeout 50) less one of %d, over the\n", long, short
    print "rounds between, so that start-up drops out; the loop'"'"'s median over the rounds, the host'"'"'s that"
    print "times the ratio, the median of the per-round ratios (lowest-highest round). Off schedule: a run"
    print "of " sn " rounds at --interval 25, the worst round'"'"'s distance from the first round'"'"'s time plus 25 ms"
    print "a round, by the CSV rows'"'"' millisecond stamps (so to within 1 ms); the median of " runs " runs'"'"' worst,"
    print "the lowest and highest in brackets. A hole: the first round makes the failed block, its halving"
    print "and the parts; the tag in the hole fails every round."
    if (summary != "") {
      printf "tags-requests list %s %s\ntags-requests hole %s %s\n", fl, ll, fh, lh >>summary
      printf "tags-round %.4f %.4f %.4f\n", r, low(ratios), high(ratios) >>summary
      printf "tags-schedule %g %g %g\n", w, low(worst), high(worst) >>summary
    }
  }'
