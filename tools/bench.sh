#!/usr/bin/env bash
# The benchmarks, in one run: builds build/bench (Linux, Release, no
# sanitizers) and prints these tables, every ratio the same work on the same
# line in the same shape of process:
#   1. in process: the driver beside libmodbus, both on a line in memory that
#      answers at once (CPU time, and instructions counted by callgrind);
#   2. and 3. end to end over a pseudo-terminal against mbrtu-sim: a bare
#      driver master and mbrtu-host, each beside a bare libmodbus master, in
#      one table (the host's speed is measured here only);
#   4. wire efficiency: exchanges and bytes beside the Modbus limits;
#   5. a paced line: mbrtu-host and the libmodbus master against mbrtu-sim
#      --pace at 9600, 19200 and 115200 bit/s, beside the wire's limit;
#   6. the failure path (tools/bench_failure.sh);
#   7. a clean line: mbrtu-host's system calls and CPU per exchange beside
#      the bare driver master's (tools/bench_line.sh, with strace);
#   8. a tag list: poll --tags of 100 tags over 3 stations beside a libmodbus
#      loop making the fewest requests, and rounds at --interval 25
#      (tools/bench_tags.sh).
# End-to-end figures are medians of interleaved rounds, each master's wall and
# CPU time from the same run, with the lowest and highest per-round ratio.
# Exits 1, naming the reason, when something it measures could not be built
# or run; a missed target is reported as MISSED and does not fail the run.
#   MBRTU_BENCH_EXCHANGES  exchanges per end-to-end run (default 10000)
#   MBRTU_BENCH_ROUNDS     interleaved rounds, at least 7 (default 7)
#   MBRTU_BENCH_PACED_SECONDS  about how long one paced run lasts (default 1.5)
#   MBRTU_BENCH_SIM        another simulator to run against (it prints its pty path first)
#   MBRTU_BENCH_HOST       another mbrtu-host to run
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/bench
logs=$build/logs
exchanges=${MBRTU_BENCH_EXCHANGES:-10000}
rounds=${MBRTU_BENCH_ROUNDS:-7}
paced_seconds=${MBRTU_BENCH_PACED_SECONDS:-1.5}
[ "$rounds" -ge 7 ] 2>/dev/null || { echo "MBRTU_BENCH_ROUNDS must be at least 7" >&2; exit 2; }
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

# Every reason this run cannot be trusted whole; any makes the exit status 1.
problems=()
problem() { problems+=("$1"); echo "!! $1"; }

# valgrind counts the instructions, and its callgrind.h marks what mbrtu-bench counts.
if ! command -v valgrind >/dev/null || [ ! -f /usr/include/valgrind/callgrind.h ]; then
  echo "valgrind is not installed (apt-get install valgrind): it counts the instructions, and" >&2
  echo "mbrtu-bench is built with its callgrind.h" >&2
  exit 1
fi

echo "== building build/bench (Release)"
mkdir -p "$build"
buildlog=$build/build.log
if ! { cmake --preset bench &&
       cmake --build --preset bench -j "$jobs" --target mbrtu-bench mbrtu-driver-master mbrtu-libmodbus-master mbrtu-libmodbus-tags \
         mbrtu-sim mbrtu-host; } >"$buildlog" 2>&1; then
  echo "the benchmark build failed; see build/bench/build.log" >&2
  tail -20 "$buildlog" >&2
  exit 1
fi
mkdir -p "$logs"
bench=$build/bench/mbrtu-bench
sim=${MBRTU_BENCH_SIM:-$build/sim/mbrtu-sim}
host=${MBRTU_BENCH_HOST:-$build/host/mbrtu-host}
driver_master=$build/bench/mbrtu-driver-master
libmodbus_master=$build/bench/mbrtu-libmodbus-master
for program in "$bench" "$sim" "$host" "$driver_master" "$libmodbus_master"; do
  [ -x "$program" ] || { echo "$program was not built; see build/bench/build.log" >&2; exit 1; }
