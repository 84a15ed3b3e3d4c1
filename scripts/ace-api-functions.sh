#!/usr/bin/env bash
# Prints the functions that the engine's C API header $1 (ace.h) declares, one a line, sorted:
# what the installed engine must export, and nothing else.
set -euo pipefail
grep -o 'ACE_API [A-Z0-9]* *\*\? *Ads[A-Za-z0-9]*' "$1" | grep -o 'Ads[A-Za-z0-9]*' | sort
