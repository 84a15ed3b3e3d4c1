#!/usr/bin/env bash
# Checks that the sources below the folder $1 spell paths by one module, the engine's
# (engine/path_names.h): no layer defines a separator, a path's directory or name, whether a
# path is absolute, or the joining of two paths of its own.
set -euo pipefail
cd "$1"
names='kPathSeparator|DirectoryOf|FolderOf|IsSeparator|IsAbsolutePath|RootLength|FileNameOf|JoinPath|IsLongForm|LongFormOf|NormalizeSeparators'
defined="(^|[^A-Za-z0-9_:])(bool|char|auto|std::string|std::size_t|[A-Za-z_]+&)[[:space:]]+($names)[[:space:]]*(\(|=)|\b(FolderOf|IsSeparator)\b"
found=$(grep -rnE "$defined" --include='*.cpp' --include='*.h' --include='*.c' \
  app bench dataset engine fuzz widgets | grep -vE '^engine/path_names\.(cpp|h):' || true)
if [ -n "$found" ]; then
  echo "Pfadregeln außerhalb von engine/path_names.h:" >&2
  echo "$found" >&2
  exit 1
fi
echo "Pfade werden nur in engine/path_names.h zerlegt und zusammengesetzt"
