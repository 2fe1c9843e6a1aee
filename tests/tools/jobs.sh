#!/usr/bin/env bash
# The checker on several workers against one: the same standard output,
# standard error (but the time) and exit status, with batches small enough
# that faulty games sit just before and after their edges.
# usage: jobs.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# run OUT ARG...: the checker's output, its standard error without the
# time and its exit status, all in OUT; standard input is the file $input,
# past its first line when $skip is set, through a pipe when $pipe is.
run() {
  local to=$1
  shift
  if [[ -n ${skip:-} ]]; then
    { read -r _; result "$to" "$check" "$@"; } < "$input"
  elif [[ -n ${pipe:-} ]]; then
    cat "$input" | result "$to" "$check" "$@"
  else
    result "$to" "$check" "$@" < "${input:-/dev/null}"
  fi
}

# same NAME ARG...: -j 1 against -j 4 at several batch sizes, which the
# test seam --batch-bytes sets (a game bigger than a batch is checked by
# the parent, so both paths run).
same() {
  local name=$1
  shift
  run "$tmp/one" -j 1 "$@"
  for bytes in 30 45 64 100 170 400 100000; do
    run "$tmp/four" -j 4 --batch-bytes "$bytes" "$@"
    if ! cmp -s "$tmp/one" "$tmp/four"; then
      flunk "$name, batches of $bytes bytes: -j 4 differs from -j 1:"
      diff "$tmp/one" "$tmp/four" | head -5
    fi
  done
}

# Sound and faulty games of every kind in a row whose sizes vary, so that
# each kind meets a batch edge on either side.
for ((i = 0; i < 60; ++i)); do
  case $((i % 7)) in
  0) printf '[Event "%d"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n' "$i" ;;
  1) printf '[Event "%d"]\n\n1. e4 e5 2. Nf3\n\n' "$i" ;;
  2) printf '[Event "%d"]\n[Site "a longer header, so this game is bigger"]\n\n1. e4 e5 3. Nf3 1-0\n\n' "$i" ;;
  3) printf '[Event "%d"]\n\n1. e4 e5 1-0 2. d4\n\n' "$i" ;;
  4) printf '[Event "%d"]\n\n1. e4 {a comment\nover two lines} e5 2. Ke3 Nc6 1-0\n\n' "$i" ;;
  5) printf '[Event "%d"]\n\n1. e4 Ke7 2. d4 1-0\n\n' "$i" ;;
  6) printf '[Event "%d"]\n\n1. d4 d5 *\n\n' "$i" ;;
  esac
done > "$tmp/edges.pgn"

same "faulty games at the edges" "$tmp/edges.pgn"
same "--positions" --positions "$tmp/edges.pgn"
same "--lines" --lines "$tmp/edges.pgn"
same "several files" "$tmp/edges.pgn" "$fixtures/faults.pgn" "$fixtures/sound.pgn" "$tmp/edges.pgn"
same "several files, --lines" --lines "$fixtures/faults.pgn" "$tmp/edges.pgn"
input=$tmp/edges.pgn same "standard input" -
input=$tmp/edges.pgn same "standard input among files" --positions "$fixtures/faults.pgn" -
# A plain file goes to the workers in pieces cut at guessed game starts.
# Where a guess is wrong, or no guess can be made, the rest is read here:
# a value cut by its line end whose next line ends like a tag, a blank line
# inside a header, a comment with a line that starts with "[", lone CR line
# ends, a game larger than a region (sixteen batches), and standard input
# that does not stand at its file's start.
{
  printf '[Event "blank line"]\n\n[Site "inside"]\n\n1. e4 e5 2. Ke3 *\n\n'
  cat "$tmp/edges.pgn"
  printf '[Event "a value\nover two lines"]\n[Site "x"]\n\n1. e4 e5 *\n\n'
  printf '[Event "comment"]\n\n1. e4 {a line\n[starts with a bracket} e5 *\n\n'
  cat "$tmp/edges.pgn"
  printf '[Event "big"]\n\n1. e4 {%s} e5 2. Ke3 *\n\n' "$(head -c 9000 /dev/zero | tr '\0' c)"
  cat "$tmp/edges.pgn"
} > "$tmp/guesses.pgn"
tr '\n' '\r' < "$tmp/edges.pgn" > "$tmp/cr.pgn"
same "guessed game starts" "$tmp/guesses.pgn"
same "guessed game starts, --lines" --lines "$tmp/guesses.pgn"
same "lone CR line ends" --lines "$tmp/cr.pgn"
input=$tmp/guesses.pgn skip=1 same "standard input after its first line" --lines -
# A pipe is read once: its pieces are cut in memory, and where a guess
# fails the reader here goes on from the bytes still held there.
input=$tmp/guesses.pgn pipe=1 same "guessed game starts through a pipe" --lines -
# A wrong guess a few regions in, so that what is read again spans regions.
{
  cat "$tmp/edges.pgn" "$tmp/edges.pgn" "$tmp/edges.pgn"
  printf '[Event "a value\nover two lines"]\n[Site "x"]\n\n1. e4 e5 *\n\n'
  cat "$tmp/edges.pgn"
} > "$tmp/late.pgn"
input=$tmp/late.pgn pipe=1 same "a wrong guess regions in, through a pipe" --lines -
input=$tmp/cr.pgn pipe=1 same "lone CR line ends through a pipe" -
# The messages of a file cut short keep their place among the lines.
same "a missing file between" "$tmp/edges.pgn" "$tmp/nosuch.pgn" "$fixtures/faults.pgn"
cat "$tmp/edges.pgn" "$fixtures/joined.pgn" > "$tmp/ctrl-z.pgn"
same "text behind a Ctrl-Z" "$tmp/ctrl-z.pgn" "$fixtures/faults.pgn"
input=$tmp/ctrl-z.pgn pipe=1 same "text behind a Ctrl-Z through a pipe" -
if command -v gzip > /dev/null; then
  gzip -c "$tmp/edges.pgn" | head -c 700 > "$tmp/cut.pgn.gz"
  same "a cut compressed file" "$tmp/cut.pgn.gz" "$fixtures/faults.pgn"
fi
exit $fail
