#!/usr/bin/env bash
# --lines counts lines as the reader ends them: the fixture with CR LF and
# with lone CR line ends gives the lines of its LF form.
# usage: line-ends.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
sed 's/^lines[.]pgn:/-:/' "$fixtures/lines.out" > "$tmp/want"
sed 's/$/\r/' "$fixtures/lines.pgn" > "$tmp/crlf.pgn"
tr '\n' '\r' < "$fixtures/lines.pgn" > "$tmp/cr.pgn"
for ends in crlf cr; do
  "$check" --lines - < "$tmp/$ends.pgn" > "$tmp/out" 2> /dev/null
  if ! cmp -s "$tmp/want" "$tmp/out"; then
    flunk "$ends line ends:"
    diff "$tmp/want" "$tmp/out"
  fi
done
exit $fail
