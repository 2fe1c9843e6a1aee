#!/usr/bin/env bash
# The checker on several threads beside -j 1 where the input or the
# machine is unusual: standard input named twice, a file cut short while
# it is read, few descriptors, few threads.
# usage: jobs-edges.sh KAVRIN-CHECK FIXTURES
set -u
check=${1:?kavrin-check} fixtures=${2:?fixtures}
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# beside NAME COMMAND...: the command, in which @J@ stands for the job
# count, at -j $jobs (4 unless set; with pieces small enough to be many)
# gives what it gives at -j 1.
beside() {
  local name=$1 n=${jobs:-4}
  shift
  result "$tmp/one" "${@//@J@/1}"
  result "$tmp/many" "${@//@J@/$n --batch-bytes 200}"
  if ! cmp -s "$tmp/one" "$tmp/many"; then
    flunk "$name: -j $n differs from -j 1:"
    diff "$tmp/one" "$tmp/many" | head -5
  fi
}

for ((i = 0; i < 300; ++i)); do
  printf '[Event "%d"]\n\n1. e4 e5 2. Nf3 Nc6 1-0\n\n[Event "%d"]\n\n1. e4 Ke7 2. d4 1-0\n\n' "$i" "$i"
done > "$tmp/games.pgn"
cat "$tmp/games.pgn" "$fixtures/faults.pgn" > "$tmp/more.pgn"

# Standard input named twice is read to its end once; the second time
# there is nothing left. And it is left where -j 1 leaves it: at its end,
# for whatever reads it next.
beside "standard input twice" sh -c '"$0" -j @J@ - - < "$1"' "$check" "$tmp/games.pgn"
beside "standard input, then a file, then it again" \
  sh -c '"$0" -j @J@ - "$2" - < "$1"' "$check" "$tmp/games.pgn" "$fixtures/faults.pgn"
beside "standard input's offset after" sh -c '{ "$0" -j @J@ - > /dev/null; cat; } < "$1"' "$check" "$tmp/more.pgn"
beside "standard input's offset after its first line" \
  sh -c '{ read -r _; "$0" -j @J@ --lines -; wc -c; } < "$1"' "$check" "$tmp/more.pgn"

# A file cut short while it is read, at a game start: the games read
# before the cut, and none past it. When the cut comes depends on the
# machine, so each run is held to what any cut allows: its lines are the
# first lines of the whole file's, but for the last, which may be of the
# game the cut went through, the last one counted; and no game is counted
# past the file's games. (The GameScan test of a file that changes size
# cuts at a known point, exactly.)
for ((i = 0; i < 400; ++i)); do cat "$tmp/more.pgn"; done > "$tmp/whole.pgn"
"$check" -j 1 "$tmp/whole.pgn" > "$tmp/whole.out" 2> "$tmp/whole.err"
total=$(sed -n 's/^kavrin-check: \([0-9]*\) games,.*/\1/p' "$tmp/whole.err")
cut=$(grep -b '^\[Event' "$tmp/whole.pgn" | sed -n "$((total / 2))s/:.*//p")
for jobs in 1 15; do
  for ((run = 0; run < 6; ++run)); do
    cp "$tmp/whole.pgn" "$tmp/shrinks.pgn"
    "$check" -j "$jobs" --batch-bytes 2000 "$tmp/shrinks.pgn" > "$tmp/cut.out" 2> "$tmp/cut.err" &
    sleep "0.0$run"
    truncate -s "$cut" "$tmp/shrinks.pgn"
    wait $!
    rc=$?
    games=$(sed -n 's/^kavrin-check: \([0-9]*\) games\{0,1\},.*/\1/p' "$tmp/cut.err")
    lines=$(wc -l < "$tmp/cut.out")
    if [[ $rc -gt 1 || -z $games || $games -gt $total ]]; then
      flunk "cut short at -j $jobs: exit $rc, $(tr '\n' ' ' < "$tmp/cut.err")"
    elif ((lines > 1)) && ! head -n $((lines - 1)) "$tmp/cut.out" | cmp -s - <(head -n $((lines - 1)) "$tmp/whole.out"); then
      flunk "cut short at -j $jobs: the lines before the last are not the whole file's"
    elif ((lines > 0)) && ! tail -n 1 "$tmp/cut.out" | grep -q "^Game $games " &&
      ! tail -n 1 "$tmp/cut.out" | cmp -s - <(sed -n "${lines}p" "$tmp/whole.out"); then
      flunk "cut short at -j $jobs: the last line is neither the whole file's nor of the last game counted ($games)"
    fi
  done
