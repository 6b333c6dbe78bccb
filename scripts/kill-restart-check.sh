#!/usr/bin/env bash
# Kills the headless update run of `make run` with SIGKILL at a random moment, restarts it, and checks that
# the databases end identical to those of an uninterrupted run. Not part of `make test`.
#   scripts/kill-restart-check.sh [N]      N rounds, 50 by default; needs a built tree (make build)
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-50}
bin=${ACTUALIZADOR_BIN:-build/src/app/actualizador}
params='@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;'
[[ -x "$bin" ]] || { echo "no program at $bin: run make build first" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The program replaces the (sub)shell that calls this, so a background job's $! is the program itself.
# Its error log and script error files go to the round's own temporary folder.
program() {
  mkdir -p "$1/temp"
  TEMP="$1/temp" TMP="$1/temp" TMPDIR="$1/temp" QT_QPA_PLATFORM=offscreen ACTUALIZADOR_DATA_DIR="$1" \
    exec "$bin" "$params" >>"$1/out.log" 2>&1
}
start() { (program "$1"); }

# What the run leaves in every database of the folder (scripts/dump-db.sh), without what differs between any two
# runs: the server catalogue's salted password hashes and the creation times of logins, databases and recorded
# modules; and the day a run stamps on some rows, for rounds that go on past midnight.
started=$(date +%F)
contents() {
  local day=$started masks=()
  while [[ ! $day > $(date +%F) ]]; do
    masks+=(-e "s#$day#<run day>#g" -e "s#$(date -d "$day" +%d/%m/%Y)#<run day>#g")
    day=$(date -d "$day + 1 day" +%F)
  done
  "$here/dump-db.sh" --ignore master.sqlite:logins.password_hash --ignore master.sqlite:logins.created \
    --ignore master.sqlite:databases.created --ignore '*:_tsql_modules.created' "$1" | sed "${masks[@]}"
}

finished_ok() { # the status of a finished run: 0, or 7 (end key reached with failures)
  [[ $1 -eq 0 || $1 -eq 7 ]]
}

mkdir -p "$work/ref"
t0=$(date +%s%N)
start "$work/ref"; status=$?
t1=$(date +%s%N)
finished_ok $status || { echo "the uninterrupted run ended with status $status" >&2; tail -5 "$work/ref/out.log" >&2; exit 1; }
contents "$work/ref" >"$work/ref.txt"
ms=$(( (t1 - t0) / 1000000 ))
echo "uninterrupted run: status $status, ${ms} ms"

failed=0; early=0
for ((i = 1; i <= rounds; i++)); do
  d="$work/r$i"; mkdir -p "$d"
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