done
# Every figure, one "section fields..." line each, for the tables and targets.
summary=$logs/summary.txt
: >"$summary"

echo
echo "== $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"

# The awk helpers every table uses: the median of a list, and "median (low-high)".
stats_awk='
  function median(list,   n, i, j, v, a) {
    n = split(list, a, " ")
    for (i = 2; i <= n; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    if (n == 0) return 0
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  function low(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] < m) m = a[i]; return m }
  function high(list,   n, i, a, m) { n = split(list, a, " "); m = a[1]; for (i = 2; i <= n; i++) if (a[i] > m) m = a[i]; return m }
  function spread(list) { return sprintf("%.2f (%.2f-%.2f)", median(list), low(list), high(list)) }
'

# --- 1. In process -----------------------------------------------------------
echo
echo "== 1. In process, $rounds repetitions of each case, interleaved at random"
counted=$logs/callgrind
rm -rf "$counted"
mkdir -p "$counted"
if ! valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$counted/out.%p" \
         "$bench" --count-instructions >"$logs/callgrind.log" 2>&1; then
  problem "callgrind failed: see build/bench/logs/callgrind.log"
fi
if ! "$bench" --instructions-from "$counted" --summary "$summary" --benchmark_min_time=0.2 \
       --benchmark_repetitions="$rounds" --benchmark_enable_random_interleaving=true >"$logs/inprocess.txt" 2>&1; then
  problem "an in-process case did not run: see build/bench/logs/inprocess.txt"
fi
sed -n '/^In-process/,$p' "$logs/inprocess.txt"

# --- The simulator -------------------------------------------------------------
sim_pid=
stop_sim() { if [ -n "$sim_pid" ]; then kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; fi; sim_pid=; }
trap stop_sim EXIT

# start_sim NAME ARGS...: starts the simulator and sets pty; false when it printed no terminal.
start_sim() {
  local name=$1
  shift
  pty=
  "$sim" --stations 1 --seconds 900 "$@" >"$logs/$name.out" 2>"$logs/$name.err" &
  sim_pid=$!
  for _ in $(seq 50); do
    pty=$(head -n1 "$logs/$name.out" 2>/dev/null)
    [ -n "$pty" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.1
  done
  stop_sim
  return 1
}

# timed SECTION KEY COMMAND...: one run; appends "SECTION KEY wall cpu status".
timed() {
  local section=$1 key=$2 times status
  shift 2
  local log=$logs/$section-${key// /-}
  times=$( { TIMEFORMAT='%R %U %S'; time "$@" >"$log.out" 2>"$log.err"; } 2>&1 )
  status=$?
  set -- $times
  echo "$section $key $1 $(awk -v u="$2" -v s="$3" 'BEGIN { printf "%.3f", u + s }') $status" >>"$summary"
}

# --- 2. and 3. End to end ----------------------------------------------------------
# The work of the end-to-end tables: the bare masters' arguments, and what mbrtu-host
# runs for the same work. A work without a host command has no host figure yet.
works=(read-registers write-registers read-coils)
declare -A master_args=([read-registers]="read-registers 0 125" [write-registers]="write-registers 0 123"
                        [read-coils]="read-coils 0 2000")
# write --times makes the same write every round, as poll makes the same read.
declare -A host_args=([read-registers]="poll W:4:0 125" [read-coils]="poll X:0:0 2000"
                      [write-registers]="write W:4:0 $(seq -s ' ' 1 123)")

echo
echo "== 2. and 3. End to end over a pseudo-terminal: $exchanges exchanges a run, $rounds interleaved rounds"
if start_sim sim; then
  for round in $(seq "$rounds"); do
    for work in "${works[@]}"; do
      # Who goes first alternates from round to round.
      sides=(libmodbus driver host)
      [ $((round % 2)) -eq 0 ] && sides=(host driver libmodbus)
      for side in "${sides[@]}"; do
        case $side in
          libmodbus) timed e2e "$round libmodbus $work" "$libmodbus_master" --port "$pty" ${master_args[$work]} "$exchanges" ;;
          driver) timed e2e "$round driver $work" "$driver_master" --port "$pty" ${master_args[$work]} "$exchanges" ;;
          host)
            [ -n "${host_args[$work]:-}" ] &&
              timed e2e "$round host $work" "$host" --port "$pty" ${host_args[$work]} --times "$exchanges" --interval 0 --quiet
            ;;
        esac
      done
    done
  done
  stop_sim
