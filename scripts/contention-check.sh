#!/usr/bin/env bash
# Runs the headless update of `make run` under contention and checks that every database ends identical to
# that of one uninterrupted run, with exactly one run doing the work. Not part of `make test`.
#   scripts/contention-check.sh [N]      N rounds, 50 by default; needs a built tree (make build)
# Each round:
#   - two, then four automatic runs started together, on a new database and on an existing one (left by a run
#     killed at a random moment): one of them runs steps (none, on an existing database already at its end),
#     the others end with status 6 or find nothing left to do;
#   - a run stopped (SIGSTOP) at a random moment inside its run while a second automatic run starts (it must end
#     with status 6 while the first is still stopped, having written nothing) and a plain writer holds the write
#     lock for a second and then updates a configuration row to the value it has; then the first goes on.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-50}
command -v sqlite3 >/dev/null || { echo "sqlite3 is needed for the plain writer" >&2; exit 2; }
work=$(mktemp -d)
trap 'kill -CONT $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT

. "$here/lib/program-runs.sh"

mkdir -p "$work/ref"
t0=$(date +%s%N)
(program "$work/ref" "$work/ref/out.log"); status=$?
t1=$(date +%s%N)
finished_ok $status || { echo "the uninterrupted run ended with status $status" >&2; tail -5 "$work/ref/out.log" >&2; exit 1; }
contents "$work/ref" >"$work/ref.txt"
ms=$(( (t1 - t0) / 1000000 ))
echo "uninterrupted run: status $status, ${ms} ms"

random_ms() { local r=$(( RANDOM * 32768 + RANDOM )); echo $(( r % (ms > 0 ? ms : 1) )); }
seconds() { printf '%d.%03d' $(( $1 / 1000 )) $(( $1 % 1000 )); }

# A database left by a run killed at a random moment (before its end).
existing() {
  mkdir -p "$1"
  program "$1" "$1/killed.log" & local pid=$!
  sleep "$(seconds "$(random_ms)")"
  if ! kill -KILL "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null; rm -rf "$1"; existing "$1"; return
  fi
  wait "$pid" 2>/dev/null
}

problems=0; identical=0; worker_counts=()
# Checks a scenario's folder against the reference; $4.. are the statuses of its runs and $3 how many of them
# ran steps. On an existing database left near its end a run may find no step to run, and a second one
# started with it may then take the lock after it: only runs that ran steps count.
verdict() {
  local d=$1 name=$2 workers=$3 bad=""
  shift 3
  for s in "$@"; do [[ $s -eq 0 || $s -eq 6 || $s -eq 7 ]] || bad+=" status $s"; done
  [[ $workers -le 1 ]] || bad+=" $workers runs did work"
  [[ $name == *existing* || $workers -eq 1 ]] || bad+=" no run did work"
  if ! contents "$d" | cmp -s - "$work/ref.txt"; then
    bad+=" database differs"
    contents "$d" | diff "$work/ref.txt" - | head -10
  fi
  worker_counts+=("$workers")
  if [[ -z $bad ]]; then identical=$((identical + 1)); echo "  $name: identical (statuses $*)"
  else problems=$((problems + 1)); echo "  $name:$bad (statuses $*)"; fi
}

together() { # folder, name, number of runs
  local d=$1 name=$2 n=$3 pids=() statuses=() workers=0
  for ((k = 1; k <= n; k++)); do program "$d" "$d/run$k.log" & pids+=($!); done
  for ((k = 1; k <= n; k++)); do
    wait "${pids[k - 1]}"; statuses+=($?)
    grep -q "Actualizando" "$d/run$k.log" && workers=$((workers + 1))
  done
  verdict "$d" "$name" "$workers" "${statuses[@]}"
}

