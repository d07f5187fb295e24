#!/bin/bash
# Peak memory of read, check and poll over a generated list of 100,000 u16
# tags against the embedded simulator, in bytes a tag. Not part of the tests.
# Usage: tools/tag_memory.sh [HOST_BINARY] [TAGS]
set -eu
host=${1:-build/release/host/mbrtu-host}
tags=${2:-100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
    echo "name,reference,type,order"
    for ((i = 0; i < tags; i++)); do
        echo "tag$i,W:4:$((i % 6250))@$((1 + i / 6250)),u16,"
    done
} >"$work/tags.csv"
for command in "read --tags $work/tags.csv" "check --tags $work/tags.csv" "poll --tags $work/tags.csv --times 2"; do
    /usr/bin/time -f %M -o "$work/rss" "$host" $command >/dev/null 2>&1 || true
    kb=$(tail -1 "$work/rss")
    printf '%-6s %8d kB  %6d bytes a tag\n' "${command%% *}" "$kb" $((kb * 1024 / tags))
done
