#!/usr/bin/env bash
# The benchmarks, in one run: builds build/bench (Release, no sanitizers) and
# prints three tables:
#   1. in process: the driver's own work per exchange beside libmodbus's, both
#      on a line in memory that answers at once (CPU time, and instructions
#      counted by callgrind when valgrind is there);
#   2. end to end over a pseudo-terminal against mbrtu-sim: mbrtu-host and a
#      plain driver master beside a libmodbus master doing the same work;
#   3. wire efficiency: exchanges, bytes and line time beside the Modbus limits.
# A missing peer is named in its table; the script still exits 0.
#   MBRTU_BENCH_EXCHANGES  exchanges per end-to-end run (default 10000)
#   MBRTU_BENCH_ROUNDS     end-to-end runs of each master, interleaved; the best counts (default 5)
#   MBRTU_BENCH_SIM        another simulator to run against (it prints its pty path first)
#   MBRTU_BENCH_HOST       another mbrtu-host to run
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
logs=$build/logs
exchanges=${MBRTU_BENCH_EXCHANGES:-10000}
rounds=${MBRTU_BENCH_ROUNDS:-5}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

echo "== building build/bench (Release)"
buildlog=$root/build/bench-build.log
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$jobs" --target mbrtu-bench mbrtu-driver-master mbrtu-libmodbus-master; } >"$buildlog" 2>&1; then
  echo "the benchmark build failed; see build/bench-build.log" >&2
  tail -20 "$buildlog" >&2
  exit 1
fi
# The peers: a peer that does not build is reported missing in its table.
for peer in mbrtu-sim mbrtu-host; do
  cmake --build --preset bench -j "$jobs" --target "$peer" >>"$buildlog" 2>&1 || echo "($peer is not in this tree or did not build: see build/bench-build.log)"
done
mkdir -p "$logs"
bench=$build/bench/mbrtu-bench
# Every figure, one "section side work values..." line each, for the targets at the end.
summary=$logs/summary.txt
: >"$summary"

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"

# --- 1. In process -----------------------------------------------------------
echo
echo "== 1. In process"
counted=$logs/callgrind
rm -rf "$counted"
mkdir -p "$counted"
if command -v valgrind >/dev/null; then
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$counted/out.%p" \
    "$bench" --count-instructions >"$logs/callgrind.log" 2>&1 ||
    echo "(callgrind failed: see $logs/callgrind.log)"
else
  echo "(valgrind is not installed: no instruction counts)"
fi
"$bench" --instructions-from "$counted" --summary "$summary" --benchmark_min_time=0.3 >"$logs/inprocess.txt" 2>&1
sed -n '/^In-process/,$p' "$logs/inprocess.txt"

# --- 2. End to end -------------------------------------------------------------
echo
echo "== 2. End to end over a pseudo-terminal: $exchanges exchanges a run, the best of $rounds runs"
sim=${MBRTU_BENCH_SIM:-$build/sim/mbrtu-sim}
host=${MBRTU_BENCH_HOST:-$build/host/mbrtu-host}
driver_master=$build/bench/mbrtu-driver-master
libmodbus_master=$build/bench/mbrtu-libmodbus-master

