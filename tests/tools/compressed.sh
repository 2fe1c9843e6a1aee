#!/usr/bin/env bash
# Compressed files, made here with Debian's tools: read as the text they
# hold, told by their bytes, not their names; a cut or damaged one is a
# read error after the lines of the games before the damage.
# usage: compressed.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Debian's zstd package brings pzstd.
if ! command -v pzstd > /dev/null; then
  echo "skipped: pzstd is not installed"
  exit 77
fi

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
# Behind a complete stream: zero padding is no data; a stream of the same
# format goes on with the text; anything else is a read error once every
# game before it, the last one whole, is out. Workers or none.
declare -A next=([gz]=zst [zst]=gz [bz2]=xz [xz]=bz2)
nl=$'\n'
for ext in gz zst bz2 xz; do
  size=$(stat -c %s "$tmp/faults.pgn.$ext")
  head -c 512 /dev/zero | cat "$tmp/faults.pgn.$ext" - > "$tmp/zeros.$ext"
  head -c 3 /dev/zero | cat "$tmp/zeros.$ext" - "$tmp/faults.pgn.$ext" > "$tmp/zeros-twice.$ext"
  cat "$tmp/faults.pgn.$ext" "$tmp/faults.pgn.${next[$ext]}" > "$tmp/joined.$ext"
  { cat "$tmp/faults.pgn.$ext"; printf 'garbage\n'; } > "$tmp/garbage.$ext"
  behind="not ${name[$ext]} data at offset $size, after a complete ${name[$ext]} stream$nl"
  for jobs in "-j 1" "-j 3 --batch-bytes 50"; do
    "$check" $jobs "$tmp/zeros.$ext" > "$tmp/out" 2> "$tmp/err"; rc=$?
    expect "$ext, zeros behind, $jobs" 1 "^kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
    "$check" $jobs "$tmp/zeros-twice.$ext" > "$tmp/out" 2> "$tmp/err"; rc=$?
    expect "$ext, zeros between two, $jobs" 1 "^kavrin-check: 14 games, 10 faulty" "$tmp/twice.out"
    for what in joined garbage; do
      "$check" $jobs "$tmp/$what.$ext" > "$tmp/out" 2> "$tmp/err"; rc=$?
      expect "$ext, $what, $jobs" 2 "^kavrin-check: $tmp/$what[.]$ext: ${behind}kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
    done
  done
  # Many games, so the workers take the text in several pieces.
  { cat "$tmp/many.$ext"; printf 'garbage\n'; } > "$tmp/many-garbage.$ext"
  "$check" -j 3 --batch-bytes 200 "$tmp/many-garbage.$ext" > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "$ext, many games, garbage behind" 2 "after a complete ${name[$ext]} stream${nl}kavrin-check: 21000 games, 15000 faulty" "$tmp/many.out"
done

# pzstd opens its files with a skippable frame and puts one before each
# frame; skippable frames, empty or not, may stand between any two frames.
skip='\x5f\x2a\x4d\x18\x04\x00\x00\x00junk'
empty='\x50\x2a\x4d\x18\x00\x00\x00\x00'
pzstd -q -c "$fixtures/faults.pgn" > "$tmp/faults.pzstd"
{ printf "$skip"; cat "$tmp/faults.pgn.zst"; printf "$empty"; cat "$tmp/faults.pzstd"; printf "$skip"; } > "$tmp/skips.zst"
pzstd -q -1 -c "$tmp/many.pgn" > "$tmp/many.pzstd"
cat "$tmp/many.pzstd" "$tmp/many.pzstd" > "$tmp/many-twice.pzstd"
cat "$tmp/many.pgn" "$tmp/many.pgn" | "$check" -j 1 - > "$tmp/many-twice.out" 2> /dev/null
for jobs in "-j 1" "-j 3 --batch-bytes 200"; do
  "$check" $jobs "$tmp/faults.pzstd" > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "pzstd, $jobs" 1 "^kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
  "$check" $jobs "$tmp/skips.zst" > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "skippable frames between frames, $jobs" 1 "^kavrin-check: 14 games, 10 faulty" "$tmp/twice.out"
  "$check" $jobs - < "$tmp/many-twice.pzstd" > "$tmp/out" 2> "$tmp/err"; rc=$?
  expect "two pzstd files joined, $jobs" 1 "^kavrin-check: 42000 games, 30000 faulty" "$tmp/many-twice.out"
done

# Long-distance windows: allowed up to 2 GB, or a quarter of the memory if
# that is less. From a pipe, zstd does not shrink the window to the text.
limit=$(($(getconf _PHYS_PAGES) * $(getconf PAGESIZE) / 4 / 1048576))
((limit > 2048)) && limit=2048
zstd -q --long=30 -c < "$fixtures/faults.pgn" > "$tmp/long.zst"
if ! zstd -lv "$tmp/long.zst" 2>&1 | grep -q "Window Size: .*(1073741824 B)"; then
  echo "zstd --long=30 does not declare a window of 1 GB: $(zstd -lv "$tmp/long.zst" 2>&1 | grep Window)"
  fail=1
fi
"$check" "$tmp/long.zst" > "$tmp/out" 2> "$tmp/err"; rc=$?
if ((limit >= 1024)); then
  expect "zstd --long=30" 1 "^kavrin-check: 7 games, 5 faulty" "$fixtures/faults.out"
else
  expect "zstd --long=30" 2 "zstd window of 1024 MB is over the limit of $limit MB$nl" "$fixtures/empty.out"
fi
# The frame header's window descriptor (byte 5, behind a descriptor byte
# without a single segment) set to exponent 21, mantissa 1: 2.25 GB.
if [[ $(od -An -tx1 -j4 -N2 "$tmp/long.zst" | tr -d ' ') != 04a0 ]]; then
  echo "zstd --long=30 wrote an unexpected frame header: $(od -An -tx1 -N6 "$tmp/long.zst")"
  fail=1
fi
cp "$tmp/long.zst" "$tmp/wide.zst"
printf '\xa9' | dd of="$tmp/wide.zst" bs=1 seek=5 conv=notrunc 2> /dev/null
"$check" "$tmp/wide.zst" > "$tmp/out" 2> "$tmp/err"; rc=$?
expect "zstd window of 2.25 GB" 2 \
  "^kavrin-check: $tmp/wide[.]zst: zstd window of 2304 MB is over the limit of $limit MB${nl}kavrin-check: 0 games, 0 faulty" "$fixtures/empty.out"

# Plain text that merely starts like bzip2's magic is read as text.
printf 'BZh9 is no move\n' > "$tmp/bzh.pgn"
capture "$check" "$tmp/bzh.pgn"
printf 'Game 1 Bad move number at move 0\n' > "$tmp/want"
expect "text starting BZh" 1 "^kavrin-check: 1 game, 1 faulty" "$tmp/want"
exit $fail
