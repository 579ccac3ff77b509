# The desk's front door: each target installs what is missing, builds, runs.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: all deps configure build demo test run package bench clean

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

demo: build
	$(BUILD)/bin/nvship demo

# The suite, then every fuzz target for a few seconds under AddressSanitizer
# (clang, in a build folder of its own).
test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS) --timeout 300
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
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-fuzz