sim_pid=
stop_sim() { [ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null; sim_pid=; }
trap stop_sim EXIT

pty=
if [ -x "$sim" ]; then
  "$sim" --stations 1 --seconds 900 >"$logs/sim.out" 2>"$logs/sim.err" &
  sim_pid=$!
  for _ in $(seq 50); do
    pty=$(head -n1 "$logs/sim.out" 2>/dev/null)
    [ -n "$pty" ] && break
    sleep 0.1
  done
  [ -z "$pty" ] && echo "(mbrtu-sim printed no pseudo-terminal: see $logs/sim.err)"
else
  echo "(mbrtu-sim is not in this build: no end-to-end figures)"
fi

# run LABEL WORK COMMAND...: one timed run; prints "LABEL WORK wall user sys failed".
run() {
  local label=$1 work=$2 times status
  shift 2
  times=$( { TIMEFORMAT='%R %U %S'; time "$@" >"$logs/$label-$work.out" 2>"$logs/$label-$work.err"; } 2>&1 )
  status=$?
  echo "endtoend $label $work $times $status" >>"$summary"
}

if [ -n "$pty" ]; then
  for round in $(seq "$rounds"); do
    for w in "read-registers 0 125 W:4:0" "write-registers 0 123 -" "read-coils 0 2000 X:0:0"; do
      set -- $w
      work=$1 start=$2 count=$3 ref=$4
      run libmodbus "$work" "$libmodbus_master" --port "$pty" "$work" "$start" "$count" "$exchanges"
      run driver "$work" "$driver_master" --port "$pty" "$work" "$start" "$count" "$exchanges"
      if [ -x "$host" ] && [ "$ref" != - ]; then
        run host "$work" "$host" --port "$pty" poll "$ref" "$count" --times "$exchanges" --interval 0 --quiet
      fi
    done
  done
fi
stop_sim

awk -v n="$exchanges" -v host_present="$([ -x "$host" ] && echo 1 || echo 0)" -v have_pty="$([ -n "$pty" ] && echo 1 || echo 0)" '
  $1 == "endtoend" {
    k = $2 SUBSEP $3
    if (!(k in seen) || $4 < wall[k]) wall[k] = $4
    if (!(k in seen) || $5 + $6 < cpu[k]) cpu[k] = $5 + $6
    if ($7 != 0) status[k] = $7
    seen[k] = 1
  }
  function cell(label, work) {
    if (!seen[label, work]) return sprintf("%12s | %12s", "-", "-")
    if (status[label, work] != 0) return sprintf("%12s | %12s", "failed", "failed")
    return sprintf("%12.0f | %12.1f", n / wall[label, work], 1e6 * cpu[label, work] / n)
  }
  function ratio(label, work, what) {
    if (!seen[label, work] || !seen["libmodbus", work] || status[label, work] != 0 || status["libmodbus", work] != 0) return sprintf("%7s", "-")
    if (what == "rate") return sprintf("%7.2f", wall["libmodbus", work] / wall[label, work])
    return sprintf("%7.2f", cpu[label, work] / cpu["libmodbus", work])
  }
  END {
    printf "| %-16s | %-19s | %12s | %12s | %7s | %7s |\n", "work", "master", "exchanges/s", "CPU us/exch.", "rate x", "CPU x"
    printf "|------------------|---------------------|--------------|--------------|---------|---------|\n"
    split("read-registers write-registers read-coils", works, " ")
    names["read-registers"] = "read 125 regs."; names["write-registers"] = "write 123 regs."; names["read-coils"] = "read 2000 coils"
    for (i = 1; i <= 3; i++) {
      w = works[i]
      printf "| %-16s | %-19s | %s | %7s | %7s |\n", names[w], "libmodbus master", cell("libmodbus", w), "1.00", "1.00"
      printf "| %-16s | %-19s | %s | %s | %s |\n", names[w], "mbrtu driver master", cell("driver", w), ratio("driver", w, "rate"), ratio("driver", w, "cpu")
      host_note = (w == "write-registers") ? "(no batch write)" : (host_present ? "" : "(not built)")
      if (host_note != "" && !seen["host", w]) printf "| %-16s | %-19s | %12s | %12s | %7s | %7s |\n", names[w], "mbrtu-host poll", host_note, "-", "-", "-"
      else printf "| %-16s | %-19s | %s | %s | %s |\n", names[w], "mbrtu-host poll", cell("host", w), ratio("host", w, "rate"), ratio("host", w, "cpu")
    }
    if (!have_pty) print "(no simulator: nothing was run end to end)"
  }' "$summary"
echo
echo "exchanges/s: wall-clock rate of the whole run; CPU: user + system time of the master process"
echo "(start-up included) divided by its exchanges; rate x = exchanges/s against libmodbus (target"
echo "at least 1.00), CPU x = CPU per exchange against libmodbus. mbrtu-host poll runs with --quiet"
echo "(no line per round), as the masters print nothing either. Logs: build/bench/logs/."

# --- 3. Wire efficiency (no peers needed) ------------------------------------
echo
echo "== 3. Wire efficiency"
"$bench" --wire --summary "$summary"

# --- The targets ------------------------------------------------------------
echo
echo "== Targets"
awk '
  $1 == "inprocess" { ns[$2, $3] = $4 }
  $1 == "endtoend" { k = $2 SUBSEP $3; if ($7 != 0) bad[k] = 1 }
  $1 == "endtoend" && $7 == 0 {
    if (!(k in wall) || $4 < wall[k]) wall[k] = $4
    if (!(k in cpu) || $5 + $6 < cpu[k]) cpu[k] = $5 + $6
  }
  $1 == "wire" { wire[++jobs] = $3; exact[$3] = ($4 == $5 && $6 == $7); ex[$3] = $4 " / " $5; by[$3] = $6 " / " $7; ok[$3] = $8 }
  function verdict(met) { return met ? "met" : "MISSED" }
  function row(a, b, c, d) { printf "| %-52s | %-21s | %-30s | %-6s |\n", a, b, c, d }
  END {
    row("target", "work", "figure", "")
    print "|------------------------------------------------------|-----------------------|--------------------------------|--------|"
    split("read-registers:read-125-registers write-registers:write-123-registers read-coils:read-2000-coils", pairs, " ")
    for (i = 1; i <= 3; i++) {
      split(pairs[i], p, ":")
      t = "driver CPU <= 1/3 of libmodbus master CPU, per exch."
      if ((("mbrtu", p[2]) in ns) && (("libmodbus", p[1]) in cpu)) {
        per = 1e6 * cpu["libmodbus", p[1]] / n
        r = ns["mbrtu", p[2]] / 1000 / per
        row(t, p[2], sprintf("%.2f us / %.1f us = %.3f", ns["mbrtu", p[2]] / 1000, per, r), verdict(r <= 1 / 3))
      } else row(t, p[2], "not measured", "-")
    }
    for (i = 1; i <= 3; i++) {
      split(pairs[i], p, ":")
      if ((("mbrtu", p[2]) in ns) && (("libmodbus", p[2]) in ns)) {
        r = ns["mbrtu", p[2]] / ns["libmodbus", p[2]]
        row("(both in process, per exch.)", p[2], sprintf("%.0f ns / %.0f ns = %.2f", ns["mbrtu", p[2]], ns["libmodbus", p[2]], r), verdict(r <= 1 / 3))
      }
    }
    for (i = 1; i <= 3; i++) {
      split(pairs[i], p, ":")
      for (m = 1; m <= 2; m++) {
        side = m == 1 ? "driver" : "host"
        t = "exchanges/s >= libmodbus master: " (m == 1 ? "driver master" : "mbrtu-host")
        if (((side, p[1]) in bad) || (("libmodbus", p[1]) in bad)) row(t, p[2], "a run failed: see the logs", "-")
        else if (((side, p[1]) in wall) && (("libmodbus", p[1]) in wall)) {
          r = wall["libmodbus", p[1]] / wall[side, p[1]]
          row(t, p[2], sprintf("%.0f / %.0f = %.2f", n / wall[side, p[1]], n / wall["libmodbus", p[1]], r), verdict(r >= 1))
        } else row(t, p[2], "not measured", "-")
      }
    }
    for (j = 1; j <= jobs; j++) {
      w = wire[j]
      row("exchanges and bytes = the least possible", w, ok[w] ? ex[w] ", " by[w] : "the job failed", verdict(ok[w] && exact[w]))
    }
  }' n="$exchanges" "$summary"

exit 0
