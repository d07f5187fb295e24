#!/usr/bin/env bash
# Checks what the built driver library shows the loader: exactly one export,
# PLC_Init, and on Windows exactly the imports the host runtime provides.
#   check_exports.sh LIBRARY OBJDUMP
set -euo pipefail
lib=$1 objdump=$2
fail() { echo "FAIL: $*"; exit 1; }

case "$lib" in
*.dll)
  dump=$("$objdump" -p "$lib")
  grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE32 i386 image"
  exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | tail -n +2 | grep -oE '\] .+$' | sed 's/^\] //')
  [ "$exports" = "PLC_Init" ] || fail "exports are [$exports], expected [PLC_Init]"
  dlls=$(grep -oE 'DLL Name: .+' <<<"$dump" | sed 's/DLL Name: //' | sort | tr '\n' ' ')
  [ "$dlls" = "KERNEL32.dll Tockwell.dll msvcrt.dll " ] || fail "imports from [$dlls]"
  tockwell=$(sed -n '/DLL Name: Tockwell.dll/,/^$/p' <<<"$dump" | awk 'NF>=3 && $1 ~ /^[0-9a-f]+$/ {print $3}')
  [ "$tockwell" = "_Sleep_Brume@4" ] || fail "Tockwell.dll imports are [$tockwell]"
  ;;
*)
  exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | tr '\n' ' ')
  [ "$exports" = "PLC_Init " ] || fail "exports are [$exports]"
  ;;
esac
echo "ok: $lib"
