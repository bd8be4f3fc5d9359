#!/usr/bin/env bash
# Installs what the build and the tests need and is not there yet: the
# native toolchain and its test library, clang with libFuzzer for the fuzz
# targets, gettext's tools for the messages' catalogue, the Japanese locale
# the tests of Japanese messages run in, the tools that check the Debian
# package (lintian) and the man page, strace and the ACL tools for the
# tests of a page's file and rights, and (unless --native) the MinGW-w64
# cross compiler, Wine (32-bit), Xvfb, Japanese fonts, and unzip.
# Safe to run again.
set -euo pipefail

packages=(cmake g++ make libgtest-dev googletest clang libclang-rt-dev python3
          gettext locales dpkg-dev groff-base man-db lintian strace acl)
windows=1
if [ "${1:-}" = "--native" ]; then
  windows=0
else
  packages+=(g++-mingw-w64-i686 wine wine32 xvfb fonts-ipafont-gothic
             x11-utils xdotool imagemagick unzip)
  # The drag source that drops files on the program, run by /usr/bin/python3.
  packages+=(python3-gi gir1.2-gtk-3.0)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p:$(dpkg --print-architecture)" 2>/dev/null \
      | grep -q 'install ok installed' ||
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'ja_JP.utf8'; then
  echo "setup: generating the ja_JP.UTF-8 locale"
  $sudo sed -i 's/^# *\(ja_JP.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen || echo 'ja_JP.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
  $sudo locale-gen >/dev/null
fi
