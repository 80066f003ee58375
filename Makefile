# The two commands of the README: `make run` and `make test`.
BUILD_DIR ?= build
# The whole test suite again with AddressSanitizer and UndefinedBehaviorSanitizer (part of `make test`).
ASAN_DIR ?= build-asan
# The libFuzzer targets, built with clang (`make fuzz`).
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)

# Float-to-int conversions of values out of range (NaN, inf) are undefined too; gcc checks
# them only when asked. Every finding stops the test that made it. Qt's libraries have no
# frame pointers, so only the slow unwinder gives allocation stacks deep enough for the
# leak suppression (Qt's offscreen plugin) to match.
SANITIZE_FLAGS = -g1 -fsanitize=float-cast-overflow -fno-sanitize-recover=all
# The monkey takes 2000 of its 3000 steps there: about 0.1 s a step with the slow unwinder.
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:check_initialization_order=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ZENDREL_MONKEY_STEPS=2000

.PHONY: deps build run test test-sanitize fuzz bench clean

deps:
	./scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	./$(BUILD_DIR)/zendrel

test: build
	cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)
	$(MAKE) --no-print-directory test-sanitize

test-sanitize: deps
	cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Release -DZENDREL_SANITIZE=ON "-DCMAKE_CXX_FLAGS=$(SANITIZE_FLAGS)"
	cmake --build $(ASAN_DIR) -j$(JOBS)
	cd $(ASAN_DIR) && $(SANITIZE_ENV) QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j$(JOBS)

fuzz:
	./scripts/install-deps.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DZENDREL_FUZZ=ON
	cmake --build $(FUZZ_DIR) -j$(JOBS) --target fuzzers
	./fuzz/run-fuzzers.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The benchmarks on data generated into a temporary folder, then a short table of results
# beside their goals. ZENDREL_BENCH_LARGE=1 adds the 2048 x 2048 x 8 set (about 1 GB on
# disk); ZENDREL_BENCH_DETAILS=1 shows Google Benchmark's own table too.
bench: build
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/bench/zendrel-bench

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