done

# Few descriptors: the workers need none of their own, so -j gives what
# -j 1 gives at every limit, down to one too low for the file itself or
# for the pipe that wakes the decompressor.
inputs=("$tmp/more.pgn")
if command -v zstd > /dev/null; then
  zstd -q -c "$tmp/more.pgn" > "$tmp/more.pgn.zst"
  inputs+=("$tmp/more.pgn.zst")
fi
limits=(20 6 5 4)
# The undefined-behaviour sanitizer tests memory through a pipe of its own
# and reports false faults when it can make none.
if ldd "$check" 2> /dev/null | grep -q libubsan; then
  echo "skipped ulimit -n 6, 5 and 4: the sanitizer needs descriptors of its own"
  limits=(20)
fi
for file in "${inputs[@]}"; do
  for limit in "${limits[@]}"; do
    jobs=7 beside "ulimit -n $limit on $(basename "$file")" bash -c 'ulimit -n "$1" && exec "$0" -j @J@ "$2"' \
      "$check" "$limit" "$file"
  done
done

# Few threads: the check goes on with the workers the system gives, down
# to none, and says so once. Only a user other than root feels the limit
# on processes, so root runs it as nobody, on copies nobody can read.
if [[ $(id -u) -ne 0 ]] || ! command -v setpriv > /dev/null; then
  echo "skipped the thread limit: it needs root, to run the check as nobody"
elif ldd "$check" 2> /dev/null | grep -q 'libasan\|libtsan'; then
  echo "skipped the thread limit: the sanitizer runs threads of its own"
else
  chmod 755 "$tmp"
  cp "$check" "$tmp/kavrin-check"
  chmod 755 "$tmp/kavrin-check"
  chmod 644 "$tmp/more.pgn"
  # as_nobody WORKERS ARG...: the check as nobody, with room for WORKERS
  # threads beside the process itself and whatever nobody already runs.
  as_nobody() {
    local limit=$(($(ps -L -u 65534 --no-headers | wc -l) + 1 + $1))
    shift
    setpriv --reuid=65534 --regid=65534 --clear-groups bash -c 'ulimit -u "$0" && exec "$@"' \
      "$limit" "$tmp/kavrin-check" "$@"
  }
  result "$tmp/one" as_nobody 0 -j 1 "$tmp/more.pgn" "$tmp/more.pgn"
  for workers in 0 2; do
    result "$tmp/few" as_nobody "$workers" -j 7 --batch-bytes 200 "$tmp/more.pgn" "$tmp/more.pgn"
    said="kavrin-check: $workers of 7 workers could start: Resource temporarily unavailable"
    # The line is said once, before the summary; all else is -j 1's.
    if ! grep -qxF "$said" "$tmp/few" || [[ $(grep -c 'workers could start' "$tmp/few") -ne 1 ]]; then
      flunk "room for $workers workers: not said once that $workers of 7 could start:"
      cat "$tmp/few.err"
    elif ! grep -vxF "$said" "$tmp/few" | cmp -s "$tmp/one" -; then
      flunk "room for $workers workers: the output differs from -j 1's:"
      grep -vxF "$said" "$tmp/few" | diff "$tmp/one" - | head -5
    fi
  done
fi
exit $fail
