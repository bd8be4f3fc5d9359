#!/usr/bin/env bash
# Every message marked in cli/ and engine/ has its Japanese entry: the
# template of the code's messages against po/ja.po (msgcmp fails for an
# entry that is missing, untranslated or fuzzy), and po/ja.po as msgfmt
# checks it (each translation with its message's directives, a header),
# with every translation in Shift_JIS too: kestrova.exe keeps a message
# English that its code page cannot show.
#   catalogue_test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
bash "$source_dir/scripts/message-template.sh" "$pot"
# Messages found at all: a template of none would pass what follows.
[ "$(grep -c '^msgid ' "$pot")" -gt 1 ] || { echo "FAIL: xgettext found no message"; exit 1; }
msgcmp "$source_dir/po/ja.po" "$pot" ||
  { echo "FAIL: po/ja.po lacks the messages above: bash scripts/update-po.sh, then translate"; exit 1; }
msgfmt --check --output-file=/dev/null "$source_dir/po/ja.po"
msgconv --to-code=CP932 --output-file=/dev/null "$source_dir/po/ja.po" ||
  { echo "FAIL: po/ja.po has characters that Shift_JIS (code page 932) lacks"; exit 1; }
echo "catalogue ok"
