#!/usr/bin/env bash
# The Windows host under Wine: mbrtu-host.exe with mbrtu.dll and the stand-in
# Tockwell.dll, through COM5 of the Wine prefix, which the Linux simulator
# links to its pseudo-terminal.
#   wine_e2e.sh HOST_EXE SIM WINE_RUN PREFIX
set -uo pipefail
host_exe=$1 sim=$2 wine_run=$3 prefix=$4
com=com5

if [ ! -x "$sim" ]; then
  echo "skipped: no Linux simulator at $sim (build the native preset first, or set MBRTU_SIM)"
  exit 77
fi

work=$(mktemp -d)
sim_pid=
cleanup() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix must exist before its dosdevices folder can hold the link.
timeout 120 "$wine_run" "$prefix" "$host_exe" --help >/dev/null 2>&1
mkdir -p "$prefix/dosdevices"

start_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null
    wait "$sim_pid" 2>/dev/null
    sim_pid=
  fi
  "$sim" --link "$prefix/dosdevices/$com" "$@" >"$work/sim.out" 2>"$work/sim.err" &
  sim_pid=$!
  for _ in $(seq 100); do
    [ -s "$work/sim.out" ] && return 0
    sleep 0.05
  done
  echo "the simulator did not start: $(cat "$work/sim.err")"
  exit 1
}

failures=0 passes=0
# check NAME EXPECTED_STATUS EXPECTED_OUTPUT_SUBSTRING -- HOST ARGS...
check() {
  local name=$1 want_status=$2 want_text=$3
  shift 4
  local status
  timeout 60 "$wine_run" "$prefix" "$host_exe" "$@" --port COM5 --timeout 1000 --format csv \
    >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
  if [ "$status" -eq "$want_status" ] && grep -qF -- "$want_text" "$work/out.txt" "$work/err.txt"; then
    echo "ok: $name"
    passes=$((passes + 1))
  else
    echo "FAILED: $name (status $status, wanted $want_status and '$want_text')"
    sed 's/^/  out: /' "$work/out.txt" | head -20
    sed 's/^/  err: /' "$work/err.txt" | head -20
    failures=$((failures + 1))
  fi
}

start_sim --stations 1,2

# Holding register r of station s holds (r * 7 + s) & 0xFFFF.
check "read" 0 "W:4:101,708" -- read W:4:100 3
check "write" 0 "W:4:500,4321" -- write W:4:500 4321
check "read back" 0 "W:4:500,4321" -- read W:4:500
# 300 registers take three requests; the last one is register 1299.
check "chunked read" 0 "W:4:1299,9094" -- read W:4:1000 300
check "chunked read, three requests" 0 "tx  01 03 04 E2 00 32" -- read W:4:1000 300 --trace
check "silent station" 1 "station 9 did not deliver" -- read W:4:0@9 --retries 2
check "silent station's bit" 1 "(W:Lamp:0@9) = 1" -- read W:4:0@9 --retries 1
# The TianHong binding sets the line speed through GetCommState/SetCommState;
# word register 100 is register 72 on the wire.
check "TianHong binding" 0 "W:4:100,505" -- read W:4:100 --model TianHong
check "TianHong binding, line speed read back" 0 "bound; line speed" -- read W:4:100 --model TianHong --trace

# The line's bad days on Windows: the cause line, a retried dropped reply,
# a scan that names a refusal, and the write loop.
check "cause of a silent station" 1 "cause: no byte came back" -- read W:4:0@9 --retries 1
check "write loop" 0 "write W:4:600: 5 writes, 0 failed" -- write W:4:600 1 2 3 --times 5 --interval 0
start_sim --stations 1 --fault silent:2
check "first read answered" 0 "W:4:0,1" -- read W:4:0
check "dropped reply recovered by the retry" 0 "W:4:0,1" -- read W:4:0 --retries 2
start_sim --stations 3 --fault exception:1 --exception-code 2
check "scan finds a station that refuses" 0 "3,9600 8N1,W:4:0@3,exception 2 illegal data address" -- scan 2 3

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
