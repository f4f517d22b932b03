#!/usr/bin/env bash
# Builds and runs tests under sanitizers, each kind in its own build folder:
#   asan  the whole suite with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
#   tsan  the thread-heavy core tests (CTest label "tsan") with ThreadSanitizer (build-tsan/)
# Without a kind, both. Further arguments go to ctest (e.g. -R worksheet_manager).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kinds=()
while [ $# -gt 0 ] && { [ "$1" = asan ] || [ "$1" = tsan ]; }; do
  kinds+=("$1")
  shift
done
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)
"$root/scripts/setup.sh"
supp="$root/scripts/sanitizers"
jobs="$(nproc)"
# Instrumented tests start instrumented workers and Pythons: about 2 GiB each at their peak, so the memory sets
# how many run at once.
mem_gib="$(awk '/^MemTotal:/ {print int($2 / 1048576)}' /proc/meminfo)"
asan_jobs=$((mem_gib / 2))
[ "$asan_jobs" -lt 1 ] && asan_jobs=1
[ "$asan_jobs" -gt "$jobs" ] && asan_jobs="$jobs"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export TAVRIX_HOME="$home" QT_QPA_PLATFORM=offscreen
# Offscreen tests need no display; with one, Qt Charts sets up OpenGL and leaves a buffer the leak checker reports.
unset DISPLAY WAYLAND_DISPLAY

configure() { # build folder, sanitizers
  if [ ! -f "$1/build.ninja" ]; then
    cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIX_BENCHMARKS=OFF \
      -DTAVRIX_SANITIZE="$2" >/dev/null
  fi
}

for kind in "${kinds[@]}"; do
  case "$kind" in
    asan)
      build="${TAVRIX_ASAN_BUILD_DIR:-$root/build-asan}"
      echo "== AddressSanitizer and UndefinedBehaviorSanitizer: $build"
      configure "$build" "address;undefined"
      cmake --build "$build" -- -j"$jobs"
      (
        export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1"
        export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
        export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
        cd "$build" && ctest --output-on-failure -j"$asan_jobs" --timeout 1200 -LE webengine "$@"
      )
      ;;
    tsan)
      build="${TAVRIX_TSAN_BUILD_DIR:-$root/build-tsan}"
      echo "== ThreadSanitizer: $build"
      configure "$build" "thread"
      cmake --build "$build" --target tavrix_tsan_tests -- -j"$jobs"
      (
        export TSAN_OPTIONS="suppressions=$supp/tsan.supp:print_suppressions=0:halt_on_error=0:second_deadlock_stack=1:die_after_fork=0"
        cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 1200 -L tsan "$@"
      )
      ;;
  esac
done
