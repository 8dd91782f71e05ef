# Every target runs scripts/bootstrap first, so each alone does all set-up on a fresh machine.
.PHONY: run test sanitize bench fuzz format format-check bootstrap

ROOT := $(abspath .)
JOBS ?= $(shell nproc)
# Ninja and CTest hold back new jobs while the machine is busier than this (shared machines).
LOAD ?= $(shell echo $$(( $$(nproc) + 2 )))
export CCACHE_BASEDIR := $(ROOT)
CMAKE_COMMON := -G Ninja -DCMAKE_EXPORT_COMPILE_COMMANDS=ON

bootstrap:
	@scripts/bootstrap

run: bootstrap
	@cmake -S . -B build/release $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF >/dev/null
	@cmake --build build/release --target ostrel -j $(JOBS) -- -l $(LOAD)
	@build/release/apps/ostrel/ostrel $(ARGS)

test: bootstrap
	@cmake -S . -B build/test $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR=ON >/dev/null
	@cmake --build build/test -j $(JOBS) -- -l $(LOAD)
	@cd build/test && ctest -j $(JOBS) --test-load $(LOAD) --output-on-failure --no-tests=error

sanitize: bootstrap
	@cmake -S . -B build/sanitize $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Debug -DOSTREL_WERROR=ON \
	  -DOSTREL_SANITIZE=ON -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" >/dev/null
	@cmake --build build/sanitize -j $(JOBS) -- -l $(LOAD)
	@cd build/sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest -j $(JOBS) --test-load $(LOAD) --output-on-failure --no-tests=error

bench: bootstrap
	@cmake -S . -B build/bench $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=Release -DOSTREL_TESTS=OFF \
	  -DOSTREL_BENCH=ON >/dev/null
	@cmake --build build/bench -j $(JOBS) -- -l $(LOAD)
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b || exit 1; done

FUZZ_SECONDS ?= 10
fuzz:
	@scripts/bootstrap fuzz
	@CC=clang-19 CXX=clang++-19 cmake -S . -B build/fuzz $(CMAKE_COMMON) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DOSTREL_TESTS=OFF -DOSTREL_FUZZ=ON >/dev/null
	@cmake --build build/fuzz -j $(JOBS) -- -l $(LOAD)
	@for f in build/fuzz/fuzz/fuzz_*; do echo "== $$f"; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -rss_limit_mb=4096 >/dev/null 2>build/fuzz/$$(basename $$f).log \
	  || { tail -40 build/fuzz/$$(basename $$f).log; exit 1; }; done

SOURCES = git ls-files -z '*.cpp' '*.hpp'
format: bootstrap
	@$(SOURCES) | xargs -0 -r clang-format -i

format-check: bootstrap
	@$(SOURCES) | xargs -0 -r clang-format --dry-run -Werror
