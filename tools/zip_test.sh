#!/usr/bin/env bash
# The Windows zip as a user gets it: made with CPack from a win32 build
# folder, its files listed against the expected ones, README.txt and
# LICENSE.txt with Windows line endings, and README.txt naming every file.
#   tools/zip_test.sh WIN32_BUILD_DIR
set -uo pipefail
build=${1:?usage: tools/zip_test.sh WIN32_BUILD_DIR}

fail() { echo "FAILED: $*"; exit 1; }

[ -f "$build/CPackConfig.cmake" ] ||
  fail "no win32 build in $build (build the win32 preset first, or configure with -DMBRTU_WIN32_BUILD= to leave the zip out)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
zip=$(ls "$work"/out/*.zip 2>/dev/null | head -n 1)
[ -n "$zip" ] || fail "cpack made no zip"
echo "package: $(basename "$zip")"

expected="LICENSE.txt
README.txt
abi.h
mbrtu-host/Tockwell.dll
mbrtu-host/mbrtu-host.exe
mbrtu-host/mbrtu.dll
mbrtu.dll"
expected=$(sort <<<"$expected")
listed=$(cmake -E tar tf "$zip" | grep -v '/$' | sort)
[ "$listed" = "$expected" ] ||
  fail "the zip's files differ from the expected ones (< expected, > in the zip):
$(diff <(echo "$expected") <(echo "$listed"))"
echo "files: as expected"

mkdir "$work/zip" && (cd "$work/zip" && cmake -E tar xf "$zip") || fail "unpacking the zip"
for text in README.txt LICENSE.txt; do
  file=$work/zip/$text
  [ -s "$file" ] || fail "$text is empty"
  # Every line ends in CR LF, the last one too.
  if grep -qv $'\r$' "$file"; then fail "$text has a line without a Windows line ending"; fi
  [ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' \n')" = 0d0a ] || fail "$text does not end in CR LF"
done
echo "README.txt and LICENSE.txt: Windows line endings"

# README.txt says what each file is, so it names every one, as Windows writes paths.
while read -r name; do
  grep -qF "${name//\//\\}" "$work/zip/README.txt" || fail "README.txt does not name $name"
done <<<"$listed"
echo "README.txt names every file"
