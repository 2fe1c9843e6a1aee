#!/usr/bin/env bash
# kavrin-check on N workers against -j 1, in the same run: the real-games
# corpus concatenated, and a bigger file of COPIES copies of it; then the
# same file compressed with each of gzip, zstd, bzip2 and xz against the
# plain file and against its decompressor alone, and the plain file
# through a pipe. Runs alternate so that every command sees the same
# machine load; medians of wall time are compared.
# Environment: KAVRIN_CORPUS (corpus folder), KAVRIN_CHECK (the binary),
# RUNS (runs of each command, default 5), COPIES (default 4), JOBS (the
# worker counts, default "1 2 4 8" and the online cores).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/timing.bash"
checker_and_corpus check-jobs
copies=${COPIES:-4}
cores=$(nproc)
jobs=${JOBS:-$(printf '%s\n' 1 2 4 8 "$cores" | sort -nu | tr '\n' ' ')}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
one=$tmp/real-games.pgn
concat_real_games "$corpus" "$one"
big=$tmp/real-games-x$copies.pgn
for ((i = 0; i < copies; i++)); do cat "$one"; done > "$big"


# together N FILE: wall time of N runs of -j 1 on FILE at once, each on
# its own process: what the machine gives N independent checks.
together() {
  local n=$1 file=$2 t0 t1 i
  t0=$(date +%s.%N)
  for ((i = 0; i < n; i++)); do "$check" -j 1 "$file" > /dev/null 2>&1 & done
  wait
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# curve FILE: one row per worker count, with the speed-up over -j 1, and
# beside it the machine's own ceiling: N independent -j 1 runs at once do
# N times the work, so N times -j 1's time over theirs is the most N
# workers can reach here (cores that share caches and a clock slow down
# together).
curve() {
  local file=$1 n r
  declare -A t=() c=()
  for ((r = 0; r < runs; r++)); do
    for n in $jobs; do
      t[$n]+="$(timed "$check" -j "$n" "$file") "
      c[$n]+="$(together "$n" "$file") "
    done
  done
  local base
  base=$(median ${t[1]})
  echo "check-jobs: $(basename "$file"), $(stat -c %s "$file") bytes, median of $runs runs, $cores online cores"
  printf '  %-6s %9s %9s %11s %9s %12s\n' jobs seconds speed-up "per worker" ceiling "of ceiling"
  for n in $jobs; do
    local m k
    m=$(median ${t[$n]})
    k=$(median ${c[$n]})
    awk -v n="$n" -v m="$m" -v b="$base" -v k="$k" \
      'BEGIN { printf "  %-6s %9.3f %8.2fx %10.2f %8.2fx %11.2f\n", n, m, b / m, b / m / n, n * b / k, (b / m) / (n * b / k) }'
  done
}

curve "$one"
curve "$big"

# Compressed input: decompression runs beside the checking.
made=()
declare -A tool=([gz]=gzip [zst]=zstd [bz2]=bzip2 [xz]=xz)
command -v gzip > /dev/null && gzip -c "$one" > "$one.gz" && made+=(gz)
command -v zstd > /dev/null && zstd -q -T0 -c "$one" > "$one.zst" && made+=(zst)
command -v bzip2 > /dev/null && bzip2 -c "$one" > "$one.bz2" && made+=(bz2)
command -v xz > /dev/null && xz -T0 -c "$one" > "$one.xz" && made+=(xz)
# The floor: each decompressor alone, writing nowhere.
declare -A alone=()
for ((r = 0; r < runs; r++)); do
  for e in "${made[@]}"; do alone[$e]+="$(timed "${tool[$e]}" -d -c "$one.$e") "; done
done
for n in 1 "$cores"; do
  declare -A c=()
  for ((r = 0; r < runs; r++)); do
    c[plain]+="$(timed "$check" -j "$n" "$one") "
    c[pipe]+="$(timed sh -c 'cat "$1" | "$2" -j "$3" -' sh "$one" "$check" "$n") "
    for e in "${made[@]}"; do c[$e]+="$(timed "$check" -j "$n" "$one.$e") "; done
  done
  plain=$(median ${c[plain]})
  echo "check-jobs: compressed input at -j $n, median of $runs runs"
  printf '  %-6s %9.3f s\n' plain "$plain"
  awk -v m="$(median ${c[pipe]})" -v p="$plain" 'BEGIN { printf "  %-6s %9.3f s  %.2f of the plain time (cat into standard input)\n", "pipe", m, m / p }'
  for e in "${made[@]}"; do
    m=$(median ${c[$e]})
    awk -v e="$e" -v m="$m" -v p="$plain" -v s="$(stat -c %s "$one.$e")" -v d="$(median ${alone[$e]})" \
      'BEGIN { printf "  %-6s %9.3f s  %.2f of the plain time (%d bytes; decompressing alone %.3f s)\n", e, m, m / p, s, d }'
  done
  unset c
done
