# Sourced by the package tests, which set cpack, build, version and work:
#   make_package NAME : makes the packages of the build with CPack in
#   $work/out and prints the path of NAME, which must be among them.
#   check_converter COMMAND... : runs COMMAND sample.txt and COMMAND
#   --version in the current directory, which holds sample.txt, and checks
#   that an installed or unpacked converter converts the bundled sample and
#   knows its version (the first line of --version).
#   check_japanese COMMAND... : checks that the converter finds its
#   Japanese messages where the package or the install put them, beside it.
#   what_help_says COMMAND... : prints what the converter's --help says it
#   does (its first sentence after the usage lines, begun in lower case), as
#   the man page's NAME line and the package's summary must say it.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

make_package() {
  "$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
  [ -f "$work/out/$1" ] || fail "no $1 among: $(ls "$work/out")"
  echo "$work/out/$1"
}

check_converter() {
  local said
  said=$("$@" --version | head -n 1 | tr -d '\r')
  [ "$said" = "kestrova $version" ] || fail "$* --version says $said, not kestrova $version"
  rm -f sample.html
  "$@" sample.txt || fail "$* sample.txt failed"
  # The page as it begins, CR LF and all, and the anchors of the sample's
  # three addresses in the inline style, the default: one each, the last
  # ending where its path goes on in Shift_JIS, whose bytes follow it.
  head -c 49 sample.html | cmp -s - <(printf '<HTML>\r\n<HEAD>\r\n<TITLE>sample.txt</TITLE>\r\n<META ') ||
    fail "sample.html does not begin as a page of sample.txt"
  [ "$(grep -o '<A HREF="http://' sample.html | wc -l)" -eq 3 ] ||
    fail "sample.html does not link the sample's three addresses once each"
  LC_ALL=C grep -qF "$(printf '<A HREF="http://example.org/">http://example.org/</A>\x95\x5c\x8e\xa6/')" \
      sample.html || fail "sample.html lost the Shift_JIS bytes after an address"
}

check_japanese() {
  local said
  said=$(LANGUAGE=ja LC_ALL=C.UTF-8 "$@" --help)
  said=${said%%$'\n'*}
  [ "$said" = "使い方: kestrova [オプション]... ファイル..." ] ||
    fail "$* does not find its Japanese messages: --help begins \"$said\""
}

what_help_says() {
  local help line
  help=$("$@" --help | tr -d '\r')
  line=$(grep -v -m 1 -E '^ *(Usage|or):' <<<"$help")
  line=${line%%. *}
  line=${line%.}
  [ -n "$line" ] || fail "$* --help says nothing after its usage lines"
  echo "${line,}"
}
