# The two commands a user needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Warnings are errors in the test build always, and in the others on request (CI does).
WERROR ?= OFF

.PHONY: all deps build run test check-layers bench install deb clean

all: build

# The packages are checked (and what is missing installed) once, and again only when the
# list in the script changes; the stamp lives in the build tree.
DEPS_STAMP := build/.deps-$(shell cksum < tools/install-deps.sh | cut -d' ' -f1)

deps: $(DEPS_STAMP)

$(DEPS_STAMP): tools/install-deps.sh
	@sh tools/install-deps.sh
	@mkdir -p build && rm -f build/.deps-* && touch $@

build: deps
	cmake --preset release -DZINTU_WERROR=$(WERROR) >/dev/null
	cmake --build --preset release -j $(JOBS)

run: build
	cd build/data && ../zintu -DEMO.LIS

# Includes name only the folders src/folders.txt lets a folder use.
check-layers:
	@sh tools/check_layers.sh

test: deps check-layers
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

bench: deps
	cmake --preset bench -DZINTU_WERROR=$(WERROR) >/dev/null
	cmake --build --preset bench -j $(JOBS)
	@for b in build/perf/bench_*; do echo "== $$b"; $$b || exit 1; done

install: build
	cmake --install build --prefix $(PREFIX)

# The package is made from a release build of its own (optimised, no tests), stripped by
# cpack, and lands in build/.
deb: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DZINTU_TESTS=OFF -DZINTU_BENCH=OFF -DZINTU_WERROR=$(WERROR) >/dev/null
	cmake --build build/release -j $(JOBS) --target zintu zintu-asm zintu-run zintu-help-index
	cd build/release && cpack -G DEB && cp zintu_*.deb ..

clean:
	rm -rf build
