#!/usr/bin/env bash
# Includes point down only. Run from the source root: prints every include
# that points up (or into a host room not on the list) and fails.
set -u
cd "${1:-.}" || exit 2
status=0

# forbid FOLDER PREFIX...: no source in FOLDER includes a header under a PREFIX.
forbid() {
    local folder=$1 prefix
    shift
    for prefix in "$@"; do
        if grep -rn --include='*.h' --include='*.cpp' --include='*.c' "#include \"$prefix/" "$folder"; then
            status=1
        fi
    done
}

# The driver: include/ at the bottom, driver/ at the top binding the
# subsystems between; nothing of the driver includes the programs beside it.
for folder in include modbus platform access addressing; do forbid "$folder" driver; done
for folder in include modbus platform access addressing driver; do forbid "$folder" host sim bench fuzz tests; done

# The host's rooms, top floor first: a room includes only the rooms below it.
HostFloors=(commands schedule binding tags report values line base)
for ((i = 0; i < ${#HostFloors[@]}; ++i)); do
    for ((j = 0; j < i; ++j)); do forbid "host/${HostFloors[i]}" "host/${HostFloors[j]}"; done
done
for room in host/*/; do
    room=$(basename "$room")
    if [[ " ${HostFloors[*]} " != *" $room "* ]]; then
        echo "host/$room: a room with no floor in $0"
        status=1
    fi
done
# The host loads the driver at run time and takes none of its binding.
forbid host driver sim bench fuzz tests

# Benchmarks, fuzz targets and the simulator stand beside the driver and the
# host: they reach the driver through its subsystems or PLC_Init, never its
# binding, and none includes another.
forbid bench driver host fuzz sim
# One exception: the tag-list target runs the host's own parser, so fuzz/
# may include host/tags and the value and base rooms it names tags with.
forbid fuzz driver bench sim host/commands host/binding host/report host/line
forbid sim driver host bench fuzz tests
forbid tests/support host bench fuzz

exit $status
