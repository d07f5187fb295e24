#!/usr/bin/env bash
# The Debian package as a user gets it: made with CPack from a build folder,
# checked by lintian, its files listed, then unpacked with dpkg -x into a
# scratch root (no installation on this machine) and run from there: every
# binary has the stack protector, mbrtu-host --version finds the installed
# driver (a stray library beside the host notwithstanding), and a read through
# the installed simulator returns its value.
#   tools/package_test.sh BUILD_DIR DRIVER_DIR
# DRIVER_DIR is the driver's folder below /usr (lib/<multiarch>/mbrtu).
#
# lintian must have nothing to say at its default level: any error or warning
# fails (lintian --fail-on error,warning, and any tag it prints). Of its info
# tags the hardening ones fail too (hardening-no-bindnow,
# hardening-no-fortify-functions, ...): the binaries are built with the flags
# Debian builds its own with. Other info and pedantic tags do not count; the
# package carries no overrides (the file listing would show them).
set -uo pipefail
build=${1:?usage: tools/package_test.sh BUILD_DIR DRIVER_DIR}
driver_dir=${2:?usage: tools/package_test.sh BUILD_DIR DRIVER_DIR}
for tool in cpack dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done

. "$(dirname "$0")/lib/simulator.sh"

work=$(mktemp -d)
cleanup() {
  sim_stop
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAILED: $*"; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "cpack made no .deb"
echo "package: $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
case "$depends" in *libmodbus5*) ;; *) fail "the package does not depend on libmodbus5" ;; esac

command -v lintian >/dev/null ||
  fail "lintian is not installed (./run test installs it; or apt-get install lintian)"
lintian --fail-on error,warning "$deb" >"$work/lintian.out" 2>"$work/lintian.err"
lintian_status=$?
if [ "$lintian_status" -ne 0 ] || grep -qE '^[A-Z]: ' "$work/lintian.out"; then
  cat "$work/lintian.out" "$work/lintian.err"
  fail "lintian (exit status $lintian_status)"
fi
echo "lintian: nothing to say"
lintian --display-info "$deb" >"$work/lintian-info.out" 2>"$work/lintian-info.err"
if grep -E '^I: .* hardening-' "$work/lintian-info.out"; then
  fail "lintian: the binaries lack hardening Debian builds its packages with"
fi
echo "lintian: no hardening tag"

# Every file of the package, and nothing else.
expected="usr/bin/mbrtu-host
usr/bin/mbrtu-sim
usr/$driver_dir/libmbrtu.so
usr/include/mbrtu/abi.h
usr/share/bash-completion/completions/mbrtu-host
usr/share/doc/mbrtu/changelog.gz
usr/share/doc/mbrtu/copyright
usr/share/man/man1/mbrtu-host.1.gz
usr/share/man/man1/mbrtu-sim.1.gz"
expected=$(sort <<<"$expected")
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[ "$listed" = "$expected" ] ||
  fail "the package's files differ from the expected ones (< expected, > in the package):
$(diff <(echo "$expected") <(echo "$listed"))"
echo "files: as expected"

root=$work/root
dpkg -x "$deb" "$root" || fail "dpkg -x"

# lintian has no tag for the stack protector: each binary calls its handler.
# (grep reads to the end, not -q: under pipefail a writer cut off by an early
# exit would fail the pipe.)
for binary in usr/bin/mbrtu-host usr/bin/mbrtu-sim "usr/$driver_dir/libmbrtu.so"; do
  objdump -T "$root/$binary" | grep -w __stack_chk_fail >/dev/null || fail "$binary is built without the stack protector"
done
echo "binaries: stack protector"

# The man page's option list and the completion, which the build wrote from
# the host's option table.
zcat "$root/usr/share/man/man1/mbrtu-host.1.gz" | grep '^\.BI \\-\\-port ' >/dev/null ||
  fail "the installed man page lists no options"
bash -c '. "$1" && complete -p mbrtu-host' _ "$root/usr/share/bash-completion/completions/mbrtu-host" >/dev/null ||
  fail "bash does not take the installed completion for mbrtu-host"
echo "man page options and completion: ok"

version=$("$root/usr/bin/mbrtu-host" --version) || fail "mbrtu-host --version: $version"
echo "$version"
grep -qF "$root/usr/bin/../$driver_dir/libmbrtu.so (PLC_Init found)" <<<"$version" ||
  fail "the installed host did not find the installed driver"

# A stray library beside the installed host, or in a driver/ folder beside
# bin/, does not take the packaged driver's place.
echo "not a library" >"$root/usr/bin/libmbrtu.so"
mkdir -p "$root/usr/driver" && echo "not a library" >"$root/usr/driver/libmbrtu.so"
version=$("$root/usr/bin/mbrtu-host" --version 2>&1)
grep -qF "$root/usr/bin/../$driver_dir/libmbrtu.so (PLC_Init found)" <<<"$version" ||
  fail "a stray library beside the installed host took the installed driver's place: $version"
rm -rf "$root/usr/bin/libmbrtu.so" "$root/usr/driver"
echo "a stray library beside the installed host: the installed driver still loads"

sim_start "$root/usr/bin/mbrtu-sim" "$work" --stations 1 --seconds 60 || fail "the installed simulator did not start"
port=$sim_port

# Holding register 100 of station 1 holds 100 * 7 + 1.
read=$("$root/usr/bin/mbrtu-host" read W:4:100 --port "$port" --format csv 2>&1) || fail "read: $read"
# The row's reference and value columns (time,round,station,reference,type,value,...).
grep -qE '^[^,]*,1,1,W:4:100,u16,701,false,' <<<"$read" || fail "read gave: $read"
echo "read through the installed host and simulator: ok"
