# make run: install what is missing, build, make the content, run the aquarium as the Program window.
# make test: install what is missing, build, run every test, then again under the sanitizers.
# make fuzz: build the fuzz targets with clang, libFuzzer and the sanitizers, run each FUZZ_SECONDS.
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60

.PHONY: deps build run test test-asan bench fuzz clean

deps:
	@scripts/install-deps.sh

build: deps
	@cmake -S . -B build $(CMAKE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

run: build
	@cd "$${HOME:-/tmp}" && "$(CURDIR)/build/tidewren/Tidewren.scr" -S

test: build
	@ctest --test-dir build -j $(JOBS) --output-on-failure --timeout 600 || scripts/show-failures.sh build
	@$(MAKE) --no-print-directory test-asan

test-asan: deps
	@cmake -S . -B build-asan -DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-asan -j $(JOBS)
	@ctest --test-dir build-asan -j $(JOBS) --output-on-failure --timeout 900 || scripts/show-failures.sh build-asan

fuzz:
	@scripts/install-deps.sh fuzz
	@cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTW_LIBFUZZER=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzzers
	@scripts/run-fuzzers.sh build-fuzz $(FUZZ_SECONDS)

bench: build
	@for b in build/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf build build-asan build-fuzz