else
  problem "mbrtu-sim printed no pseudo-terminal: see build/bench/logs/sim.err; nothing was run end to end"
fi

# e2e_table TITLE: every master of a work beside libmodbus, one row each, so
# libmodbus's figures appear once. A row's rate and CPU are that master's
# medians over the rounds; its ratios are the medians of the per-round ratios
# of the same runs, and the targets judge the ratios alone.
e2e_table() {
  awk -v ratios="$summary.ratios" -v n="$exchanges" -v title="$1" -v works="${works[*]}" -v hosted="${!host_args[*]}" "$stats_awk"'
    $1 == "e2e" {
      k = $3 SUBSEP $4
      wall[$2, k] = $5; cpu[$2, k] = $6
      if ($7 != 0) failed[k] = 1
      ran[k] = 1; round[$2] = 1
    }
    function row(a, b, c, d, e, f) { printf "| %-16s | %-19s | %12s | %12s | %-18s | %-18s |\n", a, b, c, d, e, f }
    END {
      printf "%s\n\n", title
      row("work", "master", "exchanges/s", "CPU us/exch.", "rate x (spread)", "CPU x (spread)")
      print "|------------------|---------------------|--------------|--------------|--------------------|--------------------|"
      names["read-registers"] = "read 125 regs."; names["write-registers"] = "write 123 regs."; names["read-coils"] = "read 2000 coils"
      label["libmodbus"] = "libmodbus master"; label["driver"] = "mbrtu driver master"; label["host"] = "mbrtu-host"
      split("libmodbus driver host", sides, " ")
      nw = split(works, w, " ")
      for (i = 1; i <= nw; i++) {
        for (m = 1; m <= 3; m++) {
          s = sides[m]
          k = s SUBSEP w[i]; l = "libmodbus" SUBSEP w[i]
          if (!(k in ran)) {
            row(names[w[i]], label[s], s == "host" && index(" " hosted " ", " " w[i] " ") == 0 ? "no loop yet" : "not run", "-", "-", "-")
            continue
          }
          if ((k in failed) || (l in failed)) { row(names[w[i]], label[s], "failed", "-", "-", "-"); continue }
          rates = ""; cpus = ""; rr = ""; cr = ""
          for (r in round) {
            if (!((r, k) in wall) || !((r, l) in wall)) continue
            rates = rates " " n / wall[r, k]; cpus = cpus " " 1e6 * cpu[r, k] / n
            rr = rr " " wall[r, l] / wall[r, k]; cr = cr " " (cpu[r, l] > 0 ? cpu[r, k] / cpu[r, l] : 0)
          }
          # A master beside libmodbus is shown at the rate and CPU of libmodbus times its ratios, so that
          # its columns and its ratios state one figure each.
          if (s == "libmodbus") { lrate = median(rates); lcpu = median(cpus) }
          row(names[w[i]], label[s], sprintf("%.0f", s == "libmodbus" ? lrate : lrate * median(rr)),
              sprintf("%.1f", s == "libmodbus" ? lcpu : lcpu * median(cr)),
              s == "libmodbus" ? "1.00" : spread(rr), s == "libmodbus" ? "1.00" : spread(cr))
          if (s != "libmodbus") printf "e2e-ratio %s %s %s %.3f %.3f %.3f %.3f %.3f %.3f\n", s, w[i], "x", median(rr), low(rr), high(rr), median(cr), low(cr), high(cr) >> ratios
        }
      }
    }' "$summary" || problem "the end-to-end table could not be made"
}
: >"$summary.ratios"
echo
e2e_table "2. and 3. The bare mbrtu driver master and mbrtu-host poll --quiet (write --times) beside libmodbus's master"
echo
echo "exchanges/s: the run's exchanges over its wall time; CPU: user + system time of the master's"
echo "process (start-up included, the same for every master) over its exchanges; libmodbus's median"
echo "over the rounds, and each other master's that times its ratio below, so that a row states one"
echo "figure in both its columns. rate x = libmodbus's wall time over the master's in the same round"
echo "(target at least 1.00); CPU x = CPU per exchange over libmodbus's in the same round (target at"
echo "most 1.00); each the median of the per-round ratios, the lowest and highest round in brackets."
echo "The ratio is the comparison, and the targets judge it alone: two medians of rates taken apart"
echo "may order two close masters the other way round, so they are not shown. Logs: build/bench/logs/."
awk '$1 == "e2e" && $7 != 0 { bad = 1 } END { exit !bad }' "$summary" &&
  problem "an end-to-end run failed: see build/bench/logs/e2e-*.err"