# The state letter of a process (T stopped, Z or X ended), empty when it is gone; the name in parentheses
# may hold blanks, so the state is read after its closing parenthesis.
process_state() { # pid
  local line
  line=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  line=${line##*) }
  echo "${line%% *}"
}

paused() { # folder
  local d=$1 bad="" workers=0
  mkdir -p "$d"
  program "$d" "$d/first.log" & local first=$!
  sleep "$(seconds "$(random_ms)")"
  if ! kill -STOP "$first" 2>/dev/null || ! grep -q "Actualizando" "$d/first.log"; then
    # Ended already, or stopped before its run began: not the case this scenario is about; start again.
    kill -CONT "$first" 2>/dev/null; wait "$first" 2>/dev/null
    rm -rf "$d"; paused "$d"; return
  fi
  # The signal takes effect a moment after kill returns; a run that ended first never stops (it stays a
  # zombie until waited for): not this scenario either.
  local state
  until state=$(process_state "$first"); [[ $state == T ]]; do
    if [[ $state == [ZX] || -z $state ]]; then
      wait "$first" 2>/dev/null; rm -rf "$d"; paused "$d"; return
    fi
    sleep 0.01
  done
  # Bytes, not a dump: the first may be stopped inside a commit of a file readers then cannot open. The -shm
  # files are left out: readers write there.
  files() { (cd "$d" && shopt -s nullglob && sha1sum -- *.sqlite *.sqlite-wal *.sqlite-journal); }
  files >"$d.before"
  program "$d" "$d/second.log" & local second=$!
  # The second must end while the first is stopped. The outcome is its end: the bound only fails a second
  # run that never ends (one waiting for the first's lock waits as long as the first stays stopped), and lies
  # far past any run's time on a busy machine.
  local waited=0
  while kill -0 "$second" 2>/dev/null && [[ $waited -lt 6000 ]]; do sleep 0.1; waited=$((waited + 1)); done
  if kill -0 "$second" 2>/dev/null; then
    bad+=" the second run did not end while the first was stopped"
  elif ! files | cmp -s - "$d.before"; then
    bad+=" the second run wrote"
    files | diff "$d.before" - | head -10
  fi
  kill -CONT "$first"
  wait "$second"; local s2=$?
  [[ $s2 -eq 6 ]] || bad+=" second ended with status $s2"
  # The plain writer: the write lock for a second, then a configuration row given the value it has (by rowid:
  # the program's text comparison is not registered in sqlite3).
  sqlite3 -cmd ".timeout 600000" "$d/DEMO.sqlite" \
    "BEGIN IMMEDIATE;" ".shell sleep 1" \
    "UPDATE TA_CONFIGURACION SET VALOR = VALOR WHERE rowid IN (SELECT rowid FROM TA_CONFIGURACION LIMIT 1);" \
    "COMMIT;" >/dev/null 2>"$d/writer.err" &
  local writer=$!
  wait "$first"; local s1=$?
  wait "$writer" || bad+=" the writer failed: $(head -1 "$d/writer.err")"
  grep -q "Actualizando" "$d/first.log" && workers=$((workers + 1))
  grep -q "Actualizando" "$d/second.log" && workers=$((workers + 1))
  if [[ -n $bad ]]; then
    problems=$((problems + 1)); worker_counts+=("$workers"); echo "  paused run:$bad (statuses $s1 $s2)"
  else
    verdict "$d" "paused run, second run and plain writer" "$workers" "$s1" "$s2"
  fi
}

scenarios=0; same_rounds=0
for ((i = 1; i <= rounds; i++)); do
  echo "round $i"
  r="$work/r$i"
  problems_before=$problems
  for n in 2 4; do
    mkdir -p "$r/new$n"; together "$r/new$n" "$n runs on a new database" "$n"
    existing "$r/old$n"; together "$r/old$n" "$n runs on an existing database" "$n"
    scenarios=$((scenarios + 2))
  done
  paused "$r/paused"; scenarios=$((scenarios + 1))
  [[ $problems -eq $problems_before ]] && same_rounds=$((same_rounds + 1))
  rm -rf "$r"
done
min=${worker_counts[0]:-0}; max=$min
for w in "${worker_counts[@]}"; do ((w < min)) && min=$w; ((w > max)) && max=$w; done
workers=$min; [[ $min -eq $max ]] || workers="$min to $max"
echo "$rounds rounds, $same_rounds identical, $workers runs that did work per scenario" \
  "($identical of $scenarios scenarios identical, 5 scenarios a round)"
[[ $problems -eq 0 ]]
