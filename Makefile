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
