#!/usr/bin/env bash
# Checks that the program's and the data set's sources below the folder $1 reach the operating
# system only through the engine's door (engine/file_system.h): no std::filesystem, no system
# header, no raw system call. What must talk to the console or to Windows' command line itself
# stays: the output sinks (app/cli/output_sink_*) and the arguments read as UTF-16
# (app/windows_arguments.*). The tests set up their folders and processes as they need to.
set -euo pipefail
cd "$1"
# A system call needs its header; the calls that the standard headers declare as well (rename,
# remove) are looked for as the house writes them, from the global namespace.
headers='std::filesystem|<filesystem>|<windows\.h>|<shellapi\.h>|<unistd\.h>|<fcntl\.h>|<dirent\.h>|<sys/|<io\.h>|<direct\.h>'
calls='(^|[^A-Za-z0-9_])::(open|close|read|write|fsync|stat|mkdir|rename|remove|unlink|_wopen|_wfopen|CreateFileW|MoveFileExW|DeleteFileW)\('
found=$(grep -rnE "$headers|$calls" --include='*.cpp' --include='*.h' app dataset |
  grep -vE '^[^:]*/tests/' |
  grep -vE '^app/cli/output_sink_(posix|windows)\.cpp:|^app/windows_arguments\.(cpp|h):' || true)
if [ -n "$found" ]; then
  echo "Zugriffe auf das System an der Tür des Dateisystems (engine/file_system.h) vorbei:" >&2
  echo "$found" >&2
  exit 1
fi
echo "app/ und dataset/ erreichen das System nur durch engine/file_system.h"
