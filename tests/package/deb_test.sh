#!/usr/bin/env bash
# The Debian package: made with CPack, its fields and files checked,
# installed into a scratch root with dpkg-deb and its converter run there.
#   deb_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
source "$(dirname "$0")/check_converter.sh"
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d /tmp/kestrova-deb.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb=$work/out/kestrova_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb") among: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = kestrova ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "no dependency on libc6"
dpkg-deb -f "$deb" Description | head -n1 | grep -qx 'convert Shift_JIS text files into HTML pages' ||
  fail "package description: $(dpkg-deb -f "$deb" Description)"

dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $2 " " $6}' | sort > "$work/files"
printf '%s\n' "root/root ./usr/bin/kestrova" "root/root ./usr/share/doc/kestrova/copyright" \
              "root/root ./usr/share/man/man1/kestrova.1" |
  diff - "$work/files" || fail "the package holds other files, or not owned by root"
dpkg-deb -c "$deb" | grep -q '^-rwxr-xr-x .* ./usr/bin/kestrova$' || fail "kestrova is not executable"

dpkg-deb -x "$deb" "$work/root"
grep -q '^License: MIT$' "$work/root/usr/share/doc/kestrova/copyright" || fail "copyright"
cp "$examples/sample.txt" "$work/"
cd "$work"
check_converter "$work/root/usr/bin/kestrova"
echo "deb ok"
