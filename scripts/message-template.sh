#!/usr/bin/env bash
# Writes the template of every message marked for translation in cli/ and
# engine/ (messages/messages.h says how a message is marked) to POT:
#   bash scripts/message-template.sh POT
# Each entry names the files it comes from, not their lines, so that an
# edit elsewhere in a file leaves po/ja.po as it is.
set -euo pipefail
pot=$(realpath -m "${1:?usage: message-template.sh POT}")
cd "$(dirname "$0")/.."
mapfile -t sources < <(find cli engine -name '*.cpp' -o -name '*.h' | LC_ALL=C sort)
xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ \
         --add-comments=TRANSLATORS: --add-location=file --force-po \
         --package-name=kestrova --msgid-bugs-address=kestrova@example.invalid \
         --output="$pot" "${sources[@]}"
