# The everyday commands; CMake does the building.
#   make run    build the optimised program and start it
#   make test   build with sanitizers and run every test
#   make build  only build build/release/sucet

JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: build run test clean

# Build messages go to standard error, so that standard output of
# `make run` is the program's alone.
build:
	@cmake --preset release 1>&2
	@cmake --build --preset release -j $(JOBS) 1>&2

run: build
	@./build/release/sucet

test:
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

clean:
	rm -rf build
