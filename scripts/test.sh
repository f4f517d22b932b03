#!/usr/bin/env bash
# Builds everything and runs the whole test suite offscreen, with a throw-away home folder; then the suite
# under AddressSanitizer and UndefinedBehaviorSanitizer and the thread-heavy core tests under ThreadSanitizer
# (scripts/sanitize.sh, each in its own build folder), and checks the formatting of changed C++ files.
# Arguments go to every ctest run (e.g. -R worksheet_manager). TAVRIX_SANITIZERS=0 leaves the sanitizer runs out.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
format_ok=1
"$root/scripts/check_format.sh" || format_ok=0
"$root/scripts/build.sh"
build="${TAVRIX_BUILD_DIR:-$root/build}"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
(
  export TAVRIX_HOME="$home" QT_QPA_PLATFORM=offscreen
  cd "$build"
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
)
if [ "${TAVRIX_SANITIZERS:-1}" != 0 ]; then
  "$root/scripts/sanitize.sh" "$@"
fi
if [ $format_ok -eq 0 ]; then
  echo "Tests passed, but some C++ files are not formatted (listed above)." >&2
  exit 1
fi
