#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, for x86-64 (build/fuzz) and for
# 32-bit x86 (build/fuzz-i386, the host's pointer width), and runs every
# target in both builds at once for SECONDS (default 60). The seed corpus of a
# target is fuzz/corpus/<target>; what the runs learn goes to
# build/fuzz/corpus/<target>, shared by both builds, and an input that breaks
# an invariant to build/fuzz/findings/<target>-<bits>/. Exit status 1 when
# any run found something.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(line references tags)
widths=(${MBRTU_FUZZ_WIDTHS:-64 32})
jobs=${MBRTU_FUZZ_JOBS:-8}
work=$root/build/fuzz

build_dir() { if [ "$1" = 64 ]; then echo "$root/build/fuzz"; else echo "$root/build/fuzz-i386"; fi; }

for bits in "${widths[@]}"; do
  flags=()
  [ "$bits" = 32 ] && flags=(-DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32
                             -DCMAKE_SHARED_LINKER_FLAGS=-m32)
  cmake -S "$root" -B "$(build_dir "$bits")" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMBRTU_FUZZ=ON -DMBRTU_TESTS=OFF -DMBRTU_SANITIZE=OFF "${flags[@]}" >/dev/null
  cmake --build "$(build_dir "$bits")" -j "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}") >/dev/null
done

runs=() pids=()
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  for bits in "${widths[@]}"; do
    run=$target-$bits
    findings=$work/findings/$run
    rm -rf "$findings"
    mkdir -p "$findings"
    "$(build_dir "$bits")/fuzz/fuzz_$target" "$work/corpus/$target" "$root/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/" -print_final_stats=1 >"$work/$run.log" 2>&1 &
    runs+=("$run") pids+=($!)
  done
done
echo "fuzzing ${runs[*]} for ${seconds}s"

status=0
for i in "${!runs[@]}"; do
  run=${runs[$i]}
  log=$work/$run.log
  if wait "${pids[$i]}"; then
    echo "fuzz $run: nothing found in $(sed -n 's/^stat::number_of_executed_units: *//p' "$log") runs (log: $log)"
  else
    status=1
    echo "fuzz $run FOUND A FAULT; input kept in $work/findings/$run/:"
    ls -1 "$work/findings/$run" | sed 's/^/  /'
    echo "  replay with: MBRTU_FUZZ_TRACE=1 $(build_dir "${run##*-}")/fuzz/fuzz_${run%-*} FILE"
    grep -A4 -m1 -E '== invariant broken|ERROR: (Address|Undefined|LeakSanitizer|libFuzzer)|runtime error' "$log" ||
      tail -n 30 "$log"
  fi
done
for target in "${targets[@]}"; do
  echo "corpus $target: $(ls -1 "$work/corpus/$target" | wc -l) inputs in $work/corpus/$target"
done
exit $status
