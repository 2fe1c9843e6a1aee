# Helpers the benchmark scripts source (not a benchmark itself, so not *.sh).

# checker_and_corpus NAME: sets check, corpus and runs from the
# environment (KAVRIN_CHECK, KAVRIN_CORPUS, RUNS) and stops, in NAME's
# words, when the binary is not built or the corpus has no real games.
checker_and_corpus() {
  corpus=${KAVRIN_CORPUS:-$repo/../shared/corpus}
  check=${KAVRIN_CHECK:-$repo/build/kavrin-check}
  runs=${RUNS:-5}
  if [[ ! -x $check ]]; then
    echo "$1: $check is not built (make build)" >&2
    exit 1
  fi
  if [[ ! -d $corpus/real-games ]]; then
    echo "$1: no real-games folder in $corpus (set KAVRIN_CORPUS)" >&2
    exit 1
  fi
}

# concat_real_games CORPUS OUT: the real-games corpus in a fixed order, a
# line feed after each file so that no file's last line runs into the next.
concat_real_games() {
  (cd "$1/real-games" && find . -type f | LC_ALL=C sort |
    while IFS= read -r f; do cat "$f"; echo; done) > "$2"
}

# Wall time of one run in seconds; the command's output goes nowhere, and
# exit status 1 (faulty games) counts as a run.
timed() {
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || [[ $? -eq 1 ]]
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
