#!/usr/bin/env bash
# Speed of kavrin-check against pgn-extract on the real-games corpus: both
# parse every game and check every move, writing nothing. Runs alternate so
# that both see the same machine load; medians of wall time are compared.
# Environment: KAVRIN_CORPUS (corpus folder), KAVRIN_CHECK (the binary),
# RUNS (runs of each program, default 5).
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/bench/timing.bash"
checker_and_corpus check-speed

# The peer is only for comparison; nothing in the project needs it.
find_peer() { command -v pgn-extract || { [[ -x /usr/games/pgn-extract ]] && echo /usr/games/pgn-extract; } || true; }
peer=$(find_peer)
if [[ -z $peer ]]; then
  echo "check-speed: installing pgn-extract for comparison" >&2
  sudo_cmd=()
  [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends pgn-extract >/dev/null
  peer=$(find_peer)
  [[ -n $peer ]] || { echo "check-speed: pgn-extract not available" >&2; exit 1; }
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
file=$tmp/real-games.pgn
concat_real_games "$corpus" "$file"
bytes=$(stat -c %s "$file")

# Both run on one core (kavrin-check with -j 1); pinning keeps them on the same one.
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0)

# pgn-extract may write a log or games into its working folder; keep that in tmp.
mkdir "$tmp/peer"
summary=$("${pin[@]}" "$check" -j 1 "$file" 2>&1 >/dev/null | tail -n 1) || [[ $? -eq 1 ]]
games=$(sed -n 's/^kavrin-check: \([0-9]*\) games\{0,1\}, \([0-9]*\) faulty.*/\1/p' <<<"$summary")
faulty=$(sed -n 's/^kavrin-check: [0-9]* games\{0,1\}, \([0-9]*\) faulty.*/\1/p' <<<"$summary")

cat_t=() check_t=() pos_t=() peer_t=()
for ((i = 0; i < runs; i++)); do
  cat_t+=("$(timed "${pin[@]}" cat "$file")")
  check_t+=("$(timed "${pin[@]}" "$check" -j 1 "$file")")
  pos_t+=("$(timed "${pin[@]}" "$check" -j 1 --positions "$file")")
  peer_t+=("$(cd "$tmp/peer" && timed "${pin[@]}" "$peer" -r -s "$file")")
done

cat_m=$(median "${cat_t[@]}")
check_m=$(median "${check_t[@]}")
pos_m=$(median "${pos_t[@]}")
peer_m=$(median "${peer_t[@]}")
rate() { awk -v g="$games" -v t="$1" 'BEGIN { printf "%.0f", g / t }'; }

echo "check-speed: $games games ($faulty faulty), $bytes bytes, median of $runs runs each"
printf '  %-14s %8.3f s\n' "cat (floor)" "$cat_m"
printf '  %-14s %8.3f s  %8s games/s\n' "kavrin-check" "$check_m" "$(rate "$check_m")"
printf '  %-14s %8.3f s  %8s games/s\n' "--positions" "$pos_m" "$(rate "$pos_m")"
printf '  %-14s %8.3f s  %8s games/s\n' "pgn-extract" "$peer_m" "$(rate "$peer_m")"
awk -v a="$peer_m" -v b="$check_m" 'BEGIN { printf "  ratio          %.2fx pgn-extract\n", a / b }'
awk -v a="$pos_m" -v b="$check_m" 'BEGIN { printf "  --positions    %.2fx a plain check\n", a / b }'
