# Front door of the build: installs what is missing, configures, builds, tests.
#
# Every rule installs its packages first and configures in its own recipe
# afterwards (scripts/configure.sh), so no -j ever starts a configure before
# the packages are in; the rules themselves run one after another
# (.NOTPARALLEL), while each build inside runs $(JOBS) jobs. `make test`
# configures every time, with the tests required.
BUILD ?= build
PREFIX ?= /usr/local
# The door directory that the installed unit, examples and README name.
DOORDIR ?= /srv/gabline
DESTDIR ?=
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
CONFIGURE = scripts/configure.sh

.PHONY: all deps test-deps package-deps build test test-clock demo install uninstall package \
        check-package bench fuzz sanitize clean
.NOTPARALLEL:

all: build

deps:
	@scripts/install-deps.sh build

test-deps:
	@scripts/install-deps.sh test

package-deps:
	@scripts/install-deps.sh package

build: deps
	@$(CONFIGURE) $(BUILD) build $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

# A run that executes no test fails (--no-tests=error).
test: test-deps
	@$(CONFIGURE) $(BUILD) test $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)
	@$(MAKE) --no-print-directory check-package
	@$(MAKE) --no-print-directory sanitize

# The program, its manual page, the template door directory, the sample
# door entries and the bridge's unit under $(DESTDIR)$(PREFIX), stripped of
# the build's debug data; the installed files name $(PREFIX) and $(DOORDIR).
# Every installed file (with DESTDIR) is added to $(BUILD)/installed-files.txt
# for `make uninstall`. Installs from one build directory take turns (the
# lock), as CMake writes one install_manifest.txt there.
install: build
	@flock $(BUILD)/.install.lock sh -c ' \
	  DESTDIR="$(DESTDIR)" DOORDIR="$(DOORDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip && \
	  { sed "s|^|$(DESTDIR)|" $(BUILD)/install_manifest.txt; echo; \
	    cat $(BUILD)/installed-files.txt 2>/dev/null || true; } | grep . | sort -u \
	    >$(BUILD)/installed-files.new && mv $(BUILD)/installed-files.new $(BUILD)/installed-files.txt' 

# Removes what `make install` from $(BUILD) installed, then the folders of
# ours it leaves empty; door directories made from the template are the
# sysop's and stay.
uninstall:
	@scripts/uninstall.sh $(BUILD)/installed-files.txt

# A Debian package from the same rules, into $(BUILD)/package.
package: package-deps build
	cd $(BUILD) && cpack -G DEB

# Builds the package and checks what it holds, without installing it.
check-package: package
	scripts/check-package.sh $(BUILD)

# The unit tests once more under AddressSanitizer and UBSan, in a build of
# their own, so memory faults show up in every test run; undefined behaviour
# fails the test that shows it instead of only printing a line.
sanitize: test-deps
	@$(CONFIGURE) build-asan test -DGABLINE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS) -E '^(e2e|build)\.'

# The end-to-end tests on the test clock, twice: starting a minute and a half
# before midnight on New Year's Eve (runs cross midnight and the new year) and
# at four in the afternoon. Every process of a test shares one fake clock
# (tests/e2e/harness.py); the build itself runs on the real clock.
CLOCK_STARTS ?= 2026-12-31_23:58:30 2026-06-15_16:00:00
test-clock: test-deps
	@$(CONFIGURE) $(BUILD) test $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	@set -e; for start in $(CLOCK_STARTS); do \
	  echo "== end-to-end tests with the clock starting at $$start"; \
	  ( cd $(BUILD) && GABLINE_FAKE_START="$$(echo $$start | tr _ ' ')" \
	    ctest --output-on-failure --no-tests=error -j $(JOBS) -R '^e2e\.' ); \
	done

# Only the door itself: the tests and benchmarks are not needed to try it.
demo: deps
	@$(CONFIGURE) $(BUILD) build $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS) --target gabline
	scripts/demo.sh $(BUILD)

bench:
	@scripts/install-deps.sh bench
	@$(CONFIGURE) $(BUILD) test -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)
	bench/run_bench.sh $(BUILD)

fuzz:
	@scripts/install-deps.sh fuzz
	fuzz/run_fuzz.sh

clean:
	rm -rf $(BUILD) build-asan build-fuzz
