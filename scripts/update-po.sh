#!/usr/bin/env bash
# Brings po/ja.po up to date with the messages marked in the code: a new
# message comes in untranslated, a changed one marked fuzzy with its old
# translation (and the old message as "#| msgid"), a removed one kept at
# the end as obsolete ("#~"). Translate those, drop the fuzzy marks, and
# catalogue_test passes again.
#   bash scripts/update-po.sh
set -euo pipefail
cd "$(dirname "$0")/.."
pot=$(mktemp --suffix=.pot)
trap 'rm -f "$pot"' EXIT
bash scripts/message-template.sh "$pot"
msgmerge --quiet --update --backup=none --previous po/ja.po "$pot"
