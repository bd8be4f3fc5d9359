#!/usr/bin/env bash
# The Windows package: made with CPack, unpacked as a user unpacks it, its
# files checked, and its kestrova.exe run under Wine on its sample (in the
# Wine session of scripts/wine-ctest.sh).
#   zip_test.sh CPACK BUILD_DIR VERSION
set -euo pipefail
cpack=$1 build=$2 version=$3
source "$(dirname "$0")/check_converter.sh"
work=$(mktemp -d /tmp/kestrova-zip.XXXXXX)
trap 'rm -rf "$work"' EXIT

zip=$(make_package "kestrova-$version-win32.zip")

top=kestrova-$version-win32
unzip -Z1 "$zip" | grep -v '/$' | sort > "$work/files"
printf "$top/%s\n" LICENSE.txt kestrova-gui.exe kestrova.exe readme-en.txt readme.txt sample.txt |
  diff - "$work/files" || fail "the package holds other files"
unzip -q "$zip" -d "$work"
cd "$work/$top"

# The texts as Windows users read them: CR LF line ends, and the Japanese
# read-me in Shift_JIS.
for text in readme.txt readme-en.txt LICENSE.txt; do
  grep -q $'[^\r]$' "$text" && fail "$text has a line without CR LF"
  [ -n "$(tail -c1 "$text")" ] && fail "$text does not end its last line"
done
iconv -f CP932 -t UTF-8 readme.txt > "$work/readme-utf8.txt" || fail "readme.txt is not Shift_JIS"
grep -q 'ドロップします' "$work/readme-utf8.txt" || fail "readme.txt lacks its Japanese text"
grep -q "Kestrova $version" readme.txt || fail "readme.txt does not name version $version"
# Each title's underline of = or - is as wide as the title. In Shift_JIS, as
# in ASCII, a character takes as many columns as it has bytes.
for text in readme.txt readme-en.txt; do
  LC_ALL=C awk '{ sub(/\r$/, "") }
    /^(=+|-+)$/ && length($0) != length(title) {
      print FILENAME ":" FNR ": " length($0) " columns under a title of " length(title); wrong = 1 }
    { title = $0 }
    END { exit wrong }' "$text" >&2 || fail "$text has an underline not as wide as its title"
done
grep -q "Copyright (c) 2026 the Kestrova developers" LICENSE.txt || fail "LICENSE.txt"

# Self-contained: no DLL beyond those every Windows has.
for exe in kestrova-gui.exe kestrova.exe; do
  dlls=$(i686-w64-mingw32-objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}')
  for dll in $dlls; do
    case $dll in
      kernel32.dll|user32.dll|gdi32.dll|shell32.dll|shlwapi.dll|ole32.dll|comdlg32.dll|msvcrt.dll|advapi32.dll) ;;
      *) fail "$exe needs $dll" ;;
    esac
  done
done

check_converter wine "$work/$top/kestrova.exe"
echo "zip ok"
