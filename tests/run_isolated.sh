#!/usr/bin/env bash
# Runs one test executable with its own throw-away home folder.
set -u
home="$(mktemp -d "${TMPDIR:-/tmp}/tavrix-test.XXXXXX")"
export TAVRIX_HOME="$home" QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" XDG_RUNTIME_DIR="$home/run"
mkdir -p "$home/run" && chmod 700 "$home/run"
"$@"
rc=$?
rm -rf "$home"
exit $rc
