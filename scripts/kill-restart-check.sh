#!/usr/bin/env bash
# Kills the headless update run of `make run` with SIGKILL at a random moment, restarts it, and checks that
# the databases end identical to those of an uninterrupted run. Not part of `make test`.
#   scripts/kill-restart-check.sh [--seed FILE] [N]      N rounds, 50 by default; needs a built tree (make build)
# --seed: each run starts from FILE as its database (e.g. a file an earlier release wrote, from
# tests/fixtures/releases), so the kills also fall in the first open that brings its stored forms up.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
seed=
if [[ ${1:-} == --seed ]]; then seed=$(realpath "$2"); shift 2; fi
rounds=${1:-50}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

. "$here/lib/program-runs.sh"
start() { (program "$1"); }
seeded() { mkdir -p "$1"; [[ -z $seed ]] || cp "$seed" "$1/DEMO.sqlite"; }

seeded "$work/ref"
t0=$(date +%s%N)
start "$work/ref"; status=$?
t1=$(date +%s%N)
finished_ok $status || { echo "the uninterrupted run ended with status $status" >&2; tail -5 "$work/ref/out.log" >&2; exit 1; }
contents "$work/ref" >"$work/ref.txt"
ms=$(( (t1 - t0) / 1000000 ))
echo "uninterrupted run: status $status, ${ms} ms"

failed=0; early=0
for ((i = 1; i <= rounds; i++)); do
  d="$work/r$i"; seeded "$d"
  delay=$(( RANDOM * 32768 + RANDOM ))
  delay=$(( delay % (ms > 0 ? ms : 1) ))
  program "$d" & pid=$!
  sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
  if kill -KILL "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null; else early=$((early + 1)); wait "$pid" 2>/dev/null; fi
  start "$d"; status=$?
  verdict=same
  if ! finished_ok $status; then
    verdict="restart ended with status $status"
  elif [[ -e "$d/DEMO.sqlite-wal" ]]; then
    verdict="DEMO.sqlite-wal left after the run"
  elif ! contents "$d" | cmp -s - "$work/ref.txt"; then
    verdict="differs"
    contents "$d" | diff "$work/ref.txt" - | head -20
  fi
  [[ $verdict == same ]] || failed=$((failed + 1))
  echo "round $i: killed after ${delay} ms: $verdict"
  rm -rf "$d"
done
echo "$rounds rounds, $((rounds - failed)) identical, $failed differed, $early ended before the kill"
[[ $failed -eq 0 ]]
