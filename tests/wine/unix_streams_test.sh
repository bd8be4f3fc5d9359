#!/bin/sh
# kestrova.exe started from a Unix shell as "kestrova.exe - < in > out":
# Wine gives it standard handles whose identity cannot be read, so it cannot
# tell that the output is not its input. It refuses, and says why.
#   sh unix_streams_test.sh WINE KESTROVA_EXE
set -eu
wine=$1
converter=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder"
printf 'x\n' > in.txt

status=0
"$wine" "$converter" - < in.txt > out.html 2> messages || status=$?
if [ "$status" != 1 ]; then
  echo "exit status $status, not 1"; cat messages; exit 1
fi
if ! LC_ALL=C grep -q "^kestrova: -: cannot tell whether the standard output is the standard input's file (.*); not converted" messages; then
  echo "unexpected message:"; cat messages; exit 1
fi
if [ -s out.html ]; then
  echo "out.html was written"; exit 1
fi
