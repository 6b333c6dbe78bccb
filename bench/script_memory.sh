#!/bin/sh
# Peak memory (kB, /usr/bin/time -f %M) of data scripts through the script runner: one batch, and GO every
# 1,000 lines. Usage: script_memory.sh <build dir> [lines]
build=${1:-build-release}
lines=${2:-56000}
for per in 0 1000; do
    /usr/bin/time -f "peak %M kB" "$build/bench/bench_script_memory" "$lines" "$per"
done
