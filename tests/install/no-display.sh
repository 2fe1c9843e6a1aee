#!/usr/bin/env bash
# Started with no display at all, or with one that cannot be reached, the
# viewer says so in one line and exits 1, with no abort and no core dump.
set -uo pipefail
kavrin=${1:?kavrin binary}
# A display number nothing listens on.
n=279
while [[ -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done

fail=0
# name | environment given | words the line must hold
cases=(
  "no display|-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM|none is set"
  "display :$n not answering|-u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:$n|display :$n"
  "no such platform|-u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=no-such-platform|no-such-platform"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name environment words <<<"$c"
  # shellcheck disable=SC2086
  err=$(env $environment timeout 20 "$kavrin" /dev/null 2>&1 >/dev/null)
  status=$?
  problem=
  if [[ $status -ne 1 ]]; then
    problem="exit status $status, expected 1"
  elif [[ $(printf '%s\n' "$err" | wc -l) -ne 1 ]]; then
    problem="expected one line"
  elif [[ $err != *"graphical display"* || $err != *xvfb-run* || $err != *"$words"* ]]; then
    problem="unexpected message"
  fi
  if [[ -n $problem ]]; then
    echo "$name: $problem, got:"
    printf '%s\n' "$err"
    fail=1
  fi
done
exit $fail
