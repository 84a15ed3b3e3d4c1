# Sourced by the Windows build's scripts and by its wine-run.sh: where wine keeps its state for
# a build folder. Each build folder has its own prefixes and its own temporary folder, whatever
# the caller's WINEPREFIX and TMPDIR say, so that two builds testing at once never share (and
# stop) one wine server and neither touches the user's own prefix. wine's server keeps its
# socket below TMPDIR and names that folder in the prefix, so every wine process of a prefix
# must see the same TMPDIR.

# wine_environment BUILD NAME: exports WINEPREFIX (BUILD/wine-NAME) and TMPDIR (BUILD/wine-tmp,
# made when missing). NAME is "tests" for the programs that ctest runs, "window" for the
# window's test, whose wine server must own the desktop of its virtual X display.
wine_environment() {
  export WINEPREFIX="$1/wine-$2"
  export TMPDIR="$1/wine-tmp"
  mkdir -p "$TMPDIR"
}
