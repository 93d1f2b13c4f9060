# Front door of the build: installs what is missing, configures, builds, tests.
BUILD ?= build
PREFIX ?= /usr/local
DESTDIR ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps test-deps build test test-clock demo install package check-package bench fuzz sanitize clean

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

test: test-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory check-package
	@$(MAKE) --no-print-directory sanitize

# The program, its manual page, the template door directory and the sample
# door entries under $(DESTDIR)$(PREFIX), stripped of the build's debug data.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# A Debian package from the same rules, into $(BUILD)/package.
package: build
	cd $(BUILD) && cpack -G DEB

# Builds the package and checks what it holds, without installing it.
check-package: package
	scripts/check-package.sh $(BUILD)

# The unit tests once more under AddressSanitizer and UBSan, in a build of
# their own, so memory faults show up in every test run; undefined behaviour
# fails the test that shows it instead of only printing a line.
sanitize: test-deps
	cmake -S . -B build-asan -DGABLINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) -E '^e2e\.'

# The end-to-end tests on the test clock, twice: starting a minute and a half
# before midnight on New Year's Eve (runs cross midnight and the new year) and
# at four in the afternoon. Every process of a test shares one fake clock
# (tests/e2e/harness.py); the build itself runs on the real clock.
CLOCK_STARTS ?= 2026-12-31_23:58:30 2026-06-15_16:00:00
test-clock: test-deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	@set -e; for start in $(CLOCK_STARTS); do \
	  echo "== end-to-end tests with the clock starting at $$start"; \
	  ( cd $(BUILD) && GABLINE_FAKE_START="$$(echo $$start | tr _ ' ')" \
	    ctest --output-on-failure -j $(JOBS) -R '^e2e\.' ); \
	done

# Only the door itself: the tests and benchmarks are not needed to try it.
demo: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target gabline
	scripts/demo.sh $(BUILD)

bench:
	@scripts/install-deps.sh bench
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	bench/run_bench.sh $(BUILD)

fuzz:
	@scripts/install-deps.sh fuzz
	fuzz/run_fuzz.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz
