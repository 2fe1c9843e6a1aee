#!/usr/bin/env bash
# The window on a file of the real-games corpus concatenated to SIZE_GB
# (default 4) gigabytes, plain, zstd in one frame (zstd -T0), in frames of
# 16 MB of text each and as pzstd writes it, against
# samples/classics.pgn: time to the first game, to read
# the whole file, resident memory, and the time to show game 1, the middle
# and the last game, the middle and the first again, and game 6,000,000.
# Then restart-point jumps in gzip and bzip2 on a smaller file of
# SMALL_COPIES (default 4) copies of the corpus, beside decompressing it
# whole with gzip and bzip2. Save As copies the plain and the pzstd file
# on its own, with its time and peak memory. The files are made in a
# temporary folder under TMPDIR and removed at the end.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/timing.bash"
corpus=${KAVRIN_CORPUS:-$repo/../shared/corpus}
driver=${KAVRIN_BIGFILE:-$repo/build/bench/viewer/bench_bigfile}
size_gb=${SIZE_GB:-4}
small_copies=${SMALL_COPIES:-4}
[[ -x $driver ]] || { echo "big-file: $driver is not built (make build)" >&2; exit 1; }
[[ -d $corpus/real-games ]] || { echo "big-file: no real-games folder in $corpus (set KAVRIN_CORPUS)" >&2; exit 1; }
[[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]] || export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/kavrin-big-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
one=$tmp/real-games.pgn
concat_real_games "$corpus" "$one"
target=$((size_gb * 1000 * 1000 * 1000))
bytes=$(stat -c %s "$one")
# One copy more than the size needs, so that game 6,000,000 is in it.
copies=$(((target + bytes - 1) / bytes + 1))
big=$tmp/big.pgn
for ((i = 0; i < copies; i++)); do cat "$one"; done > "$big"
echo "big-file: $copies copies of the corpus, $(stat -c %s "$big") bytes; made with zstd $(zstd -V | grep -o 'v[0-9.]*')"
zstd -q -T0 -3 -c "$big" > "$big.zst"
mkdir "$tmp/parts"
split -b 16M -a 5 -d "$big" "$tmp/parts/p"
find "$tmp/parts" -type f -name 'p*' -print0 | xargs -0 -P "$(nproc)" -n 8 zstd -q -3 --rm
find "$tmp/parts" -type f -name 'p*.zst' | LC_ALL=C sort | xargs cat > "$big.frames.zst"
rm -rf "$tmp/parts"
pzstd -q -p "$(nproc)" -3 -c "$big" > "$big.pzstd.zst"
ls -l "$big" "$big".zst "$big".frames.zst "$big".pzstd.zst | awk '{ print "big-file: " $5 " " $9 }'

# Each file in a process of its own, after the peer, so that resident
# memory is that file's alone.
for f in "$big" "$big.zst" "$big.frames.zst" "$big.pzstd.zst"; do
  "$driver" "$repo/samples/classics.pgn" "$f"
done
"$driver" --save "$big" "$tmp/copy.pgn"
rm -f "$tmp/copy.pgn"
"$driver" --save "$big.pzstd.zst" "$tmp/copy.pgn"
rm -f "$tmp/copy.pgn" "$big" "$big".zst "$big".frames.zst "$big".pzstd.zst

small=$tmp/small.pgn
for ((i = 0; i < small_copies; i++)); do cat "$one"; done > "$small"
gzip -6 -c "$small" > "$small.gz"
bzip2 -9 -c "$small" > "$small.bz2"
echo "big-file: $small_copies copies, $(stat -c %s "$small") bytes, for gzip and bzip2"
echo "big-file: gunzip -c alone $(timed gzip -dc "$small.gz") s, bunzip2 -c alone $(timed bzip2 -dc "$small.bz2") s"
for f in "$small.gz" "$small.bz2"; do
  "$driver" "$repo/samples/classics.pgn" "$f"
done
