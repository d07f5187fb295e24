# Starting and stopping mbrtu-sim from a shell script, in one place.
# Source it (bash):  . "$root/tools/lib/simulator.sh"
#
#   sim_start SIM DIR [SIM_ARGS...]
#       starts SIM in the background with its output in DIR/sim.out and its
#       errors in DIR/sim.err, and waits (up to MBRTU_SIM_START_SECONDS, 10 by
#       default) for the pseudo-terminal path it prints on its first line.
#       Sets sim_pid and sim_port. A simulator already started by sim_start is
#       stopped first. Returns 1, with the simulator's errors on stderr, when
#       it is missing, exits or names no path in time.
#   sim_stop
#       stops the simulator sim_start started (by its process id) and waits
#       for it; does nothing when none runs. Safe in an EXIT trap.

sim_pid=
sim_port=

sim_start() {
  local sim=$1 dir=$2 tries
  shift 2
  sim_stop
  if [ ! -x "$sim" ]; then
    echo "no simulator at $sim" >&2
    return 1
  fi
  mkdir -p "$dir"
  : >"$dir/sim.out"
  "$sim" "$@" >"$dir/sim.out" 2>"$dir/sim.err" &
  sim_pid=$!
  tries=$(( ${MBRTU_SIM_START_SECONDS:-10} * 20 ))
  while [ "$tries" -gt 0 ]; do
    sim_port=$(head -n 1 "$dir/sim.out" 2>/dev/null)
    # The path's line is complete once its newline is there.
    if [ -n "$sim_port" ] && [ "$(wc -l <"$dir/sim.out")" -ge 1 ]; then
      return 0
    fi
    kill -0 "$sim_pid" 2>/dev/null || break
    sleep 0.05
    tries=$((tries - 1))
  done
  echo "the simulator did not start: $(cat "$dir/sim.err" 2>/dev/null)" >&2
  sim_stop
  return 1
}

sim_stop() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=
  sim_port=
  return 0
}
