#!/usr/bin/env bash
# Converts a source larger than 4 GiB with the native converter and with the
# 32-bit kestrova.exe under Wine, and compares each page's size and SHA-256
# with the expected ones, computed while the source is written:
#   bash scripts/huge-source.sh [FOLDER]     (default build-huge)
# The folder needs about 17 GB free: a 4.3 GB source and, one at a time,
# its 12.2 GB page. Not part of the test command: it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(mkdir -p "${1:-build-huge}" && cd "${1:-build-huge}" && pwd)

bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target kestrova -j 4 >/dev/null
cmake -S . -B build-win32 -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-i686-w64-mingw32.cmake >/dev/null
cmake --build build-win32 --target kestrova -j 4 >/dev/null

# The source repeats one line whose page is known, past 4 GiB, and ends in
# an address with no line end, whose anchor comes only at the end.
python3 - "$folder/huge.txt" >"$folder/expected" <<'EOF'
import hashlib
import sys

LINE = b'Kestrova \x95\x5c\x8e\xa6 <a&b> "q" http://example.jp/x?y=1&z=2 h\r\n'
LINE_PAGE = (b'Kestrova \x95\x5c\x8e\xa6 &lt;a&amp;b&gt; &quot;q&quot; '
             b'http://example.jp/x?y=1&amp;z=2'
             b'<A HREF="http://example.jp/x?y=1&amp;z=2">http://example.jp/x?y=1&amp;z=2</A>'
             b' h\r\n')
END = b'end http:/tail'
END_PAGE = b'end http:/tail<A HREF="http:/tail">http:/tail</A>'
HEADER = (b'<HTML>\r\n<HEAD>\r\n<TITLE>huge.txt</TITLE>\r\n'
          b'<META HTTP-EQUIV="Content-Type" CONTENT="text/html; CHARSET=Shift_JIS">\r\n'
          b'</HEAD>\r\n<BODY>\r\n<PRE>\r\n<FONT SIZE="3">\r\n')
FOOTER = b'\r\n</FONT>\r\n</PRE>\r\n</BODY>\r\n</HTML>'

LINES_PER_BLOCK = 16384
BLOCKS = (4 * 2**30 + 2**24) // (len(LINE) * LINES_PER_BLOCK) + 1

page = hashlib.sha256(HEADER)
page_size = len(HEADER)
source_block = LINE * LINES_PER_BLOCK
page_block = LINE_PAGE * LINES_PER_BLOCK
with open(sys.argv[1], 'wb') as source:
    for _ in range(BLOCKS):
        source.write(source_block)
        page.update(page_block)
    source.write(END)
for piece in (END_PAGE, FOOTER):
    page.update(piece)
page_size += BLOCKS * len(page_block) + len(END_PAGE) + len(FOOTER)
source_size = BLOCKS * len(source_block) + len(END)
print(f'source {source_size} bytes')
print(f'page {page_size} {page.hexdigest()}')
EOF
cat "$folder/expected"
expected=$(sed -n 's/^page //p' "$folder/expected")

# Runs one converter on the source and checks its page, then removes the
# page for the next one.
convert_and_check() {
  local name=$1; shift
  local start=$(date +%s%N) got
  if ! "$@"; then
    echo "$name: the conversion failed" >&2
    return 1
  fi
  local milliseconds=$((($(date +%s%N) - start) / 1000000))
  got="$(stat -c %s "$folder/out/huge.html") $(sha256sum "$folder/out/huge.html" | cut -d' ' -f1)"
  rm -f "$folder/out/huge.html"
  echo "$name: page $got in $milliseconds ms"
  if [ "$got" != "$expected" ]; then
    echo "$name: expected page $expected" >&2
    return 1
  fi
}

mkdir -p "$folder/out"
rm -f "$folder/out/huge.html"
status=0
convert_and_check native build/cli/kestrova -o "$folder/out" "$folder/huge.txt" || status=1

source ./scripts/wine-session.sh
wine_session_start
windows_folder="Z:${folder//\//\\}"
convert_and_check kestrova.exe wine build-win32/cli/kestrova.exe \
    -o "$windows_folder\\out" "$windows_folder\\huge.txt" || status=1

# A failed run leaves the source for a look.
[ "$status" -ne 0 ] || rm -f "$folder/huge.txt"
exit "$status"
