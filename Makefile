# The two set-up commands: `make demo` runs the workbench on the bundled example data,
# `make test` installs the missing test tools (scripts/install-deps.sh, also run by CI), then
# builds everything and runs every test in a normal and a sanitizer build. `make demo` needs
# only a C++ compiler and CMake.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake

.PHONY: all build deps demo test test-normal test-san bench fuzz python clean
FUZZ_SECONDS ?= 60

all: build

build:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(CMAKE) --build build -j $(JOBS)

demo: build
	./examples/demo.sh build/bin

deps:
	./scripts/install-deps.sh

test: test-normal test-san

test-normal: deps build
	cd build && ctest --output-on-failure -j $(JOBS)

test-san: deps
	$(CMAKE) -S . -B build-san -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=ON >/dev/null
	$(CMAKE) --build build-san -j $(JOBS)
	cd build-san && ctest --output-on-failure -j $(JOBS)

# The Python package in build/python (the extension module and its sources), when pybind11
# is installed.
python:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(CMAKE) --build build --target help | grep -q ' python$$' || { echo "make python:" \
	  "pybind11 or the Python headers are missing (scripts/install-deps.sh installs them)"; exit 1; }
	$(CMAKE) --build build -j $(JOBS) --target python

bench: build
	@for b in build/bin/bench_*; do echo "== $$b"; $$b; done

# Runs every fuzz target for FUZZ_SECONDS seconds (clang with libFuzzer).
fuzz:
	JOBS=$(JOBS) ./fuzz/run.sh $(FUZZ_SECONDS)

clean:
	rm -rf build build-san build-fuzz
