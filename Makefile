# Quorvine: `make run` starts the program, `make test` runs every test.
# Both install the Debian packages that are missing, configure and build first.
SANITIZE ?= 0
JOBS ?= 2

ifeq ($(SANITIZE),1)
BUILD ?= build-asan
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=ON
else
BUILD ?= build
CMAKE_FLAGS += -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

.PHONY: all deps configure build test run bench screenshots clean

all: build

deps:
	@bash scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

run: build
	@bash scripts/run "$(BUILD)"

bench: build
	@bash scripts/bench "$(BUILD)"

screenshots: build
	@bash scripts/screenshots "$(BUILD)"

clean:
	rm -rf build build-asan
