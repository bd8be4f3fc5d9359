# Sourced by the scripts that run the Windows program under Wine. Starts a
# session of its own: a fresh Wine prefix and an Xvfb display, with the
# Japanese locale (so the ANSI code page is 932). Stops what it started when
# the calling script exits: the prefix's processes with wineserver -k, Xvfb
# by its process id.

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null || true
  fi
  if [ -n "${wine_session_xvfb:-}" ]; then
    kill "$wine_session_xvfb" 2>/dev/null || true
    wait "$wine_session_xvfb" 2>/dev/null || true
  fi
  [ -n "${wine_session_dir:-}" ] && rm -rf "$wine_session_dir"
}

wine_session_start() {
  wine_session_dir=$(mktemp -d /tmp/kestrova-wine.XXXXXX)
  trap wine_session_stop EXIT

  # Xvfb picks a free display itself and reports its number.
  Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp \
      3>"$wine_session_dir/display" >/dev/null 2>&1 &
  wine_session_xvfb=$!
  for _ in $(seq 100); do
    [ -s "$wine_session_dir/display" ] && break
    sleep 0.1
  done
  [ -s "$wine_session_dir/display" ] || { echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=":$(head -n1 "$wine_session_dir/display")"

  export WINEPREFIX="$wine_session_dir/prefix"
  export WINEDEBUG=-all
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
  # No Mono or Gecko: the program needs neither, and their set-up is slow.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wineboot -i >/dev/null 2>&1
}

# For screenshots: Wine draws its windows' frames and title bars itself
# (Managed=N) instead of leaving them to a window manager, which Xvfb lacks.
# The caption buttons' glyphs come from the Marlett font, which Debian ships
# in fonts-wine (/usr/share/wine/fonts) but Wine here never loads from
# there, so the buttons would show the letters standing for the glyphs
# ("0", "1", "r"): the prefix gets a copy in its own Fonts folder.
wine_session_draw_title_bars() {
  local marlett=/usr/share/wine/fonts/marlett.ttf
  [ -f "$marlett" ] || { echo "no $marlett: install fonts-wine" >&2; return 1; }
  cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/"
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}
