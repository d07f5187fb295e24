#!/usr/bin/env bash
# The Windows zip as a user gets it: made with CPack from a win32 build
# folder, its files listed against the expected ones, README.txt and
# LICENSE.txt with Windows line endings, and README.txt naming every file.
# Its binaries are stripped (no symbol table, no debug sections), each is
# position-independent (DYNAMIC_BASE) with non-executable data (NX_COMPAT)
# and imports only Windows' own DLLs and the panel runtime's,
# mbrtu-host.exe carries the stack protector, and both copies of mbrtu.dll
# show the loader one export and only the imports the panel runtime provides.
#   tools/zip_test.sh WIN32_BUILD_DIR [OBJDUMP]
# OBJDUMP defaults to i686-w64-mingw32-objdump (binutils-mingw-w64-i686).
set -uo pipefail
build=${1:?usage: tools/zip_test.sh WIN32_BUILD_DIR [OBJDUMP]}
objdump=${2:-i686-w64-mingw32-objdump}
here=$(cd "$(dirname "$0")" && pwd)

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

command -v "$objdump" >/dev/null || fail "no $objdump (apt-get install binutils-mingw-w64-i686)"
# IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE and _NX_COMPAT.
dynamic_base=0x0040 nx_compat=0x0100
while read -r name; do
  case "$name" in *.exe | *.dll) ;; *) continue ;; esac
  file=$work/zip/$name
  dump=$("$objdump" -p "$file") || fail "$objdump -p $name"
  grep -q 'file format pei-i386' <<<"$dump" || fail "$name is not a PE32 i386 image"
  bits=$(awk '$1 == "DllCharacteristics" {print $2}' <<<"$dump")
  [ -n "$bits" ] || fail "$name: no DllCharacteristics in its header"
  (( 0x$bits & dynamic_base )) || fail "$name is not DYNAMIC_BASE (DllCharacteristics $bits)"
  (( 0x$bits & nx_compat )) || fail "$name is not NX_COMPAT (DllCharacteristics $bits)"
  # Stripped: no COFF symbol table and no debug sections.
  symbols=$("$objdump" -t "$file" | grep -c '^\[')
  [ "$symbols" -eq 0 ] || fail "$name is not stripped: $symbols entries in its symbol table"
  if "$objdump" -h "$file" | grep -E ' \.debug' >/dev/null; then fail "$name is not stripped: it has debug sections"; fi
  # Every DLL it imports is Windows' own, the panel runtime's Tockwell.dll, or
  # one the zip puts beside it: the compiler's runtimes (libstdc++, libgcc,
  # winpthread, libssp) are linked in statically.
  folder=$(dirname "$file")
  while read -r import; do
    case "$import" in KERNEL32.dll | msvcrt.dll | ADVAPI32.dll | WS2_32.dll | Tockwell.dll) continue ;; esac
    [ -f "$folder/$import" ] || fail "$name imports $import, which is neither Windows' own nor beside it in the zip"
  done < <(grep -oE 'DLL Name: .+' <<<"$dump" | sed 's/DLL Name: //')
done <<<"$listed"
echo "binaries: stripped, DYNAMIC_BASE and NX_COMPAT, importing only Windows' and the runtime's DLLs"

# The stack protector's handler, linked in statically, says this when it stops the program.
grep -qaF 'stack smashing detected' "$work/zip/mbrtu-host/mbrtu-host.exe" ||
  fail "mbrtu-host.exe has no stack protector"
echo "mbrtu-host.exe: stack protector linked in"

for dll in mbrtu.dll mbrtu-host/mbrtu.dll; do
  bash "$here/../tests/driver/check_exports.sh" "$work/zip/$dll" "$objdump" >/dev/null ||
    fail "$dll: $(bash "$here/../tests/driver/check_exports.sh" "$work/zip/$dll" "$objdump")"
done
echo "mbrtu.dll: one export, PLC_Init, and the runtime's imports only"
