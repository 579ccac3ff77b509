# The desk's front door: each target installs what is missing, builds, runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build demo test run package bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DNVSHIP_WERROR=OFF >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

demo: build
	$(BUILD)/bin/nvship demo

# The suite with warnings as errors; the same suite again built with
# AddressSanitizer and UBSan in $(BUILD)-asan (leaks of third-party
# libraries suppressed by tests/sanitizers.supp, the desk's own never); then
# every fuzz target for a few seconds under AddressSanitizer (clang, in a
# build folder of its own).
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers.supp:print_suppressions=0 \
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

test: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) -DNVSHIP_WERROR=ON >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300
	@cmake -S . -B $(BUILD)-asan $(CMAKE_FLAGS) -DNVSHIP_SANITIZE=ON >/dev/null
	@cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && $(SANITIZER_ENV) ctest --output-on-failure -j$(JOBS) --timeout 600
	JOBS=$(JOBS) tests/fuzz/run-fuzzers $(BUILD)-fuzz

# The desk window on the demo company, with a settings profile of its own
# (build/demo-profile) so the user's own settings stay untouched.
run: build
	XDG_CONFIG_HOME=$$(scripts/demo-profile $(BUILD)) $(BUILD)/bin/nvship

# The Debian package for a clerk's machine, left in $(BUILD):
# apt install ./$(BUILD)/nvship_*.deb
package: configure
	@cmake --build $(BUILD) -j$(JOBS) --target nvship demo_company
	cd $(BUILD) && cpack -G DEB

bench: deps
	@cmake -S . -B $(BUILD)-bench $(CMAKE_FLAGS) -DCMAKE_BUILD_TYPE=Release -DNVSHIP_TESTS=OFF -DNVSHIP_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j$(JOBS) --target nvship_bench
	$(BUILD)-bench/bin/nvship_bench

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-bench $(BUILD)-fuzz
