#!/usr/bin/env bash
# Started with no display at all, the viewer says so in one line and exits 1.
set -uo pipefail
kavrin=${1:?kavrin binary}
err=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$kavrin" 2>&1 >/dev/null)
status=$?
[[ $status -eq 1 ]] || { echo "exit status $status, expected 1"; exit 1; }
[[ $(printf '%s\n' "$err" | wc -l) -eq 1 ]] || { echo "expected one line, got:"; printf '%s\n' "$err"; exit 1; }
[[ $err == *"graphical display"* && $err == *xvfb-run* ]] || { echo "unexpected message: $err"; exit 1; }
