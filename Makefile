# Thin front over CMake: `make run` and `make test` are the two commands of a fresh machine.
BUILD   ?= build
BENCH_BUILD ?= build-release
JOBS    ?= $(shell nproc)
RUNDATA ?= $(BUILD)/run-data
# `make test` runs each test binary in this many slices; 0 makes every test a ctest entry of its own.
TEST_SLICES ?= 8
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")
RUN_PARAMS ?= @Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=;@ParametroAdicional=Automatica;

.PHONY: all deps configure build build-program run test bench clean

all: build

deps:
	@bash scripts/install-deps.sh

# Tests and the headless run build unoptimised and without debug information: optimising doubles the
# build time on a two-core machine. Benchmarks get their own optimised build.
$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" \
	  -DACT_BUILD_BENCH=OFF -DACT_TEST_SHARDS=$(TEST_SLICES)

$(BENCH_BUILD)/CMakeCache.txt:
	cmake -S . -B $(BENCH_BUILD) $(GENERATOR) -DCMAKE_BUILD_TYPE=Release -DACT_BUILD_TESTS=OFF

configure: deps $(BUILD)/CMakeCache.txt

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The run needs the program alone: the tests and fuzz targets are left for `make test`.
build-program: configure
	cmake --build $(BUILD) --target actualizador -j $(JOBS)

# Exit status 7 is the demo's normal end: it reaches the end key, but its folder holds only the few
# table-creating scripts of demo/, so the run counts the family's other scripts as missing. Any other
# non-zero status fails. The run's summary is in the last lines; its error log (BQERR.LOG) and script error
# files are in $(RUNDATA)/temp.
run: build-program
	@mkdir -p $(RUNDATA)/temp
	@TEMP=$(abspath $(RUNDATA))/temp TMP=$(abspath $(RUNDATA))/temp \
	  QT_QPA_PLATFORM=offscreen ACTUALIZADOR_DATA_DIR=$(abspath $(RUNDATA)) \
	  $(BUILD)/src/app/actualizador "$(RUN_PARAMS)"; status=$$?; \
	if [ $$status -eq 7 ]; then \
	  echo "make run: exit status 7 is expected for the demo: the end key was reached, but the demo ships only the table-creating scripts of demo/, so the summary above counts the family's other scripts as missing"; \
	elif [ $$status -ne 0 ]; then \
	  echo "make run: the update run ended with exit status $$status"; exit $$status; \
	fi

test: build
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# Every benchmark three times, its variants interleaved at random; the medians and ratios are gathered
# at the end (the whole log stays in $(BENCH_BUILD)/bench.log).
BENCH_FLAGS ?= --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true

bench: deps $(BENCH_BUILD)/CMakeCache.txt
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	@: > $(BENCH_BUILD)/bench.log
	@for b in $(BENCH_BUILD)/bench/bench_*; do \
		if [ -f "$$b" ] && [ -x "$$b" ]; then \
			echo "== $$(basename $$b)" >> $(BENCH_BUILD)/bench.log; \
			"$$b" $(BENCH_FLAGS) --benchmark_color=false >> $(BENCH_BUILD)/bench.log 2>&1; status=$$?; \
			if [ $$status -ne 0 ]; then cat $(BENCH_BUILD)/bench.log; exit $$status; fi; \
		fi; \
	done
	@grep -E "^== |_median|^ratio" $(BENCH_BUILD)/bench.log

clean:
	rm -rf $(BUILD) $(BENCH_BUILD)
