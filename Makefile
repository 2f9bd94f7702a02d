# make run: install what is missing, build, make the content, run the aquarium as the Program window.
# make test: install what is missing, build, run every test, then again under the sanitizers.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps build run test test-asan bench clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	@cd "$${HOME:-/tmp}" && "$(CURDIR)/build/tidewren/Tidewren.scr" -S

test: build
	@ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 600
	@$(MAKE) --no-print-directory test-asan

test-asan: deps
	@cmake -S . -B build-asan -DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan -j $(JOBS) --output-on-failure --timeout 900

bench: build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan
