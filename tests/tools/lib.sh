# What the shell tests share. Source it first thing:
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# It makes $tmp, a folder removed when the script exits (after running
# $at_exit, when the script sets it), and sets fail=0; each check that
# fails says why and sets fail=1, and the script ends with `exit $fail`.

tmp=$(mktemp -d)
at_exit=
trap 'eval "$at_exit"; rm -rf "$tmp"' EXIT
fail=0

# flunk MESSAGE...: the test fails, for the reason given.
flunk() {
  printf '%s\n' "$*"
  fail=1
}

# skip REASON...: the test cannot run on this machine; CTest shows it as
# skipped (SKIP_RETURN_CODE 77).
skip() {
  printf 'skipped: %s\n' "$*"
  exit 77
}

# result OUT COMMAND...: the command's output, its standard error without
# the time and its exit status, all in OUT, for comparing two runs whole.
result() {
  local to=$1
  shift
  "$@" > "$to" 2> "$to.err"
  echo "exit $?" >> "$to"
  sed 's/, [0-9.]* s$//' "$to.err" >> "$to"
}

# capture COMMAND [ARG...]: runs the command with its standard output in
# $tmp/out and its standard error in $tmp/err; its exit status is $rc.
capture() {
  "$@" > "$tmp/out" 2> "$tmp/err"
  rc=$?
  return 0
}

# expect NAME EXIT STDERR-REGEX [STDOUT-FILE]: checks the last run's $rc,
# the whole of $tmp/err against the extended regular expression (in which
# the two characters \n stand for a line feed) and, when a file is named,
# $tmp/out against it byte for byte.
expect() {
  local name=$1 want_rc=$2 re=${3//\\n/$'\n'} want_out=${4:-} err
  # Read with a sentinel, so that trailing line feeds are kept.
  err=$(cat "$tmp/err"; printf x)
  err=${err%x}
  if [[ $rc -ne $want_rc ]]; then
    flunk "$name: exit status $rc, expected $want_rc (stderr: $err)"
  fi
  if [[ -n $want_out ]] && ! cmp -s "$want_out" "$tmp/out"; then
    flunk "$name: standard output differs from $want_out:"
    diff -u "$want_out" "$tmp/out" | head -n 40
  fi
  if ! [[ $err =~ $re ]]; then
    flunk "$name: standard error does not match '$3':"
    printf '%s' "$err"
  fi
  return 0
}