# --- 4. Wire efficiency (no peers needed) ------------------------------------
echo
echo "== 4. Wire efficiency"
"$bench" --wire --summary "$summary" || problem "the wire table did not run"

# --- 5. A paced line -----------------------------------------------------------
# The limit of one read of 125 registers on the line mbrtu-sim --pace keeps: a
# request of 8 and a reply of 255 characters of 11 bits, with the silence of
# 3.5 characters (1.75 ms above 19200 bit/s) it keeps before the reply. It
# holds no silence before a request: a master on the pseudo-terminal may send
# the next one as soon as a reply is in, so the rate is judged against what
# this line allows, and a figure above 1.00 would be a fault of the measure.
echo
echo "== 5. A paced line: read 125 registers against mbrtu-sim --pace, $rounds interleaved rounds"
speeds=(9600 19200 115200)
limit_of() { awk -v b="$1" 'BEGIN { c = 11 / b; s = b > 19200 ? 0.00175 : 3.5 * c; printf "%.6f", 1 / (s + (8 + 255) * c) }'; }
# grep reads the whole help: with -q it would stop at the match, and under
# pipefail the simulator's broken pipe would read as a simulator without --pace.
if ! "$sim" --help 2>&1 | grep -- '--pace' >/dev/null; then
  problem "mbrtu-sim has no --pace option: the paced-line table is not measured"
else
  for baud in "${speeds[@]}"; do
    limit=$(limit_of "$baud")
    count=$(awk -v l="$limit" -v s="$paced_seconds" 'BEGIN { n = int(l * s + 0.5); print n < 5 ? 5 : n }')
    if ! start_sim "sim-$baud" --baud "$baud" --pace; then
      problem "mbrtu-sim --baud $baud --pace printed no pseudo-terminal: see build/bench/logs/sim-$baud.err"
      continue
    fi
    for round in $(seq "$rounds"); do
      sides=(libmodbus host)
      [ $((round % 2)) -eq 0 ] && sides=(host libmodbus)
      for side in "${sides[@]}"; do
        case $side in
          libmodbus) timed paced "$baud $round libmodbus $count" "$libmodbus_master" --port "$pty" read-registers 0 125 "$count" ;;
          host) timed paced "$baud $round host $count" "$host" --port "$pty" --baud "$baud" --timeout 2000 \
                  poll W:4:0 125 --times "$count" --interval 0 --quiet ;;
        esac
      done
    done
    stop_sim
  done
