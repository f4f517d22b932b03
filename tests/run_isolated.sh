#!/usr/bin/env bash
# Runs one test executable with its own throw-away home folder.
set -u
home="$(mktemp -d "${TMPDIR:-/tmp}/tavrix-test.XXXXXX")"
export TAVRIX_HOME="$home" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" XDG_RUNTIME_DIR="$home/run"
# ctest bounds each test; QtTest's own bound of 5 minutes on one test function is too short for a table of large
# files under the sanitizers.
export QTEST_FUNCTION_TIMEOUT="${QTEST_FUNCTION_TIMEOUT:-1200000}"
mkdir -p "$home/run" && chmod 700 "$home/run"
"$@"
rc=$?
rm -rf "$home"
exit $rc
