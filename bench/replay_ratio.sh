#!/bin/bash
# The program's automatic run set beside SQLite alone running the same statements, in instructions
# (callgrind, QT_HASH_SEED=0): the run is recorded once (ACTUALIZADOR_SQL_TRACE), run again under callgrind on
# a fresh data folder, and the record replayed by sql_replay on a fresh copy of the same folder.
#   bench/replay_ratio.sh BUILD_DIR [DATABASE] [--reuse]
# BUILD_DIR is a build with -DACT_BUILD_BENCH=ON; DATABASE, when given, is copied in as DEMO.sqlite before each
# run (the run then starts from it instead of from an empty folder).
set -u
build=$(realpath "$1")
source_db=${2:-}
[ "$source_db" = "--reuse" ] && source_db=""
reuse=""
for a in "$@"; do [ "$a" = "--reuse" ] && reuse="--reuse"; done
work=$(mktemp -d /tmp/replay.XXXXXX)
data=$work/data
fresh() {
    rm -rf "$data" "$work/temp"
    mkdir -p "$data" "$work/temp"
    if [ -n "$source_db" ]; then cp "$source_db" "$data/DEMO.sqlite"; fi
}
program() {
    (cd "$data" && TEMP=$work/temp TMP=$work/temp QT_QPA_PLATFORM=offscreen QT_HASH_SEED=0 \
        ACTUALIZADOR_DATA_DIR=$data "$@" "$build/src/app/actualizador" \
        '@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;' >"$work/out.txt" 2>&1)
}
collected() { grep -o "Collected : [0-9]*" "$1" | grep -o "[0-9]*"; }

fresh
program env ACTUALIZADOR_SQL_TRACE="$work/trace.sql"
echo "recorded run: exit $?, $(grep -ac "^[SW] " "$work/trace.sql") statements"
fresh
program valgrind --tool=callgrind --callgrind-out-file="$work/run.cg" --log-file="$work/run.vg"
echo "run under callgrind: exit $?"
fresh
(cd "$work" && valgrind --tool=callgrind --toggle-collect=replay --callgrind-out-file="$work/replay.cg" \
    --log-file="$work/replay.vg" "$build/bench/sql_replay" "$work/trace.sql" $reuse)
run=$(collected "$work/run.vg")
replayed=$(collected "$work/replay.vg")
echo "run $run, replay $replayed instructions: ratio $(echo "scale=3; $run / $replayed" | bc)"
echo "files in $work"
