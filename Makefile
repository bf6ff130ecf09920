# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run    install what is missing, build the window, and start it
#   make test   install what is missing, build, and run every test
# and further:
#   make package         the Debian package (build/lumaro_<version>_amd64.deb)
#   make check-windows   compile the sources without widgets for Windows
#   make bench           the benchmarks
#   make soak            the fault soak and the kills during writes (make soak-short: CI's form)
BUILD_DIR ?= build
RUN_DIR   ?= run
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
# make run XVFB=1 starts the window under Xvfb when there is no display.
XVFB      ?=
# make run ARGS="--port /dev/ttyUSB1" passes options to the window.
ARGS      ?=
CMAKE_CONFIGURE = cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure configure-programs build test run bench soak soak-short package check-windows clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@$(CMAKE_CONFIGURE) -DLUMARO_BUILD_TESTS=ON >/dev/null

# A new build folder for the programs alone is made without the tests; one
# that has them keeps them.
configure-programs:
	@[ -f $(BUILD_DIR)/CMakeCache.txt ] || $(CMAKE_CONFIGURE) -DLUMARO_BUILD_TESTS=OFF >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

# The window and its language files, nothing else; without a display it says
# so before anything is built.
run:
	@XVFB="$(XVFB)" scripts/run.sh --check-display
	@scripts/install-deps.sh --run
	@$(MAKE) --no-print-directory configure-programs
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target lumaro
	@XVFB="$(XVFB)" scripts/run.sh $(BUILD_DIR) $(RUN_DIR) $(ARGS)

bench: build
	@$(BUILD_DIR)/bench/link-bench
	@$(BUILD_DIR)/bench/gas-logger-bench
	@$(BUILD_DIR)/bench/window-bench
	@$(BUILD_DIR)/bench/history-bench
	@$(BUILD_DIR)/bench/history-window-bench 2>/dev/null

# The fault soak (bench/soak): the link against the simulated detector's
# faults, both calibration flows against random detectors, and programs
# killed while they write; one line per figure with its target, a nonzero
# exit when one misses it. soak-short is the same at smaller counts (CI).
SOAK_JOBS ?= 8

soak: build
	@bench/soak/run.sh $(BUILD_DIR) full $(SOAK_JOBS)

soak-short: build
	@bench/soak/run.sh $(BUILD_DIR) short $(SOAK_JOBS)

package: deps configure-programs
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target programs
	@cd $(BUILD_DIR) && cpack -G DEB

check-windows: deps
	@JOBS=$(JOBS) scripts/check-windows.sh

clean:
	rm -rf $(BUILD_DIR)

# Fuzz targets (tests/fuzz): a clang build of their own with libFuzzer and the
# sanitizers. fuzz-smoke runs each target 20 s, fuzz FUZZ_SECONDS each (as
# FUZZ_JOBS at a time); fuzz-seeds rewrites the seed corpora in the tree.
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 600
FUZZ_JOBS    ?= 4

.PHONY: fuzz-build fuzz fuzz-smoke fuzz-seeds

fuzz-build: deps
	@CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMARO_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS)

fuzz: fuzz-build
	@tests/fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS) $(FUZZ_JOBS)

fuzz-smoke: fuzz-build
	@tests/fuzz/run.sh $(FUZZ_DIR) 20 $(FUZZ_JOBS)

fuzz-seeds: fuzz-build
	@$(FUZZ_DIR)/tests/fuzz/fuzz-seeds
