#!/usr/bin/env bash
# Runs one command and checks its exit status, its standard output (exactly,
# against a file) and its whole standard error (against an extended regular
# expression, in which the two characters \n stand for a line feed).
# usage: run-case.sh EXIT STDOUT-FILE STDERR-REGEX COMMAND [ARG...]
set -u
if [[ $# -lt 4 ]]; then
  echo "usage: run-case.sh EXIT STDOUT-FILE STDERR-REGEX COMMAND [ARG...]" >&2
  exit 2
fi
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
want_rc=$1 want_out=$2 err_re=$3
shift 3
capture "$@"
expect "$*" "$want_rc" "$err_re" "$want_out"
exit $fail
