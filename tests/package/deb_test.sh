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

deb=$(make_package "kestrova_${version}_$(dpkg --print-architecture).deb")

# Whole outputs first: a reader that stops early (grep -q, head) would end
# dpkg-deb with a broken pipe.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kestrova ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "package version"
grep -q 'libc6' <<<"$(field Depends)" || fail "no dependency on libc6"

dpkg-deb -c "$deb" > "$work/listing"
awk '$1 !~ /^d/ {print $2 " " $6}' "$work/listing" | sort > "$work/files"
printf 'root/root ./usr/%s\n' bin/kestrova share/doc/kestrova/changelog.gz \
    share/doc/kestrova/copyright share/locale/ja/LC_MESSAGES/kestrova.mo \
    share/man/man1/kestrova.1.gz |
  diff - "$work/files" || fail "the package holds other files, or not owned by root"
grep -q '^-rwxr-xr-x .* ./usr/bin/kestrova$' "$work/listing" || fail "kestrova is not executable"

dpkg-deb -x "$deb" "$work/root"
description=$(field Description)
summary=$(what_help_says "$work/root/usr/bin/kestrova")
[ "${description%%$'\n'*}" = "$summary" ] ||
  fail "the package's summary does not say \"$summary\" as --help does: $description"
grep -q '^License: MIT$' "$work/root/usr/share/doc/kestrova/copyright" || fail "copyright"
# Compressed as Debian compresses, so that each build gives the same bytes:
# gzip -9n of the text gives the file again.
for gz in usr/share/doc/kestrova/changelog.gz usr/share/man/man1/kestrova.1.gz; do
  zcat "$work/root/$gz" | gzip -9n | cmp -s - "$work/root/$gz" || fail "$gz is not gzip -9n"
done
zcat "$work/root/usr/share/doc/kestrova/changelog.gz" > "$work/changelog"
changelog_version=$(dpkg-parsechangelog -l "$work/changelog" -S Version)
[ "$changelog_version" = "$version" ] || fail "the changelog's last entry is for $changelog_version"
cp "$examples/sample.txt" "$work/"
cd "$work"
check_converter "$work/root/usr/bin/kestrova"
check_japanese "$work/root/usr/bin/kestrova"
echo "deb ok"
