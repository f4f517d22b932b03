#!/usr/bin/env bash
# Builds and starts the application (arguments are files to open).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/build.sh" tavrix
build="${TAVRIX_BUILD_DIR:-$root/build}"
exec "$build/app/tavrix" "$@"
