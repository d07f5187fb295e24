#!/usr/bin/env bash
# A short session through host, driver and simulator on a pseudo-terminal,
# without hardware: each step shows the command, the values and the frames.
#   tools/demo.sh BUILD_DIR      (./run demo builds release and runs this)
set -uo pipefail
build=${1:?usage: tools/demo.sh BUILD_DIR}
host=$build/host/mbrtu-host
sim=$build/sim/mbrtu-sim
for program in "$host" "$sim"; do
  [ -x "$program" ] || { echo "demo: $program is missing; build first (./run build)" >&2; exit 3; }
done

. "$(dirname "$0")/lib/simulator.sh"

work=$(mktemp -d)
cleanup() {
  sim_stop
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# One simulator for the whole session, so that what is written stays written.
sim_start "$sim" "$work" --stations 1,2 --seconds 120 --identity "mbrtu,mbrtu-sim,demo,,Modbus RTU slave simulator" || { echo "demo: mbrtu-sim did not start" >&2; exit 3; }
port=$sim_port

bold= plain=
if [ -t 1 ]; then
  bold=$(tput bold 2>/dev/null || true)
  plain=$(tput sgr0 2>/dev/null || true)
fi
step=0

say() {
  step=$((step + 1))
  echo
  echo "${bold}== $step. $*${plain}"
}

# The command as a person would type it; the port and time-out the demo adds
# are left out.
show() {
  local text="\$ mbrtu-host" a
  for a in "$@"; do
    case $a in
      *" "* | *"("*) text+=" \"$a\"" ;;
      *) text+=" $a" ;;
    esac
  done
  echo "$text"
}

# Shows the command, then its frames and values.
run() {
  show "$@"
  "$host" "$@" --port "$port" --timeout 200 --trace 2>&1
  local status=$?
  [ "$status" -eq 0 ] || echo "(exit status $status)"
}

# The same for long results: the first and last rows only.
run_short() {
  show "$@"
  "$host" "$@" --port "$port" --timeout 200 --trace 2>"$work/trace" >"$work/values"
  local status=$?
  grep -E '  (tx|rx)  ' "$work/trace" | cut -c1-100 | sed 's/$/ .../'
  local rows
  rows=$(wc -l <"$work/values")
  head -n 4 "$work/values"
  echo "... ($((rows - 6)) more rows)"
  tail -n 2 "$work/values"
  [ "$status" -eq 0 ] || echo "(exit status $status)"
}

echo "mbrtu demo: mbrtu-host loads the driver ($build/driver), binds a device through"
echo "PLC_Init and talks Modbus RTU to mbrtu-sim on $port (stations 1 and 2)."
echo "Holding register r of station s starts as r*7+s; coils and inputs follow fixed patterns."
echo "Frames: tx sent, rx received, with milliseconds since the host started and a verdict."

say "With no --port the host starts its own simulator (the embedded default)"
echo "\$ mbrtu-host read W:4:100 3"
"$host" read W:4:100 3 --trace 2>&1

say "Generic device: holding registers (function 3), a write (16) and the read back"
run read W:4:100 3
run write W:4:100 1000 1001 1002
run read W:4:100 3

say "Coils: one (function 5), several (15), and read back (1); discrete inputs (2)"
run write X:0:19 1
run write X:0:20 1 0 1
run read X:0:19 4
run read X:1:0 8

say "A one-based device: offset 101 is register 100 on the wire"
run read W:4:101 --model "ModBus RTU Slave(All Fuction OneBaseAddress)"

say "Haiwell: V10 is holding register 522, AI3 input register 3 (function 4)"
echo "\$ mbrtu-host parse W:V:10 --model Haiwell   (the request the driver builds, from a dry run)"
"$host" parse W:V:10 --model Haiwell 2>&1
run write W:V:10 4242 --model Haiwell
run read W:V:10 --model Haiwell
run read W:AI:3 --model Haiwell

say "Emerson: CW0 doubles its offset, CW0:5 is register 9310"
run write W:CW0:5 77 --model Emerson
run read W:CW0:5 --model Emerson

say "TianHong: word registers at 2 x offset - 128, offset 100 is register 72"
run read W:4:100 --model TianHong
run read W:4:72

say "32-bit values in area D: two registers each, high register first on the wire"
run write D:4:200 3.14159 --type f32
run read D:4:200 --type f32
run write D:4:210 -123456 --type i32
run read D:4:210 --type i32
run read W:4:210 2 --type hex

say "Bits inside registers: bit 3 of register 10 set by reading and writing back"
run read W:4:10 --type hex
run write W:4BIT:10.3 1
run read W:4:10 --type hex
run read X:4:160 8

say "A transfer longer than one request: 300 registers in three requests"
run_short read W:4:0 300

say "Polling: the same read again and again, with a running count of loss"
run poll W:4:100 2 --times 3 --interval 100

say "Station 0 is the broadcast address: one frame, no answer, every station carries it out"
run write W:4:120@0 4321
run read W:4:120@1
run read W:4:120@2

say "A station that does not answer: the read fails, its bit shows through Lamp"
run read W:4:0@3 --retries 2
run status 1 3
run scan 1 4

say "A panel's tag list checked in one go: which tags answer, and with what"
"$host" write W:4:300@2 0x2000 0x47F1 --port "$port" --timeout 200 >/dev/null 2>&1  # 123456.0 as f32, CDAB
cat >"$work/panel.csv" <<'TAGS'
# name, register reference, type and word order, as the panel has them
name,reference,type,order,scale,unit
tank level,W:4:10@1,,,0.1,m
flow,W:4:300@2,f32,CDAB,,m3/h
pump running,X:0:4@1,,,,
dosing pump,W:4:0@3,,,,
TAGS
report=${MBRTU_DEMO_REPORT:-$build/demo-report.html}
# The demo's own page from an earlier run, which a host of an older build may
# have written without the mark by which a page is replaced: it goes first.
[ -z "${MBRTU_DEMO_REPORT:-}" ] && rm -f "$report"
echo "\$ cat panel.csv"
cat "$work/panel.csv"
show check --tags panel.csv --retries 1 --report "$report"
"$host" check --tags "$work/panel.csv" --retries 1 --report "$report" --port "$port" --timeout 200 2>&1
status=$?
if [ "$status" -eq 1 ]; then echo "(exit status 1: station 3 does not answer)"; else echo "(exit status $status)"; fi
echo "The report, one self-contained page with the values, the statistics and a chart per tag: $report"

say "Who is on the line: device identification (43/14), a frame of our own, diagnostics (8)"
run ident --station 2
run raw 01 03 00 64 00 02
run diag

# A serial device server: RTU frames over TCP, here a second simulator on loopback.
say "Over TCP to a serial device server (here mbrtu-sim --tcp on loopback)"
# It takes the place of the pseudo-terminal's simulator, whose part is done,
# and stops by itself after 30 s, should the demo be interrupted here.
if sim_start "$sim" "$work/tcp" --tcp 127.0.0.1:0 --stations 1 --seconds 30 2>/dev/null; then
  tcp_port=$sim_port
  echo "\$ mbrtu-host read W:4:100 3 --port $tcp_port"
  "$host" read W:4:100 3 --port "$tcp_port" --timeout 200 --trace 2>&1
  tcp_status=$?
  [ "$tcp_status" -eq 0 ] || echo "(exit status $tcp_status)"
else
  echo "(the TCP simulator did not start: $(cat "$work/tcp/sim.err"))"
fi
sim_stop

echo
echo "Done: stations 1 and 2 answered; station 3 did not, and its status bit said so."
