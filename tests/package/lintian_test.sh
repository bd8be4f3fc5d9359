#!/usr/bin/env bash
# The Debian package as Debian's own checker sees it: lintian has nothing to
# say about it at any level it shows, pedantic and informational tags
# included (among them the hardening of the binary and the sections left in
# it). Experimental tags are left out: their verdicts are not settled.
# Lintian does not look for the stack guard; the test does.
# Skipped (exit 77) where lintian is not installed.
#   lintian_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
source "$(dirname "$0")/check_converter.sh"
# The last line says why, for the test summary.
command -v lintian >/dev/null || { echo "the package's lintian check, as lintian is not installed"; exit 77; }
work=$(mktemp -d /tmp/kestrova-lintian.XXXXXX)
trap 'rm -rf "$work"' EXIT

deb=$(make_package "kestrova_${version}_$(dpkg --print-architecture).deb")
# Run as root, lintian says first that it should not be; that line is not
# about the package.
said=$(lintian --pedantic --display-info --fail-on error,warning,info,pedantic "$deb" 2>&1) &&
  status=0 || status=$?
said=$(grep -v '^running with root privileges is not recommended!$' <<<"$said" || true)
[ "$status" -eq 0 ] && [ -z "$said" ] || fail "lintian (exit $status) says:
$said"

dpkg-deb -x "$deb" "$work/root"
nm -D "$work/root/usr/bin/kestrova" > "$work/symbols"
grep -q ' U __stack_chk_fail' "$work/symbols" || fail "kestrova has no stack guard"
echo "lintian ok"
