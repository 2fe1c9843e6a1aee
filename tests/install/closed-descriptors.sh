#!/usr/bin/env bash
# Started with descriptors 0 to 2 closed, the viewer holds /dev/null on
# them, so "warning: empty game" cannot land in a display connection or a
# file that took the number. The file opened holds one empty game.
set -uo pipefail
kavrin=${1:?kavrin binary}
. "$(dirname "${BASH_SOURCE[0]}")/../tools/lib.sh"
at_exit='kill "$pid" 2> /dev/null'
: > "$tmp/empty.pgn"
# The file opened would join the list of recent files in the user's settings.
XDG_CONFIG_HOME="$tmp" QT_QPA_PLATFORM=offscreen "$kavrin" "$tmp/empty.pgn" <&- >&- 2>&- &
pid=$!
# The start-up timer opens the file 800 ms after the first paint.
sleep 2
kill -0 "$pid" 2> /dev/null || { echo "the viewer is gone"; exit 1; }
for fd in 0 1 2; do
  target=$(readlink "/proc/$pid/fd/$fd")
  [[ $target == /dev/null ]] || flunk "descriptor $fd is $target, expected /dev/null"
done
exit $fail
