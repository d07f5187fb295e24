#!/usr/bin/env bash
# The Windows host under Wine: mbrtu-host.exe with mbrtu.dll and the stand-in
# Tockwell.dll, through COM5 of the Wine prefix, which the Linux simulator
# links to its pseudo-terminal.
# SIM empty: the build was configured without a simulator (-DMBRTU_SIM=),
# and the test is skipped; a SIM that is not there fails it.
#   wine_e2e.sh HOST_EXE SIM WINE_RUN PREFIX
set -uo pipefail
host_exe=$1 sim=$2 wine_run=$3 prefix=$4
com=com5

if [ -z "$sim" ]; then
  echo "skipped: this build names no Linux simulator (MBRTU_SIM is empty)"
  exit 77
fi
if [ ! -x "$sim" ]; then
  echo "FAILED: no Linux simulator at $sim (build the native preset first, or configure with -DMBRTU_SIM=PATH)"
  exit 1
fi

. "$(dirname "$0")/../../tools/lib/simulator.sh"

work=$(mktemp -d)
cleanup() {
  sim_stop
  rm -rf "$work"
}
trap cleanup EXIT

# The prefix must exist before its dosdevices folder can hold the link.
timeout 120 "$wine_run" "$prefix" "$host_exe" --help >/dev/null 2>&1
mkdir -p "$prefix/dosdevices"

start_sim() {
  sim_start "$sim" "$work" --link "$prefix/dosdevices/$com" "$@" 2>&1 || exit 1
}

# columns NAMES FILE: the header and rows of a CSV file with only the columns
# NAMES (comma-separated header names) in that order, cells unquoted and
# joined by commas; a name the header lacks fails.
columns() {
  awk -v names="$1" '
    function cells(line, out,    n, i, c, cell, quoted) {
      n = 0; cell = ""; quoted = 0
      for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (quoted && c == "\"" && substr(line, i + 1, 1) == "\"") { cell = cell c; i++ }
        else if (c == "\"") quoted = !quoted
        else if (c == "," && !quoted) { out[++n] = cell; cell = "" }
        else cell = cell c
      }
      out[++n] = cell
      return n
    }
    NR == 1 {
      wanted = split(names, name, ",")
      count = cells($0, header)
      for (k = 1; k <= wanted; k++) {
        at[k] = 0
        for (i = 1; i <= count; i++) if (header[i] == name[k]) at[k] = i
        if (!at[k]) { print "no column " name[k] > "/dev/stderr"; exit 1 }
      }
    }
    {
      split("", row)
      cells($0, row)
      line = ""
      for (k = 1; k <= wanted; k++) line = line (k > 1 ? "," : "") row[at[k]]
      print line
    }' "$2"
}

