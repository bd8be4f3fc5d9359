#!/usr/bin/env bash
# cmake --install into a scratch prefix: the converter, its messages and
# its man page.
#   install_test.sh CMAKE BUILD_DIR VERSION
set -euo pipefail
cmake=$1 build=$2 version=$3
source "$(dirname "$0")/check_converter.sh"
examples=$(cd "$(dirname "$0")/../../examples" && pwd)
work=$(mktemp -d /tmp/kestrova-install.XXXXXX)
trap 'rm -rf "$work"' EXIT

"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null
( cd "$work/prefix" && find . -type f | sort ) > "$work/files"
printf './%s\n' bin/kestrova share/doc/kestrova/changelog.gz share/doc/kestrova/copyright \
    share/locale/ja/LC_MESSAGES/kestrova.mo share/man/man1/kestrova.1.gz |
  diff - "$work/files" || fail "cmake --install installed other files"

cp "$examples/sample.txt" "$work/"
cd "$work"
check_converter "$work/prefix/bin/kestrova"
check_japanese "$work/prefix/bin/kestrova"

# The man page: groff finds nothing wrong, man shows it, and it has every
# option that --help lists.
page=$work/prefix/share/man/man1/kestrova.1.gz
warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
[ -z "$warnings" ] || fail "groff warns about kestrova.1: $warnings"
shown=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>/dev/null)
# The NAME line as whatis and apropos show it (man itself wraps it).
summary=$(what_help_says "$work/prefix/bin/kestrova")
name_line=$(lexgrog "$page")
[ "$name_line" = "$page: \"kestrova - $summary\"" ] ||
  fail "the man page's name line does not say \"$summary\" as --help does: $name_line"
for option in $("$work/prefix/bin/kestrova" --help | grep -o -- '--[a-z-]*' | sort -u); do
  grep -q -- "$option" <<<"$shown" || fail "the man page lacks $option"
done
grep -q "kestrova $version" <<<"$shown" || fail "the man page does not carry version $version"
echo "install ok"
