#!/usr/bin/env bash
# The checker where the machine pushes back: output that cannot be written,
# memory that runs out, games past the size limit, standard descriptors
# closed at start.
# usage: hostile.sh write|memory|game-size|descriptors KAVRIN-CHECK FIXTURES
# Exits 77 (skipped) with the reason when the machine cannot set a case up.
set -u
group=${1:?group} check=${2:?kavrin-check} fixtures=${3:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Many small games, so that --positions writes far more than any buffer holds.
many() {
  for ((i = 0; i < 20000; ++i)); do printf '[E "%d"]\n\n1. e4 e5 2. Nf3 Nc6 *\n\n' "$i"; done > "$tmp/many.pgn"
}

case $group in
write)
  nospace="kavrin-check: write error: No space left on device"
  "$check" --positions "$fixtures/positions.pgn" > /dev/full 2> "$tmp/err"; rc=$?
  expect "positions into /dev/full" 2 "$nospace"
  "$check" "$fixtures/faults.pgn" > /dev/full 2> "$tmp/err"; rc=$?
  expect "error list into /dev/full" 2 "$nospace"
  "$check" --help > /dev/full 2> "$tmp/err"; rc=$?
  expect "--help into /dev/full" 2 "$nospace"
  "$check" --version > /dev/full 2> "$tmp/err"; rc=$?
  expect "--version into /dev/full" 2 "$nospace"
  # Nothing to write, nothing fails.
  "$check" "$fixtures/sound.pgn" > /dev/full 2> "$tmp/err"; rc=$?
  expect "sound file into /dev/full" 0 "^kavrin-check: 2 games, 0 faulty"
  # Killed by SIGPIPE is fine; with SIGPIPE ignored, EPIPE is a write error.
  many
  (trap '' PIPE; "$check" --positions "$tmp/many.pgn" 2> "$tmp/err" | head -c 10 > /dev/null; exit "${PIPESTATUS[0]}"); rc=$?
  expect "pipe closed, SIGPIPE ignored" 2 "kavrin-check: write error: Broken pipe"
  # A small file system that fills up part way through the list.
  mkdir "$tmp/small"
  if unshare -rm true 2> /dev/null; then
    unshare -rm bash -c 'mount -t tmpfs -o size=64k tmpfs "$1" && "$2" --positions "$3" > "$1/out"' \
      _ "$tmp/small" "$check" "$tmp/many.pgn" 2> "$tmp/err"; rc=$?
    expect "full file system" 2 "$nospace"
  else
    echo "skipped the full file system: no mount namespace to make a small one in"
    [[ $fail -eq 0 ]] && exit 77
  fi
  ;;
memory)
  if ldd "$check" 2> /dev/null | grep -q libasan; then
    skip "AddressSanitizer reserves more address space than any ulimit -v leaves"
  fi
  # No "[" at all: one endless game, too large for any memory.
  (ulimit -v 100000; exec "$check" /dev/zero) 2> "$tmp/err"; rc=$?
  expect "/dev/zero" 2 "^kavrin-check: /dev/zero: game 1 is too large for memory\n"
  (ulimit -v 100000; yes "e4 e5" | "$check" -) 2> "$tmp/err"; rc=$?
  expect "yes into standard input" 2 "^kavrin-check: -: game 1 is too large for memory\n"
  # One sound game of 19 MB on one line: checked within about three times
  # its size; in little more than its size, too large, and the next file
  # is still checked.
  awk 'BEGIN { printf "[Event \"big\"]\n\n"; for (i = 1; i <= 1200000; i++) printf "%d. %s ", i, (i % 2 ? "Nf3 Nf6" : "Ng1 Ng8"); print "*" }' > "$tmp/big.pgn"
  size=$(($(stat -c %s "$tmp/big.pgn") / 1024))
  (ulimit -v $((16000 + size * 7 / 2)); exec "$check" --positions "$tmp/big.pgn") > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "big game in 3.5 times its size" 0 "^kavrin-check: 1 game, 0 faulty"
  grep -qx "Game 1 rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 2400000 1200001" "$tmp/out" || flunk "big game: unexpected position $(cut -c1-80 "$tmp/out")"
  (ulimit -v $((16000 + size)); exec "$check" "$tmp/big.pgn" "$fixtures/faults.pgn") > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "big game in its size" 2 "game 1 is too large for memory\nkavrin-check: 7 games, 5 faulty"
  cmp -s "$tmp/out" <(sed "s|^|$fixtures/faults.pgn: |" "$fixtures/faults.out") || flunk "the file after the big game was not checked"
  ;;
