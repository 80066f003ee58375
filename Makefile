# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test bench clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/zendrel

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

# The benchmarks on data generated into a temporary folder, then a short table of results
# beside their goals. ZENDREL_BENCH_LARGE=1 adds the 2048 x 2048 x 8 set (about 1 GB on
# disk); ZENDREL_BENCH_DETAILS=1 shows Google Benchmark's own table too.
bench: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/zendrel-bench

clean:
	rm -rf $(BUILD_DIR)
