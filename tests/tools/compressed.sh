#!/usr/bin/env bash
# Compressed files, made here with Debian's tools: read as the text they
# hold, told by their bytes, not their names; a cut or damaged one is a
# read error after the lines of the games before the damage.
# usage: compressed.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Enough games that a cut falls after the first blocks of the stream.
for ((i = 0; i < 3000; ++i)); do sed "s/^\[Event \"/[Event \"$i $RANDOM /" "$fixtures/faults.pgn"; echo; done > "$tmp/many.pgn"
"$check" -j 1 "$tmp/many.pgn" > "$tmp/many.out" 2> /dev/null
# bzip2's smallest blocks, so that the cut falls after several.
declare -A tool=([gz]="gzip -c" [zst]="zstd -q -c" [bz2]="bzip2 -1 -c" [xz]="xz -c")
declare -A name=([gz]=gzip [zst]=zstd [bz2]=bzip2 [xz]=xz)
for ext in gz zst bz2 xz; do
  read -r -a cmd <<< "${tool[$ext]}"
  command -v "${cmd[0]}" > /dev/null || skip "${cmd[0]} is not installed"
  "${cmd[@]}" "$fixtures/faults.pgn" > "$tmp/faults.pgn.$ext"
  capture "$check" "$tmp/faults.pgn.$ext"
  expect "$ext" 1 "^kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
  # The bytes decide: under another name, and through standard input.
  cp "$tmp/faults.pgn.$ext" "$tmp/faults.txt"
  capture "$check" - < "$tmp/faults.txt"
  expect "$ext through standard input" 1 "^kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
  # Two streams joined read as one text.
  cat "$tmp/faults.pgn.$ext" "$tmp/faults.pgn.$ext" > "$tmp/twice.$ext"
  cat "$fixtures/faults.pgn" "$fixtures/faults.pgn" > "$tmp/twice.pgn"
  "$check" "$tmp/twice.pgn" > "$tmp/twice.out" 2> /dev/null
  capture "$check" "$tmp/twice.$ext"
  expect "$ext joined twice" 1 "^kavrin-check: 14 games, 10 faulty" "$tmp/twice.out"
  # Cut short: the lines before the cut, then the read error.
  "${cmd[@]}" "$tmp/many.pgn" > "$tmp/many.$ext"
  size=$(stat -c %s "$tmp/many.$ext")
  head -c $((size * 2 / 3)) "$tmp/many.$ext" > "$tmp/cut.$ext"
  for jobs in 1 3; do
    capture "$check" -j $jobs --batch-bytes 200 "$tmp/cut.$ext"
    expect "$ext cut short, -j $jobs" 2 "^kavrin-check: .*cut[.]$ext: truncated ${name[$ext]} data"
    if [[ ! -s $tmp/out ]] || ! cmp -s "$tmp/out" <(head -n "$(wc -l < "$tmp/out")" "$tmp/many.out"); then
      flunk "$ext cut short, -j $jobs: the lines before the cut are not those of the whole file"
    fi
  done
done
# Damaged inside: zstd and xz check every block, so the error comes out
# in their words.
for ext in zst xz; do
  cp "$tmp/many.$ext" "$tmp/bad.$ext"
  printf 'XXXXXXXXXXXXXXXX' | dd of="$tmp/bad.$ext" bs=1 seek=40 conv=notrunc 2> /dev/null
  capture "$check" "$tmp/bad.$ext"
  expect "$ext damaged" 2 "bad[.]$ext: corrupt ${name[$ext]} data"
done
# Plain text that merely starts like bzip2's magic is read as text.
printf 'BZh9 is no move\n' > "$tmp/bzh.pgn"
capture "$check" "$tmp/bzh.pgn"
printf 'Game 1 Bad move number at move 0\n' > "$tmp/want"
expect "text starting BZh" 1 "^kavrin-check: 1 game, 1 faulty" "$tmp/want"
exit $fail
