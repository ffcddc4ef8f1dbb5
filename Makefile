# The two commands of the README: `make check` and `make demo`; for packagers and people
# measuring also `make package` (Debian packages) and `make compare` (the kit beside
# peer tools). Everything is built with CMake and Ninja under build/ (and build-asan/, build-tsan/,
# build-fuzz/, build-package/).

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 20
CMAKE_FLAGS ?=
# Let ccache share compiled objects between clones in different folders.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

# The programs whose tests run threads, built and run once more under ThreadSanitizer.
TSAN_TESTS ?= sound_threads_test

.PHONY: all bootstrap peers build test asan tsan fuzz check demo media package compare clean

all: build

bootstrap:
	@scripts/bootstrap

peers:
	@scripts/install-peers

build: bootstrap
	cmake -S . -B build -G Ninja -DORV_WERROR=ON $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

media:
	@scripts/fetch-media

test: build media
	ctest --test-dir build --output-on-failure -j $(JOBS)

asan: bootstrap media
	cmake -S . -B build-asan -G Ninja -DORV_WERROR=ON -DORV_SANITIZE=ON -DORV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir build-asan --output-on-failure -j $(JOBS)

tsan: bootstrap
	@# Without -Werror: GCC's thread instrumentation raises false bounds warnings on
	@# inlined copies that the other builds compile clean (and check).
	cmake -S . -B build-tsan -G Ninja -DORV_WERROR=OFF -DORV_TSAN=ON -DORV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-tsan -j $(JOBS) --target $(TSAN_TESTS)
	@for t in $(TSAN_TESTS); do \
	  echo "== $$t (ThreadSanitizer)"; \
	  TSAN_OPTIONS=halt_on_error=1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
	    ORV_PROFILE=build-tsan/tests/no-profile.ini build-tsan/tests/$$t || exit 1; \
	done

fuzz: bootstrap
	@if command -v clang++ >/dev/null 2>&1; then \
	  cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	    -DORV_FUZZ=ON -DORV_TESTS=OFF -DORV_BENCH=OFF -DORV_WERROR=ON $(CMAKE_FLAGS) && \
	  cmake --build build-fuzz -j $(JOBS) && \
	  scripts/run-fuzzers build-fuzz $(FUZZ_SECONDS); \
	else echo "clang is not installed: fuzz targets skipped"; fi

check: test asan tsan fuzz
	@echo "make check: all passed"

demo: build
	@scripts/demo

# A release build installed under /usr, packed by CPack into .deb files.
package: bootstrap
	cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DORV_TESTS=OFF -DORV_BENCH=OFF $(CMAKE_FLAGS)
	cmake --build build-package -j $(JOBS)
	cd build-package && cpack -G DEB
	@ls -1 build-package/*.deb

# Every comparison in bench/compare, one after the other, each printing its table.
compare: build media peers
	@status=0; for script in bench/compare/*; do \
	  [ -f "$$script" ] && [ -x "$$script" ] || continue; \
	  echo "== $$script"; "$$script" || status=1; echo; \
	done; exit $$status

clean:
	rm -rf build build-asan build-tsan build-fuzz build-package
