# Two commands do all the set-up on a fresh Debian 12 machine:
#   make run    install what is missing, build, and start the tool
#   make test   install what is missing, build, and run every test
BUILD_DIR ?= build
RUN_DIR   ?= run
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all deps configure build test run bench clean

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 300

run: build
	@scripts/run.sh $(BUILD_DIR) $(RUN_DIR)

bench: build
	@$(BUILD_DIR)/bench/link-bench
	@$(BUILD_DIR)/bench/gas-logger-bench
	@$(BUILD_DIR)/bench/window-bench
	@$(BUILD_DIR)/bench/history-bench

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
