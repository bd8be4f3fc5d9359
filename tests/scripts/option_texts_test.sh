#!/usr/bin/env bash
# Every long option that kestrova --help lists is named in each text a
# user reads about the converter: the man page (as man shows it), the
# README and both read-mes of the Windows package. A new option needs its
# words in each of them; this says which lack it.
#   option_texts_test.sh KESTROVA SOURCE_DIR
set -euo pipefail
converter=$1 source_dir=$2
help=$(LC_ALL=C "$converter" --help)
options=$(grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u)
[ -n "$options" ] || { echo "FAIL: --help lists no long option"; exit 1; }
# The man page's source writes "\-\-no\-link"; man shows "--no-link".
man_page=$(LC_ALL=C MANWIDTH=1000 man -l "$source_dir/docs/kestrova.1.in" 2>/dev/null)
[ -n "$man_page" ] || { echo "FAIL: man shows nothing of docs/kestrova.1.in"; exit 1; }
failures=0
lacks() {  # TEXT_NAME TEXT
  local option
  for option in $options; do
    # The whole option: --link does not count for --link-style.
    if ! grep -qE -- "$option([^a-z-]|$)" <<<"$2"; then
      echo "FAIL: $1 does not name $option"
      failures=$((failures + 1))
    fi
  done
}
lacks docs/kestrova.1.in "$man_page"
for text in README.md packaging/readme-en.txt.in packaging/readme-ja.txt.in; do
  lacks "$text" "$(cat "$source_dir/$text")"
done
[ "$failures" -eq 0 ] || exit 1
echo "option texts ok: $(wc -w <<<"$options") options in each text"
