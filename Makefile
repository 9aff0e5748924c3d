# Quorvine: `make run` builds the programs and starts the window, `make test` builds everything
# and runs every test. Both install the Debian packages that are missing and configure first.
SANITIZE ?= 0
JOBS ?= 2

ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps configure build programs test run bench screenshots clean

all: build

deps:
	@bash scripts/install-deps

# Configured once; after that the build itself configures again when a CMakeLists.txt changes.
configure: deps
	@test -f $(BUILD)/build.ninja || cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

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

screenshots: programs
	@bash scripts/screenshots "$(BUILD)"

clean:
	rm -rf build build-asan
