# A thin front for CMake: `make play` and `make test` set up what is missing, then build.
SHELL := /bin/bash
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ARGS ?=

.PHONY: all build build-play play test test-sanitize soak install fuzz deps deps-test clean format bench
.PHONY: package web serve-web test-web check-style

all: build

deps:
	@tools/install-deps play

deps-test:
	@tools/install-deps test

build: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

# The game alone, optimised, in a build folder of its own: no tests or benchmarks to wait for.
PLAY_BUILD ?= build-play
build-play: deps
	cmake -S . -B $(PLAY_BUILD) -DCMAKE_BUILD_TYPE=Release -DSG_BUILD_TESTS=OFF -DSG_BUILD_BENCH=OFF
	cmake --build $(PLAY_BUILD) -j$(JOBS) --target skyward-guard

play: build-play
	./$(PLAY_BUILD)/app/skyward-guard $(ARGS)

test: deps-test
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: deps-test
	cmake -S . -B $(BUILD)-sanitize -DCMAKE_BUILD_TYPE=Debug -DSG_SANITIZE=ON -DSG_BUILD_BENCH=OFF
	cmake --build $(BUILD)-sanitize -j$(JOBS)
	cd $(BUILD)-sanitize && ASAN_OPTIONS=detect_leaks=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j$(JOBS)

# The long soak: SOAK_BATTLES battles in one run of the program, in an optimised build.
SOAK_BATTLES ?= 20000
soak: deps-test
	cmake -S . -B $(BUILD)-soak-release -DCMAKE_BUILD_TYPE=Release -DSG_BUILD_BENCH=OFF
	cmake --build $(BUILD)-soak-release -j$(JOBS) --target game_soak_test
	SG_SOAK_BATTLES=$(SOAK_BATTLES) ./$(BUILD)-soak-release/tests/game_soak_test

# The binary, desktop entry, icons and manual page under PREFIX (DESTDIR is honoured).
PREFIX ?= /usr/local
install: build-play
	DESTDIR=$(DESTDIR) cmake --install $(PLAY_BUILD) --prefix $(PREFIX)

# The benchmarks in a Release build of their own; ARGS go to the benchmark program.
bench:
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release
	cmake --build build-bench -j$(JOBS) --target skyward-bench
	./build-bench/bench/skyward-bench $(ARGS)

# Every fuzz target for FUZZ_SECONDS each, from the seed corpus kept in fuzz/corpus; any
# sanitizer's report (undefined behaviour too) fails the run.
FUZZ_SECONDS ?= 60
fuzz:
	@tools/install-deps fuzz
	CC=clang CXX=clang++ cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSG_FUZZ=ON \
	  -DSG_BUILD_SDL=OFF -DSG_BUILD_TESTS=OFF -DSG_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j$(JOBS)
	@for source in fuzz/*_fuzz.cpp; do \
	  target=$$(basename $$source _fuzz.cpp); \
	  mkdir -p $(BUILD)-fuzz/corpus/$$target; \
	  echo "== $${target}_fuzz for $(FUZZ_SECONDS) s"; \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ASAN_OPTIONS=halt_on_error=1 \
	  $(BUILD)-fuzz/fuzz/$${target}_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
	    -print_final_stats=1 $(BUILD)-fuzz/corpus/$$target fuzz/corpus/$$target 2>&1 \
	    | grep -E '^(stat::number_of_executed_units|Done|==.*ERROR|SUMMARY)|runtime error' || exit 1; \
	  test $${PIPESTATUS[0]} -eq 0 || exit 1; \
	done

# The browser's page: the game built as WebAssembly with Debian's emscripten, and the page around
# it, in $(WEB_BUILD)/site: a static folder that any web server can serve.
WEB_BUILD ?= build-web
WEB_PORT ?= 8000
web:
	@tools/install-deps web
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release
	NODE_PATH=/usr/share/nodejs GNUMAKEFLAGS=--no-print-directory cmake --build $(WEB_BUILD) -j$(JOBS)
	@echo "The page is in $(WEB_BUILD)/site; 'make serve-web' serves it."

# The page served by Python's web server (Ctrl+C stops it): on this machine only, or with
# WEB_HOST=0.0.0.0 to every network it is on (a phone on the same network, say).
WEB_HOST ?= 127.0.0.1
serve-web:
	@test -f $(WEB_BUILD)/site/index.html || { echo "No site yet: run 'make web' first."; exit 1; }
	@echo "Serving the page at http://$(WEB_HOST):$(WEB_PORT)/ (Ctrl+C stops it)"
	@if [ "$(WEB_HOST)" != 127.0.0.1 ] && [ "$(WEB_HOST)" != localhost ]; then \
	  echo "From another device: http://<this machine's address>:$(WEB_PORT)/ (plain http: no offline play or install there)"; \
	fi
	cd $(WEB_BUILD)/site && python3 -m http.server $(WEB_PORT) --bind $(WEB_HOST)

# The browser tests: the site built, the native program that they compare its pictures with, the
# tests' node modules installed as locked, then headless Chromium plays the page. The test files
# run one after another: the sound's timing is among what they check, and several browsers at once
# on a small machine starve each other's audio output.
test-web: web deps-test
	@tools/install-deps test-web
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target skyward-guard
	cd tests/web && npm ci --no-audit --no-fund
	cd tests/web && SG_SITE_DIR=$(CURDIR)/$(WEB_BUILD)/site SG_NATIVE=$(CURDIR)/$(BUILD)/app/skyward-guard \
	  node --test --test-concurrency=1 --test-reporter=spec

format:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format -i

# The house rules on every C++ file: clang-format's layout and clang-tidy's checks, tidy reading
# the compile commands of $(BUILD) (configured here where it is not yet; the window's icon header
# is made by its build).
check-style: deps-test
	@tools/install-deps style
	@test -f $(BUILD)/compile_commands.json || cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target host_sdl
	JOBS=$(JOBS) tools/check-style $(BUILD)

# skyward-guard_<version>_<arch>.deb in this folder, built in build-package.
package:
	@tools/install-deps package
	tools/build-package build-package .

clean:
	rm -rf $(BUILD) $(PLAY_BUILD) build-package
