#!/usr/bin/env bash
# --lines counts lines as the reader ends them: the fixture with CR LF and
# with lone CR line ends gives the lines of its LF form.
# usage: line-ends.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
sed 's/^lines[.]pgn:/-:/' "$fixtures/lines.out" > "$tmp/want"
sed 's/$/\r/' "$fixtures/lines.pgn" > "$tmp/crlf.pgn"
tr '\n' '\r' < "$fixtures/lines.pgn" > "$tmp/cr.pgn"
for ends in crlf cr; do
  "$check" --lines - < "$tmp/$ends.pgn" > "$tmp/out" 2> /dev/null
  if ! cmp -s "$tmp/want" "$tmp/out"; then
    echo "$ends line ends:"
    diff "$tmp/want" "$tmp/out"
    fail=1
  fi
done
exit $fail