fi
awk -v ratios="$summary.ratios" -v speeds="${speeds[*]}" "$stats_awk"'
  $1 == "paced" {
    k = $2 SUBSEP $4
    ran[k] = 1; n[k] = $5; wall[$2, $3, $4] = $6; rounds[$3] = 1
    if ($8 != 0) failed[k] = 1
  }
  function row(a, b, c, d, e, f) { printf "| %-7s | %-16s | %11s | %11s | %-18s | %-21s |\n", a, b, c, d, e, f }
  END {
    row("bit/s", "master", "limit exch/s", "exchanges/s", "x limit (spread)", "x libmodbus")
    print "|---------|------------------|-------------|-------------|--------------------|-----------------------|"
    ns = split(speeds, s, " ")
    for (i = 1; i <= ns; i++) {
      b = s[i]; c = 11 / b; sil = b > 19200 ? 0.00175 : 3.5 * c; limit = 1 / (sil + 263 * c)
      for (m = 1; m <= 2; m++) {
        side = m == 1 ? "libmodbus" : "host"; name = m == 1 ? "libmodbus master" : "mbrtu-host poll"
        k = b SUBSEP side; l = b SUBSEP "libmodbus"
        if (!(k in ran)) { row(b, name, sprintf("%.2f", limit), "not run", "-", "-"); continue }
        if (k in failed) { row(b, name, sprintf("%.2f", limit), "failed", "-", "-"); continue }
        rates = ""; lr = ""; vr = ""
        for (r in rounds) {
          if (!((b, r, side) in wall)) continue
          rate = n[k] / wall[b, r, side]
          rates = rates " " rate; lr = lr " " rate / limit
          if ((b, r, "libmodbus") in wall) vr = vr " " wall[b, r, "libmodbus"] / wall[b, r, side]
        }
        # Parity is the point of this column, so it carries the third decimal the target judges.
        beside = side == "libmodbus" ? "1.000" : (l in failed) || !(l in ran) ? "-" : sprintf("%.3f (%.3f-%.3f)", median(vr), low(vr), high(vr))
        row(b, name, sprintf("%.2f", limit), sprintf("%.2f", median(rates)), spread(lr), beside)
        if (side != "host") continue
        printf "paced-limit %s %.3f %.3f %.3f\n", b, median(lr), low(lr), high(lr) >> ratios
        if (beside != "-") printf "paced-libmodbus %s %.3f %.3f %.3f\n", b, median(vr), low(vr), high(vr) >> ratios
      }
    }
  }' "$summary" || problem "the paced-line table could not be made"
echo
echo "limit: exchanges a second the paced line allows at 11 bits a character: the request, a silence"
echo "of 3.5 characters before the reply (1.75 ms above 19200 bit/s, as mbrtu-sim --pace keeps it) and"
echo "the reply; the simulator holds no silence before a request, so that is left out (with a silence"
echo "of 3.5 characters before each frame the wire's own limit at 115200 bit/s is 38.79 exchanges/s,"
echo "which the simulator's 1.75 ms keeps every master under). exchanges/s: the"
echo "run's exchanges over its wall time, start-up included; medians of the rounds, the lowest and"
echo "highest round in brackets. x libmodbus: libmodbus's wall time over the host's in the same"
echo "round, the median of those ratios. Targets: mbrtu-host at least 0.98 of the limit, and not"
echo "below libmodbus (x libmodbus at least 1.000)."
awk '$1 == "paced" && $8 != 0 { bad = 1 } END { exit !bad }' "$summary" &&
  problem "a paced run failed: see build/bench/logs/paced-*.err"

# --- 6. The failure path, and the host's own speed in instructions -----------------
echo
echo "== 6. The failure path: mbrtu-host beside a libmodbus program, same time-out and attempts"
MBRTU_BENCH_HOST_SPEED=elsewhere "$root/tools/bench_failure.sh" | tee "$logs/failure.txt" || problem "the failure-path benchmark failed: see above"

# --- 7. What a clean line costs the host --------------------------------------
echo
echo "== 7. A clean line: mbrtu-host beside the bare driver master, one-register reads, $rounds interleaved rounds"
MBRTU_BENCH_ROUNDS=$rounds "$root/tools/bench_line.sh" "$summary" | tee "$logs/line.txt" ||
  problem "the clean-line benchmark failed: see above"

