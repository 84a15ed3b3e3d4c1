# The entry points of the project: `make run`, `make test` and `make package` build plainly;
# `make release` builds the program optimised with a profile; for Windows `make windows` and
# `make test-windows`; `make format` formats the sources. Every path is quoted: a clone whose path
# holds a blank builds and tests.
BUILD ?= build
CLANG_BUILD ?= build-clang
SANITIZE_BUILD ?= build-sanitize
RELEASE_BUILD ?= build-release
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)

# A build folder that an older Makefile configured with the profile builds plainly again.
PLAIN = -DVELLAMOR_PROFILE=OFF

.PHONY: deps run test format package release clean windows test-windows

deps:
	@scripts/install-deps.sh

# What running needs: the program (with the engine) and the demo-table maker; a second call
# rebuilds only what changed.
run: deps
	cmake -S . -B "$(BUILD)" -G Ninja $(PLAIN)
	cmake --build "$(BUILD)" -j $(JOBS) --target vellamor make_demo_table
	@scripts/run-demo.sh "$(BUILD)"

# The layers whose tests run once more under the sanitizers (ctest labels; the target
# tests_<label> builds a label's test binaries).
SANITIZED = engine dataset run

# Everything, with warnings as errors. First the format of every source (scripts/format.sh);
# then the tree with g++ (tests run on this build) and again with clang in its own folder, whose
# compile database, with that of the fuzz project, clang-tidy reads (scripts/lint.py,
# .clang-tidy); then the tests of $(SANITIZED) built with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in their own folder. Every test, then those again under the
# sanitizers.
test: deps
	@scripts/format.sh --check
	cmake -S . -B "$(BUILD)" -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON $(PLAIN)
	cmake --build "$(BUILD)" -j $(JOBS)
	cmake -S . -B "$(CLANG_BUILD)" -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
	cmake --build "$(CLANG_BUILD)" -j $(JOBS)
	cmake -S fuzz -B "$(CLANG_BUILD)/fuzz" -G Ninja -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
	@scripts/lint.py $(JOBS) "$(CLANG_BUILD)" "$(CLANG_BUILD)/fuzz"
	cmake -S . -B "$(SANITIZE_BUILD)" -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON \
	  -DVELLAMOR_SANITIZE=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build "$(SANITIZE_BUILD)" -j $(JOBS) --target $(addprefix tests_,$(SANITIZED))
	@scripts/run-tests.sh "$(BUILD)" $(JOBS)
	@scripts/run-sanitized-tests.sh "$(SANITIZE_BUILD)" $(JOBS) $(SANITIZED)

# Every C and C++ source of the repository in the house format (.clang-format).
format:
	@scripts/format.sh

# The Debian package build/vellamor_<version>_<arch>.deb (program, engine, menu entry, icons,
# man page, changelog; no test) and beside it the debug information of its binaries
# (vellamor-dbgsym_<version>_<arch>.ddeb).
package: deps
	cmake -S . -B "$(BUILD)" -G Ninja $(PLAIN)
	cmake --build "$(BUILD)" -j $(JOBS) --target vellamor package_files
	cd "$(BUILD)" && cpack -G DEB
	dpkg-deb --field "$(BUILD)"/vellamor_*.deb Package Version Depends

# The program, the benchmarks and the package as `make package` makes them, in build-release/,
# optimised with the profile of a training run (scripts/profile-training.sh, written anew before
# each build so that it matches the sources; cmake/profile_guided.cmake). The benchmark figures
# in bench/README.md are measured on this build.
release: deps
	@scripts/profile-training.sh "$(RELEASE_BUILD)" $(JOBS)
	cmake -S . -B "$(RELEASE_BUILD)" -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_PROFILE=USE \
	  -DVELLAMOR_PROFILE_DIR="$$(cd "$(RELEASE_BUILD)-training" && pwd)/profile"
	cmake --build "$(RELEASE_BUILD)" -j $(JOBS) --target vellamor package_files benchmarks
	cd "$(RELEASE_BUILD)" && cpack -G DEB

clean:
	rm -rf "$(BUILD)" "$(CLANG_BUILD)" "$(SANITIZE_BUILD)" "$(RELEASE_BUILD)" \
	  "$(RELEASE_BUILD)-training" "$(WINDOWS_BUILD)"

# The program for Windows, cross-built with mingw-w64 (Qt and GoogleTest for Windows are built
# once into ~/.cache/vellamor): $(WINDOWS_BUILD)/dist/ and $(WINDOWS_BUILD)/vellamor-<version>-
# windows-x64.zip.
windows:
	@scripts/build-windows.sh "$(WINDOWS_BUILD)" $(JOBS)

# The Windows build's tests under wine, the window under wine on Xvfb, and the locks against
# native Linux programs.
test-windows: windows
	@scripts/test-windows.sh "$(WINDOWS_BUILD)" $(JOBS)

# The fuzz targets (scripts/fuzz.sh) for SECONDS seconds in all (clang, libFuzzer, ASan, UBSan):
# make fuzz SECONDS=600
SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@scripts/fuzz.sh $(SECONDS) "$(BUILD)/fuzz"
