# The two entry points of the project: `make run` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: deps build run test clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -G Ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
	@scripts/run-demo.sh $(BUILD)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# The engine's fuzz target for SECONDS seconds (clang, libFuzzer, ASan, UBSan): make fuzz SECONDS=600
SECONDS ?= 60
.PHONY: fuzz
fuzz: deps
	@scripts/fuzz.sh $(SECONDS) $(BUILD)/fuzz
