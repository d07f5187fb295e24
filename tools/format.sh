#!/usr/bin/env bash
# The project's C and C++ sources against .clang-format (clang-format 14):
#   tools/format.sh check   exit 1 naming every source that clang-format would change
#   tools/format.sh apply   format every source in place
#   tools/format.sh list    the sources the check covers
# Sources are the tracked and new files ending in .c, .cc, .cpp, .h or .hpp,
# without build folders and fuzz corpora.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format-14}
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

sources() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files --cached --others --exclude-standard -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp'
  else
    find . \( -path ./build -o -path './build-*' -o -path ./.git \) -prune -o -type f \
      \( -name '*.c' -o -name '*.cc' -o -name '*.cpp' -o -name '*.h' -o -name '*.hpp' \) -print | sed 's|^\./||'
  fi | grep -v -e '^build/' -e '^fuzz/corpus/' | while IFS= read -r f; do [ -f "$f" ] && echo "$f"; done | sort -u
}

need_clang_format() {
  command -v "$clang_format" >/dev/null || {
    echo "format: $clang_format is missing (apt-get install clang-format-14)" >&2
    exit 3
  }
}

case "${1:-check}" in
  check)
    need_clang_format
    # One file per clang-format call, in parallel; each unformatted one is printed.
    unformatted=$(sources | tr '\n' '\0' |
      xargs -0 -r -P "$jobs" -n 1 sh -c '"$0" --dry-run -Werror "$1" >/dev/null 2>&1 || echo "$1"' "$clang_format" |
      sort)
    if [ -n "$unformatted" ]; then
      echo "format: these sources are not formatted as .clang-format says (tools/format.sh apply formats them):"
      echo "$unformatted" | sed 's/^/  /'
      exit 1
    fi
    echo "format: $(sources | wc -l) sources formatted"
    ;;
  apply)
    need_clang_format
    sources | tr '\n' '\0' | xargs -0 -r -P "$jobs" -n 8 "$clang_format" -i
    echo "format: $(sources | wc -l) sources formatted"
    ;;
  list)
    sources
    ;;
  *)
    echo "usage: tools/format.sh check|apply|list" >&2
    exit 2
    ;;
esac
