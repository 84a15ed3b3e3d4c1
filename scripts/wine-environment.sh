# Sourced by the Windows build's scripts and by its wine-run.sh: how wine runs for a build
# folder. Each build folder has its own prefixes and its own temporary folder, whatever the
# caller's WINEPREFIX and TMPDIR say, so that two builds testing at once never share (and stop)
# one wine server and neither touches the user's own prefix. wine's server keeps its socket
# below TMPDIR and names that folder in the prefix, so every wine process of a prefix must see
# the same TMPDIR.

# wine_environment BUILD NAME: exports WINEPREFIX (BUILD/wine-NAME) and TMPDIR (BUILD/wine-tmp,
# made when missing), and wine's settings for the tests. NAME is "tests" for the programs that
# ctest runs, "window" for the window's test, whose wine server must own the desktop of its
# virtual X display.
wine_environment() {
  export WINEPREFIX="$1/wine-$2"
  export TMPDIR="$1/wine-tmp"
  mkdir -p "$TMPDIR"
  export WINEDEBUG="${WINEDEBUG:--all}"
  # No Mono or Gecko to install (nothing here needs them), and no menu entries or file types
  # written into ~/.config and ~/.local/share.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # wine turns Linux paths and arguments into Windows' UTF-16 through the locale's character
  # set: in the C locale of a fresh root shell "Büro" arrives mangled. One UTF-8 locale for all
  # of them, the same on every machine (C.UTF-8 is part of the C library).
  export LC_ALL=C.UTF-8
}
