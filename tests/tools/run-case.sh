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
want_rc=$1 want_out=$2 err_re=${3//\\n/$'\n'}
shift 3

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$@" >"$tmp/out" 2>"$tmp/err"
rc=$?

fail=0
if [[ $rc -ne $want_rc ]]; then
  echo "exit status $rc, expected $want_rc"
  fail=1
fi
if ! cmp -s "$want_out" "$tmp/out"; then
  echo "standard output differs from $want_out:"
  diff -u "$want_out" "$tmp/out"
  fail=1
fi
# Read with a sentinel so that trailing line feeds are kept.
err=$(cat "$tmp/err"; printf x)
err=${err%x}
if ! [[ $err =~ $err_re ]]; then
  echo "standard error does not match the expected pattern:"
  cat "$tmp/err"
  fail=1
fi
exit $fail
