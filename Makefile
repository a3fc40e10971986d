# The two commands a user needs: `make run` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX ?= /usr/local
# Warnings are errors in the test build always, and in the others on request (CI does).
WERROR ?= OFF

.PHONY: all deps build run test check-layers bench install deb clean

all: build

deps:
	@sh tools/install-deps.sh

build: deps
	cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINTU_TESTS=OFF -DZINTU_BENCH=OFF -DZINTU_WERROR=$(WERROR) >/dev/null
	cmake --build build -j $(JOBS) --target zintu zintu-asm zintu-run

run: build
	cd data && ../build/zintu -DEMO.LIS

# Includes run only down the folders' floors (the order is written in the script).
check-layers:
	@sh tools/check_layers.sh

test: deps check-layers
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=Debug -DZINTU_SANITIZE=ON -DZINTU_WERROR=ON >/dev/null
	cmake --build build/asan -j $(JOBS)
	cd build/asan && ctest --output-on-failure -j $(JOBS)

bench: deps
	cmake -S . -B build/perf -DCMAKE_BUILD_TYPE=Release -DZINTU_TESTS=OFF -DZINTU_WERROR=$(WERROR) >/dev/null
	cmake --build build/perf -j $(JOBS)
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
