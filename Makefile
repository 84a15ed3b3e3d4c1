# The two entry points of the project: `make run` and `make test`; for Windows `make windows`
# and `make test-windows`.
BUILD ?= build
CLANG_BUILD ?= build-clang
WINDOWS_BUILD ?= build-windows
JOBS ?= $(shell nproc)

.PHONY: deps profile run test package clean windows test-windows windows-installer

deps:
	@scripts/install-deps.sh

# The g++ builds are optimised with the profile of a training run (scripts/profile-training.sh),
# written anew before each build so that it matches the sources.
PROFILE_USE = -DVELLAMOR_PROFILE=USE -DVELLAMOR_PROFILE_DIR=$(abspath $(BUILD))-training/profile
profile: deps
	@scripts/profile-training.sh $(BUILD) $(JOBS)

# What running needs: the program (with the engine) and the demo-table maker; a second call
# rebuilds only what changed.
run: profile
	cmake -S . -B $(BUILD) -G Ninja $(PROFILE_USE)
	cmake --build $(BUILD) -j $(JOBS) --target vellamor make_demo_table
	@scripts/run-demo.sh $(BUILD)

# Everything, with warnings as errors: the tree with g++ (tests run on this build) and again with
# clang in its own folder (built only, so that it stays free of clang's warnings).
test: profile
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON $(PROFILE_USE)
	cmake --build $(BUILD) -j $(JOBS)
	cmake -S . -B $(CLANG_BUILD) -G Ninja -DBUILD_TESTING=ON -DVELLAMOR_WERROR=ON \
	  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(CLANG_BUILD) -j $(JOBS)
	@scripts/run-tests.sh $(BUILD) $(JOBS)

# The Debian package build/vellamor_<version>_<arch>.deb (program, engine, menu entry, icons,
# man page; no test).
package: profile
	cmake -S . -B $(BUILD) -G Ninja $(PROFILE_USE)
	cmake --build $(BUILD) -j $(JOBS) --target vellamor icons
	cd $(BUILD) && cpack -G DEB
	dpkg-deb --field $(BUILD)/vellamor_*.deb Package Version Depends

clean:
	rm -rf $(BUILD) $(BUILD)-training $(CLANG_BUILD) $(WINDOWS_BUILD)

# The program for Windows, cross-built with mingw-w64 (Qt and GoogleTest for Windows are built
# once into ~/.cache/vellamor): $(WINDOWS_BUILD)/dist/ and $(WINDOWS_BUILD)/vellamor-<version>-
# windows-x64.zip.
windows:
	@scripts/build-windows.sh $(WINDOWS_BUILD) $(JOBS)

# An installer of the same folder made with NSIS: $(WINDOWS_BUILD)/vellamor-<version>-windows-
# x64.exe (not run by the tests: Debian's NSIS stubs are 32-bit programs; the wine here runs
# 64-bit ones only).
windows-installer: windows
	cd $(WINDOWS_BUILD) && cpack -G NSIS && rm -rf _CPack_Packages

# The Windows build's tests under wine, the window under wine on Xvfb, and the locks against
# native Linux programs.
test-windows: windows
	@scripts/test-windows.sh $(WINDOWS_BUILD) $(JOBS)

# The engine's fuzz target for SECONDS seconds (clang, libFuzzer, ASan, UBSan): make fuzz SECONDS=600
SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@scripts/fuzz.sh $(SECONDS) $(BUILD)/fuzz