# --- 8. A tag list ----------------------------------------------------------
echo
echo "== 8. A tag list: mbrtu-host poll --tags beside a libmodbus loop making the fewest requests, $rounds interleaved rounds"
MBRTU_BENCH_ROUNDS=$rounds "$root/tools/bench_tags.sh" "$summary" | tee "$logs/tags.txt" ||
  problem "the tag-list benchmark failed: see above"

# --- The targets ------------------------------------------------------------
echo
echo "== Targets"
cat "$summary.ratios" >>"$summary"
awk '
  $1 == "inprocess-ratio" { t[$2] = $3; tl[$2] = $4; th[$2] = $5; ir[$2] = $6; cases[++nc] = $2 }
  $1 == "e2e-ratio" && $2 == "host" { hr[$3] = $5 " " $6 " " $7; hc[$3] = $8 " " $9 " " $10 }
  $1 == "paced-limit" { pl[$2] = $3 " " $4 " " $5 }
  $1 == "paced-libmodbus" { pv[$2] = $3 " " $4 " " $5 }
  $1 == "line-calls" { lc[$2] = $3 }
  $1 == "line-cpu" { lcpu = $2 " " $3 " " $4 }
  $1 == "tags-requests" { treq[$2] = $3 " first, " $4 " later"; tlater[$2] = $4 }
  $1 == "tags-round" { tround = $2 " " $3 " " $4 }
  $1 == "tags-schedule" { tsched = $2 " " $3 " " $4 }
  $1 == "wire" { wj[++nwj] = $3; wok[$3] = $8 && $4 == $5 && $6 == $7; wfig[$3] = $4 "/" $5 ", " $6 "/" $7 }
  function verdict(met) { return met ? "met" : "MISSED" }
  # judge(TARGET, WORK, VALUE, LIMIT, ATMOST): the verdict; a miss is noted with its margin.
  function judge(target, work, value, limit, atmost,   met) {
    met = atmost ? value <= limit : value >= limit
    if (!met) missed[++nm] = sprintf("%s, %s: %.3f against %.3f (%.1f%% %s)", target, work, value, limit,
                                     100 * (atmost ? value / limit - 1 : 1 - value / limit), atmost ? "over" : "short")
    return verdict(met)
  }
  function row(a, b, c, d) { printf "| %-50s | %-21s | %-24s | %-6s |\n", a, b, c, d }
  # The figure judged, to the decimals the verdict sees, so a 0.999 is not shown as the 1.00 it missed.
  function fig(triple,   p) { split(triple, p, " "); return sprintf("%.3f (%.3f-%.3f)", p[1], p[2], p[3]) }
  function first(triple,   p) { split(triple, p, " "); return p[1] + 0 }
  END {
    row("target", "work", "median (spread)", "")
    print "|----------------------------------------------------|-----------------------|--------------------------|--------|"
    for (i = 1; i <= nc; i++) {
      c = cases[i]
      if (c != "read-125-registers" && c != "write-123-registers") continue
      row("in process: driver time <= 1/3 of libmodbus", c, sprintf("%.3f (%.2f-%.2f)", t[c], tl[c], th[c]), judge("in process, time", c, t[c], 1 / 3, 1))
    }
    for (i = 1; i <= nc; i++) {
      c = cases[i]
      if (ir[c] > 0) row("in process: driver instructions <= 1/2 of libm.", c, sprintf("%.3f", ir[c]), judge("in process, instructions", c, ir[c], 0.5, 1))
      else row("in process: driver instructions <= 1/2 of libm.", c, "not counted", "-")
    }
    split("read-registers:read-125-registers write-registers:write-123-registers read-coils:read-2000-coils", pairs, " ")
    for (i = 1; i <= 3; i++) {
      split(pairs[i], p, ":")
      if (p[1] in hr) {
        row("end to end: mbrtu-host exchanges/s >= libmodbus", p[2], fig(hr[p[1]]), judge("end to end, mbrtu-host rate", p[2], first(hr[p[1]]), 1, 0))
        row("end to end: mbrtu-host CPU/exch. <= libmodbus", p[2], fig(hc[p[1]]), judge("end to end, mbrtu-host CPU", p[2], first(hc[p[1]]), 1, 1))
      } else row("end to end: mbrtu-host beside libmodbus", p[2], "not measured", "-")
    }
    split("9600 19200 115200", speeds, " ")
    for (i = 1; i <= 3; i++) {
      b = speeds[i]
      if (b in pl) row("paced: mbrtu-host >= 0.98 of the wire limit", b " bit/s", fig(pl[b]), judge("paced, mbrtu-host of the limit", b " bit/s", first(pl[b]), 0.98, 0))
      else row("paced: mbrtu-host >= 0.98 of the wire limit", b " bit/s", "not measured", "-")
      if (b in pv) row("paced: mbrtu-host >= libmodbus", b " bit/s", fig(pv[b]), judge("paced, mbrtu-host of libmodbus", b " bit/s", first(pv[b]), 1, 0))
      else row("paced: mbrtu-host >= libmodbus", b " bit/s", "not measured", "-")
    }
    if ("host" in lc) row("clean line: mbrtu-host system calls/exch. <= 3.5", "read 1 register", lc["host"], judge("clean line, system calls", "read 1 register", lc["host"], 3.5, 1))
    else row("clean line: mbrtu-host system calls/exch. <= 3.5", "read 1 register", "not measured", "-")
    if (lcpu != "") row("clean line: mbrtu-host CPU <= 1.1 x bare master", "read 1 register", fig(lcpu), judge("clean line, CPU over the bare master", "read 1 register", first(lcpu), 1.1, 1))
    else row("clean line: mbrtu-host CPU <= 1.1 x bare master", "read 1 register", "not measured", "-")
    if ("list" in treq) row("tag list: requests a round = 4", "100 tags, 3 stations", treq["list"], judge("tag list, requests a round", "100 tags", tlater["list"], 4, 1))
    else row("tag list: requests a round = 4", "100 tags, 3 stations", "not measured", "-")
    if ("hole" in treq) row("tag list: 5 requests a round after a hole is split", "a hole in a joined gap", treq["hole"], judge("tag list with a hole, later requests a round", "100 tags", tlater["hole"], 5, 1))
    else row("tag list: 5 requests a round after a hole is split", "a hole in a joined gap", "not measured", "-")
    if (tround != "") row("tag list: round time <= 1.1 x libmodbus loop", "100 tags, 4 requests", fig(tround), judge("tag list, round time over libmodbus", "100 tags", first(tround), 1.1, 1))
    else row("tag list: round time <= 1.1 x libmodbus loop", "100 tags, 4 requests", "not measured", "-")
    if (tsched != "") row("tag list: rounds within 1 ms of schedule", "--interval 25", fig(tsched), judge("tag list, worst round off schedule (ms)", "--interval 25", first(tsched), 1, 1))
    else row("tag list: rounds within 1 ms of schedule", "--interval 25", "not measured", "-")
    row("tag list: the report page stall < 5 ms, CPU", "100 tags, full charts", "not measured yet", "-")
    for (i = 1; i <= nwj; i++) {
      w = wj[i]
      row("wire: exchanges and bytes = the least possible", w, wfig[w], verdict(wok[w]))
      if (!wok[w]) missed[++nm] = "wire, " w ": " wfig[w] " (driver / least)"
    }
    if (nm > 0) {
      print ""
      print "Missed (median against the target):"
      for (i = 1; i <= nm; i++) print "  - " missed[i]
    }
  }' "$summary"

if [ ${#problems[@]} -gt 0 ]; then
  echo
  echo "Not everything was measured:"
  printf '  - %s\n' "${problems[@]}"
  exit 1
fi
exit 0
