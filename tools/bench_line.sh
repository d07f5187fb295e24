#!/usr/bin/env bash
# What a clean line costs mbrtu-host beside the bare driver master
# (mbrtu-driver-master: the driver through PLC_Init with a port that makes one
# write and reads until the reply is there), the same one-register read on
# the same kind of line (a pseudo-terminal to mbrtu-sim), in the same shape of
# process:
#   system calls per exchange in steady state: strace's count of a run of
#     SHORT exchanges taken from one of LONG, over the rounds between them;
#   CPU per exchange in steady state, taken the same way from runs of SHORT
#     and 6000 exchanges; the host's over the bare master's as the median of
#     interleaved rounds' ratios, with the lowest and highest round.
#   instructions per exchange in user space as callgrind counts them, the
#     difference of a run of 400 exchanges and one of 100: repeatable where
#     the CPU time of a shared machine is not (it leaves out the kernel's
#     share, which the system calls stand for).
# Prints the table, and with a summary file appends "line-calls SIDE VALUE",
# "line-instructions SIDE VALUE" and "line-cpu MEDIAN LOW HIGH" to it for the
# targets. Builds build/bench.
#   MBRTU_BENCH_ROUNDS  interleaved rounds (default 7)
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
rounds=${MBRTU_BENCH_ROUNDS:-7}
summary=${1:-}
short=1000
long=3000
cpu_exchanges=6000
fail() { echo "bench_line: $*" >&2; exit 1; }

command -v strace >/dev/null || fail "strace is not installed (apt-get install strace): it counts the system calls"
command -v valgrind >/dev/null || fail "valgrind is not installed (apt-get install valgrind): it counts the instructions"
mkdir -p "$root/build"
buildlog=$root/build/bench-line-build.log
{ cmake --preset bench &&
  cmake --build --preset bench -j 8 --target mbrtu-host mbrtu-sim mbrtu mbrtu-driver-master; } \
  >"$buildlog" 2>&1 || { tail -20 "$buildlog" >&2; fail "the build failed; see $buildlog"; }
host=$build/host/mbrtu-host
sim=$build/sim/mbrtu-sim
bare=$build/bench/mbrtu-driver-master
for p in "$host" "$sim" "$bare"; do [ -x "$p" ] || fail "$p was not built"; done
work=$(mktemp -d)
simpid=
trap 'if [ -n "$simpid" ]; then kill "$simpid" 2>/dev/null; fi; rm -rf "$work"' EXIT

"$sim" --stations 1 --seconds 900 >"$work/sim.out" 2>"$work/sim.err" &
simpid=$!
pty=
for _ in $(seq 50); do
  pty=$(head -n1 "$work/sim.out" 2>/dev/null)
  [ -n "$pty" ] && break
  sleep 0.1
done
[ -n "$pty" ] || fail "mbrtu-sim printed no pseudo-terminal: $(cat "$work/sim.err")"

# run SIDE N: one run of N exchanges of the side's one-register read.
run() {
  case $1 in
    host) "$host" --port "$pty" poll W:4:0 --times "$2" --interval 0 --quiet ;;
    bare) "$bare" --port "$pty" read-registers 0 1 "$2" ;;
  esac
}
# calls SIDE N: the system calls strace counts in one run.
calls() {
  strace -f -c -o "$work/strace.txt" bash -c "$(declare -f run); host=$host bare=$bare pty=$pty; run $1 $2" \
    >/dev/null 2>&1 || return 1
  awk '$NF == "total" { print $(NF - 2) }' "$work/strace.txt"
}
# The shell strace starts counts alike in both runs, so it drops out of the difference.
declare -A per_exchange
for side in host bare; do
  a=$(calls "$side" "$short") || fail "the $side run under strace failed"
  b=$(calls "$side" "$long") || fail "the $side run under strace failed"
  per_exchange[$side]=$(awk -v a="$a" -v b="$b" -v n=$((long - short)) 'BEGIN { printf "%.2f", (b - a) / n }')
done

# instructions SIDE N: the user-space instructions callgrind counts in one run.
instructions() {
  case $1 in
    host) valgrind --tool=callgrind --callgrind-out-file=/dev/null "$host" --port "$pty" poll W:4:0 --times "$2" --interval 0 --quiet ;;
    bare) valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bare" --port "$pty" read-registers 0 1 "$2" ;;
  esac 2>&1 >/dev/null | awk '/Collected :/ { print $NF }'
}
declare -A instructions_per_exchange
for side in host bare; do
  a=$(instructions "$side" 100)
  b=$(instructions "$side" 400)
  [ -n "$a" ] && [ -n "$b" ] || fail "callgrind gave no count for the $side run"
  instructions_per_exchange[$side]=$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.0f", (b - a) / 300 }')
done

# cpu SIDE N: the CPU seconds of one run.
cpu() {
  local times
  times=$( { TIMEFORMAT='%U %S'; time run "$1" "$2" >/dev/null 2>&1; } 2>&1 )
  awk -v t="$times" 'BEGIN { split(t, p, " "); printf "%.4f", p[1] + p[2] }'
}
# CPU per exchange: a run of SHORT exchanges taken from one of LONG, so the
# start of each program (the host loads the driver) drops out; interleaved
# rounds, who goes first alternating.
ratios=""
cpu_host=""
cpu_bare=""
for round in $(seq "$rounds"); do
  sides=(host bare)
  [ $((round % 2)) -eq 0 ] && sides=(bare host)
  declare -A each
  for side in "${sides[@]}"; do
    a=$(cpu "$side" "$short")
    b=$(cpu "$side" "$cpu_exchanges")
    each[$side]=$(awk -v a="$a" -v b="$b" -v n=$((cpu_exchanges - short)) 'BEGIN { printf "%.9f", (b - a) / n }')
  done
  cpu_host="$cpu_host ${each[host]}"
  cpu_bare="$cpu_bare ${each[bare]}"
  ratios="$ratios $(awk -v h="${each[host]}" -v b="${each[bare]}" 'BEGIN { printf "%.4f", (b > 0 ? h / b : 0) }')"
done

awk -v hc="${per_exchange[host]}" -v bc="${per_exchange[bare]}" -v ratios="$ratios" -v ch="$cpu_host" -v cb="$cpu_bare" \
    -v hi="${instructions_per_exchange[host]}" -v bi="${instructions_per_exchange[bare]}" \
    -v summary="$summary" '
  function median(list,   n, i, j, v, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function low(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
  function high(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
  BEGIN {
    printf "| %-22s | %-22s | %-22s | %-18s |\n", "master", "system calls / exch.", "instructions / exch.", "CPU us / exch."
    print "|------------------------|------------------------|------------------------|--------------------|"
    printf "| %-22s | %-22s | %-22s | %-18.1f |\n", "mbrtu-host", hc, hi, 1e6 * median(ch)
    printf "| %-22s | %-22s | %-22s | %-18.1f |\n", "bare driver master", bc, bi, 1e6 * median(cb)
    printf "\nmbrtu-host over the bare master: instructions %.2f; CPU, median of the per-round ratios, %.2f (%.2f-%.2f)\n",
           (bi > 0 ? hi / bi : 0), median(ratios), low(ratios), high(ratios)
    print "(CPU us / exch.: each master'"'"'s median over the rounds; the ratio is the comparison.)"
    if (summary != "") {
      printf "line-calls host %s\nline-calls bare %s\n", hc, bc >>summary
      printf "line-instructions host %s\nline-instructions bare %s\n", hi, bi >>summary
      printf "line-cpu %.4f %.4f %.4f\n", median(ratios), low(ratios), high(ratios) >>summary
    }
  }'
