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

# Whole outputs first: a reader that stops early (grep -q, head) would end
# dpkg-deb with a broken pipe.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrova ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "package version"
grep -q 'libc6' <<<"$(field Depends)" || fail "no dependency on libc6"
description=$(field Description)
[ "${description%%$'\n'*}" = 'convert Shift_JIS text files into HTML pages' ] ||
  fail "package description: $description"

dpkg-deb -c "$deb" > "$work/listing"
awk '$1 !~ /^d/ {print $2 " " $6}' "$work/listing" | sort > "$work/files"
printf '%s\n' "root/root ./usr/bin/kestrova" "root/root ./usr/share/doc/kestrova/copyright" \
              "root/root ./usr/share/man/man1/kestrova.1" |
  diff - "$work/files" || fail "the package holds other files, or not owned by root"
grep -q '^-rwxr-xr-x .* ./usr/bin/kestrova$' "$work/listing" || fail "kestrova is not executable"

dpkg-deb -x "$deb" "$work/root"
grep -q '^License: MIT$' "$work/root/usr/share/doc/kestrova/copyright" || fail "copyright"
cp "$examples/sample.txt" "$work/"
cd "$work"
check_converter "$work/root/usr/bin/kestrova"
echo "deb ok"
