#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build/fuzz and runs each for
# SECONDS (default 60). The seed corpus of a target is fuzz/corpus/<target>;
# what a run learns goes to build/fuzz/corpus/<target>, and an input that
# breaks an invariant to build/fuzz/findings/<target>/. Exit status 1 when
# any target found something.
#   tools/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(line references)
build=$root/build/fuzz
jobs=${MBRTU_FUZZ_JOBS:-8}

cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMBRTU_FUZZ=ON -DMBRTU_TESTS=OFF -DMBRTU_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

status=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  findings=$build/findings/$target
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  echo "== fuzz $target for ${seconds}s"
  if ! "$build/fuzz/fuzz_$target" "$corpus" "$root/fuzz/corpus/$target" \
        -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$findings/" -print_final_stats=1 >"$build/$target.log" 2>&1; then
    status=1
    echo "fuzz $target FOUND A FAULT; input kept in $findings/:"
    ls -1 "$findings" | sed 's/^/  /'
    grep -A8 -m1 -E '== invariant broken|ERROR: (Address|Undefined|LeakSanitizer|libFuzzer)|runtime error' \
      "$build/$target.log" || tail -n 30 "$build/$target.log"
  else
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$target.log" | sed 's/^/  /'
    echo "  corpus: $(ls -1 "$corpus" | wc -l) inputs; log: $build/$target.log"
  fi
done
exit $status