game-size)
  # --max-game-size, in a child of its own. A sound game of 1.5 MB, the
  # last of its file: one byte over the limit, however the limit is
  # written, it is too large and the next file is still checked; at the
  # limit it is read. The workers read it in one piece of the file, so
  # -j 4 must hold the same limit.
  awk 'BEGIN { printf "[Event \"big\"]\n\n"; for (i = 1; i <= 100000; i++) printf "%d. %s\n", i, (i % 2 ? "Nf3 Nf6" : "Ng1 Ng8"); print "*" }' > "$tmp/big.pgn"
  size=$(stat -c %s "$tmp/big.pgn")
  ((size % 1024 != 0)) || { echo "the game must not be a whole number of KiB"; exit 2; }
  cat "$fixtures/sound.pgn" "$tmp/big.pgn" > "$tmp/last.pgn"
  sed "s|^|$fixtures/faults.pgn: |" "$fixtures/faults.out" > "$tmp/want"
  secs="[0-9]+[.][0-9][0-9] s\n$"
  read_re="^kavrin-check: 10 games, 5 faulty, $secs"
  large_re="^kavrin-check: $tmp/last.pgn: game 3 is too large for memory\nkavrin-check: 9 games, 5 faulty, $secs"
  for limit in "$size" "$((size - 1))" "$((size / 1024 + 1))K" "$((size / 1024))K" 2M 1M 1G; do
    bytes=$(numfmt --from=iec "$limit")
    if ((bytes >= size)); then re=$read_re want_rc=1; else re=$large_re want_rc=2; fi
    for jobs in 1 4; do
      capture "$check" -j $jobs --max-game-size "$limit" "$tmp/last.pgn" "$fixtures/faults.pgn"
      expect "--max-game-size $limit, -j $jobs" $want_rc "$re" "$tmp/want"
    done
  done
  # An endless game, and one of 64 MB in a compressed file of a few KB,
  # stop at the limit.
  capture "$check" --max-game-size 8M /dev/zero
  expect "/dev/zero" 2 "^kavrin-check: /dev/zero: game 1 is too large for memory\n" /dev/null
  if command -v zstd > /dev/null; then
    head -c 64M /dev/zero | zstd -q -c > "$tmp/zeros.zst"
    capture "$check" --max-game-size 16M "$tmp/zeros.zst"
    expect "64 MB of zeros in zstd" 2 "^kavrin-check: $tmp/zeros.zst: game 1 is too large for memory\n" /dev/null
  fi
  ;;
descriptors)
  # A descriptor closed at start is not taken by the file read, so output
  # meant for it does not fail or land in the file.
  "$check" "$fixtures/faults.pgn" >&- 2> "$tmp/err"; rc=$?
  expect "standard output closed" 1 "^kavrin-check: 7 games, 5 faulty"
  "$check" "$fixtures/faults.pgn" >&- 2>&- <&-; rc=$?
  : > "$tmp/err"
  expect "all three closed" 1 ""
  capture "$check" - <&-
  expect "standard input closed" 1 "^kavrin-check: 1 game, 1 faulty"
  ;;
*)
  echo "unknown group $group"
  exit 2
  ;;
esac
exit $fail