failures=0 passes=0
line_port=COM5  # what check gives --port
row_columns=    # when set: check looks for its text in these columns of the rows, not in the whole output
# check NAME EXPECTED_STATUS EXPECTED_OUTPUT_SUBSTRING -- HOST ARGS...
check() {
  local name=$1 want_status=$2 want_text=$3
  shift 4
  local status
  timeout 60 "$wine_run" "$prefix" "$host_exe" "$@" --port "$line_port" --timeout 1000 --format csv \
    >"$work/out" 2>"$work/err"
  status=$?
  tr -d '\r' <"$work/out" >"$work/out.txt"
  tr -d '\r' <"$work/err" >"$work/err.txt"
  local found="$work/out.txt"
  if [ -n "$row_columns" ]; then
    columns "$row_columns" "$work/out.txt" >"$work/rows.txt" || status=-1
    found="$work/rows.txt"
  fi
  if [ "$status" -eq "$want_status" ] && grep -qF -- "$want_text" "$found" "$work/err.txt"; then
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
check "read" 0 "W:4:101,u16,708" -- read W:4:100 3
check "write" 0 "W:4:500,4321" -- write W:4:500 4321
check "read back" 0 "W:4:500,u16,4321" -- read W:4:500
# 300 registers take three requests; the last one is register 1299.
check "chunked read" 0 "W:4:1299,u16,9094" -- read W:4:1000 300
check "chunked read, three requests" 0 "tx  01 03 04 E2 00 32" -- read W:4:1000 300 --trace
# parse binds a second device to a recording port (invalid handle) and shows the driver's request.
check "parse dry run" 0 "01 03 00 48 00 01 04 1C" -- parse W:4:100 --model TianHong
check "silent station" 1 "station 9 did not deliver" -- read W:4:0@9 --retries 2
check "silent station's bit" 1 "(W:Lamp:0@9) = 1" -- read W:4:0@9 --retries 1
# The TianHong binding sets the line speed through GetCommState/SetCommState;
# word register 100 is register 72 on the wire.
check "TianHong binding" 0 "W:4:100,u16,505" -- read W:4:100 --model TianHong
check "TianHong binding, line speed read back" 0 "bound; line speed" -- read W:4:100 --model TianHong --trace

# Byte orders through the Windows host: 123456.0 as f32 is 0x47F12000; register 300 is 0x012C.
check "f32 ABCD on the wire" 0 "tx  01 10 01 2C 00 02 04 47 F1 20 00" -- write W:4:300 123456 --type f32 --trace
check "f32 CDAB on the wire" 0 "tx  01 10 01 2C 00 02 04 20 00 47 F1" -- write W:4:300 123456 --type f32 --order CDAB --trace
check "f32 DCBA on the wire" 0 "tx  01 10 01 2C 00 02 04 00 20 F1 47" -- write W:4:300 123456 --type f32 --order DCBA --trace
check "f32 BADC on the wire" 0 "tx  01 10 01 2C 00 02 04 F1 47 00 20" -- write W:4:300 123456 --type f32 --order BADC --trace
row_columns=reference,value check "f32 BADC read back" 0 "W:4:300,123456" -- read W:4:300 --type f32 --order BADC
check "all orders" 0 "W:4:300,f32," -- read W:4:300 --all-orders
check "f64 DCBA read back" 0 "W:4:310,-0.1" -- write W:4:310 -0.1 --type f64 --order DCBA
check "f32 overflow refused" 2 "out of range for f32" -- write W:4:300 3.5e38 --type f32
check "classic reference" 0 "40101 is W:4:100" -- read 40101
check "version names the driver" 0 "mbrtu.dll (PLC_Init found)" -- --version

# Rows of a poll of two stations, and the trace file through the Windows host.
check "poll rows of two stations" 0 ",2,W:4:5@2,u16,37,false," -- poll W:4:0 W:4:5@2 --times 2 --interval 0
check "trace file" 0 "W:4:100,u16,701" -- read W:4:100 --trace-file "Z:$work/trace.jsonl"
if grep -qF '"dir": "rx", "bytes": "01 03 02 02 BD' "$work/trace.jsonl" &&
  grep -qF '"verdict": "good", "station": 1, "access": 1, "request": 1, "attempt": 1}' "$work/trace.jsonl"; then
  echo "ok: trace file lines"
  passes=$((passes + 1))
else
  echo "FAILED: trace file lines"
  sed 's/^/  trace: /' "$work/trace.jsonl" 2>/dev/null | head -5
  failures=$((failures + 1))
fi

# The line's bad days on Windows: the cause line, a retried dropped reply,
# a scan that names a refusal, and the write loop.
check "cause of a silent station" 1 "cause: no byte came back" -- read W:4:0@9 --retries 1
check "write loop" 0 "write W:4:600: 5 writes, 0 failed" -- write W:4:600 1 2 3 --times 5 --interval 0
start_sim --stations 1 --fault silent:2
row_columns=reference,value check "first read answered" 0 "W:4:0,1" -- read W:4:0
row_columns=reference,value check "dropped reply recovered by the retry" 0 "W:4:0,1" -- read W:4:0 --retries 2
start_sim --stations 3 --fault exception:1 --exception-code 2
row_columns=station,settings,reference,answer check "scan finds a station that refuses" 0 "3,9600 8N1,W:4:0@3,exception 2 illegal data address" -- scan 2 3

# RTU over TCP: the Windows host (Winsock) to the Linux simulator on loopback.
# The driver's purges and line-speed call get the socket's handle, where
# PurgeComm, GetCommState and SetCommState fail and must do no harm.
start_tcp_sim() {
  sim_start "$sim" "$work" --tcp 127.0.0.1:0 "$@" 2>&1 || exit 1
  line_port=$sim_port
}
start_tcp_sim --stations 2,3
row_columns=reference,value check "read over tcp" 0 "W:4:101@2,709" -- read W:4:100@2 3
check "write over tcp" 0 "W:4:600@2,77" -- write W:4:600@2 77
row_columns=reference,value check "TianHong over tcp (line speed on a socket)" 0 "W:4:100@2,506" -- read W:4:100@2 --model TianHong
# Station 1 is silent: its timed-out attempts purge the socket, then 2 and 3 answer.
row_columns=station,reference,value check "scan over tcp after purges on the socket" 0 "3,W:4:0@3,3" -- scan 1 3 --retries 2
start_tcp_sim --stations 1 --fault drop:2
check "a dropped connection is opened again" 1 "connected again to tcp:127.0.0.1" -- poll W:4:100 --times 3 --interval 0 --trace
start_tcp_sim --stations 1 --identity ACME,X-100,1.2
check "ident over tcp" 0 "vendor,ACME" -- ident
line_port=COM5

# Frames of the host's own on the Windows serial line, outside the driver.
start_sim --stations 1,2 --identity ACME,X-100,1.2 --identity-chunk 1
check "ident follows more follows" 0 "revision,1.2" -- ident
check "raw read" 0 "reply,01 03 04 00 01 00 08 AA 35" -- raw 01 03 00 00 00 02
check "raw refuses bad hex" 2 "is not hex bytes" -- raw 01 0G
check "diag loop-back" 0 "loopback,A5 3C,good" -- diag
start_sim --stations 1
check "ident falls back to the server ID" 0 "text,mbrtu-sim" -- ident

# The COM links of the prefix, as QueryDosDevice shows them: the simulator's com5.
start_sim --stations 1
check "ports lists the prefix's COM5" 0 "COM5  (no DOS device has the name, but it opens" -- ports

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
