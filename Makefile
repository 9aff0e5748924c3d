# Quorvine: `make run` builds the programs and starts the window, `make test` builds everything
# and runs every test. Both install the Debian packages that are missing and configure first.
# `make test SANITIZE=1` builds with clang under the address and undefined-behaviour sanitizers
# (without the window unless GUI=ON) and tests; `make fuzz SECONDS=N` builds the fuzz targets in
# that same build and runs each for N seconds. DEBUG_INFO=0 leaves debug information out of the
# optimised build (a third less compile time; CI uses it).
SANITIZE ?= 0
DEBUG_INFO ?= 1
# EXCLUDE=REGEX leaves out the tests whose names match (ctest -E), for example in a slow build.
EXCLUDE ?=
JOBS ?= 2
# Where make install puts the programs, the help document, the man pages, the bash completion,
# the desktop entry and the icon (bin/, share/...).
PREFIX ?= /usr/local
SECONDS ?= 60
# RUNS=N runs each fuzz target for N inputs instead of SECONDS; FUZZERS=NAME... picks targets.
RUNS ?=

SANITIZE_BUILD ?= build-asan
# -O1: the sanitizers find the same faults, and tests and fuzz targets run four times faster.
SANITIZE_FLAGS = -DCMAKE_BUILD_TYPE=Debug '-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g' \
  -DCMAKE_CXX_COMPILER=clang++-14 -DQV_FUZZ=ON

ifeq ($(SANITIZE),1)
BUILD ?= $(SANITIZE_BUILD)
GUI ?= OFF
CMAKE_FLAGS += $(SANITIZE_FLAGS)
else
BUILD ?= build
GUI ?= ON
ifeq ($(DEBUG_INFO),0)
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Release '-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG'
else
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif
endif
CMAKE_FLAGS += -DQV_WITH_GUI=$(GUI)
ifneq ($(shell command -v ccache),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=ccache
endif

FUZZERS ?= learn mask kernel series dataset text csv arff

.PHONY: all deps configure build programs test test-costs run bench screenshots fuzz tidy format-check install clean

all: build

deps:
	@bash scripts/install-deps

# Configured once; after that the build itself configures again when a CMakeLists.txt changes.
configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# ctest starts the longest tests first when it knows how long each one took, which it keeps in
# the build's Testing/Temporary/CTestCostData.txt after every run; a build whose tests have not
# run yet starts from the times in tests/costs (one file for the optimised build, one for the
# sanitizer build), so that its two cores are not left with one long test at the end. A test
# missing there runs last; `make test-costs` writes the build's own times there.
COSTS = tests/costs/$(if $(filter 1,$(SANITIZE)),sanitize,release).txt
COST_DATA = $(BUILD)/Testing/Temporary/CTestCostData.txt
test: build
	@test -f $(COST_DATA) || install -D -m 644 $(COSTS) $(COST_DATA)
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) $(if $(EXCLUDE),-E '$(EXCLUDE)')

# The tests' times of this build, as ctest recorded them, longest first (without ctest's list
# of the tests that failed last).
test-costs:
	@test -f $(COST_DATA) || { echo "$(COST_DATA) is missing: run make test first"; exit 1; }
	@sed '/^---$$/,$$d' $(COST_DATA) | sort -k3,3 -g -r >$(COSTS) && echo "$(COSTS): $$(wc -l <$(COSTS)) tests"

# The programs and what comes with them, under PREFIX (cmake --install BUILD --prefix PREFIX).
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Only the programs: the window (with its help document) and the command line.
programs: configure
	@if [ ! -x $(BUILD)/cli/quorvine-cli ]; then \
	  echo "First build of the window and the command line (about 45 files, no tests):" \
	       "about 5 minutes on two free cores, longer on a busy machine; later builds take seconds."; \
	fi
	@start=$$(date +%s); cmake --build $(BUILD) -j $(JOBS) --target programs && \
	  echo "Programs built in $$(( $$(date +%s) - start )) s: $(BUILD)/gui/quorvine, $(BUILD)/cli/quorvine-cli"

run: programs
	@bash scripts/run "$(BUILD)"

bench: build
	@bash scripts/bench "$(BUILD)"

screenshots: configure
	@cmake --build $(BUILD) -j $(JOBS) --target quorvine-screenshots
	@bash scripts/screenshots "$(BUILD)"

# The fuzz targets live in the sanitizer build (every library there carries the fuzzer's
# coverage). Each target starts from its seed corpus in fuzz/corpus and keeps what it finds new
# in $(SANITIZE_BUILD)/corpus; a finding stops the run with the crashing input saved beside it.
fuzz: FUZZ_BUILD = $(SANITIZE_BUILD)
fuzz: deps
	@test ! -f $(FUZZ_BUILD)/CMakeCache.txt || grep -q '^QV_FUZZ:BOOL=ON' $(FUZZ_BUILD)/CMakeCache.txt || \
	  { echo "$(FUZZ_BUILD) was configured without the fuzz targets: remove it and run again"; exit 1; }
	@test -f $(FUZZ_BUILD)/build.ninja || cmake -S . -B $(FUZZ_BUILD) -G Ninja $(SANITIZE_FLAGS) \
	  -DQV_WITH_GUI=OFF $(filter -DCMAKE_CXX_COMPILER_LAUNCHER=%,$(CMAKE_FLAGS)) >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	@$(MAKE) --no-print-directory -j $(JOBS) --output-sync=target $(addprefix fuzz-run-,$(FUZZERS))

# One fuzz target's run (make fuzz runs JOBS of them at a time, each on a core of its own).
fuzz-run-%:
	@mkdir -p $(SANITIZE_BUILD)/corpus/$* $(SANITIZE_BUILD)/findings/$*
	@echo "fuzz_$*: $(if $(RUNS),$(RUNS) inputs,$(SECONDS) s)"
	@$(SANITIZE_BUILD)/fuzz/fuzz_$* $(if $(RUNS),-runs=$(RUNS),-max_total_time=$(SECONDS)) -timeout=10 -rss_limit_mb=2048 \
	  -print_final_stats=1 -artifact_prefix=$(SANITIZE_BUILD)/findings/$*/ \
	  $(SANITIZE_BUILD)/corpus/$* fuzz/corpus/$* 2>$(SANITIZE_BUILD)/fuzz_$*.log \
	  || { tail -n 60 $(SANITIZE_BUILD)/fuzz_$*.log; exit 1; }
	@grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' $(SANITIZE_BUILD)/fuzz_$*.log

# clang-tidy with .clang-tidy over the program sources (not the tests); needs the configured build
# for its compile commands and generated headers.
tidy: build
	@JOBS=$(JOBS) bash scripts/tidy $(BUILD)

# Every C++ file the repository tracks must be as clang-format (.clang-format) writes it.
format-check: deps
	@git ls-files '*.cpp' '*.h' | xargs clang-format-14 --dry-run --Werror --style=file && \
	  echo "format-check: every C++ file is formatted"

clean:
	rm -rf build build-asan build-fuzz
