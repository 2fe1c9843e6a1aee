# The one entry point. Every target first makes sure the Debian packages are there.
JOBS   ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
CMAKE_FLAGS ?=

.PHONY: deps configure build test sanitize portable bench run fuzz install uninstall clean

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build build -j $(JOBS)

test: build
	@ctest --test-dir build --output-on-failure -j $(JOBS)

sanitize: deps
	@cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKAVRIN_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-sanitize -j $(JOBS)
	@ctest --test-dir build-sanitize --output-on-failure -j $(JOBS) -LE slow

# The portable paths alone, which are all a machine without SSE2 runs.
portable: deps
	@cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DKAVRIN_SSE2=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-portable -j $(JOBS)
	@ctest --test-dir build-portable --output-on-failure -j $(JOBS)

bench: build
	@bench/run-all

# Only the viewer and the libraries it links: the tests and benchmarks wait for make test.
run: configure
	@cmake --build build -j $(JOBS) --target kavrin
	@build/viewer/kavrin samples/classics.pgn

fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRIN_FUZZ=ON -DKAVRIN_VIEWER=OFF $(CMAKE_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@fuzz/run-all build-fuzz $(FUZZ_SECONDS)

# The list of installed files is kept apart from CMake's manifest, which
# every later install (the install test's too) writes over.
install: build
	@cmake --install build --prefix $(PREFIX)
	@cp build/install_manifest.txt build/installed-files.txt

uninstall:
	@if [ -f build/installed-files.txt ]; then xargs -r rm -f < build/installed-files.txt && rm build/installed-files.txt; \
	 else echo "make uninstall: nothing installed from this build" >&2; fi

clean:
	rm -rf build build-sanitize build-portable build-fuzz
