# The commands of the README. Each first installs what it lacks.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps native win32 run test fuzz clean

all: native win32

deps:
	@scripts/install-deps

native: deps
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

win32: deps
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

# The program on this display; with none, a recorded demo in build/demo.
run: win32
	@scripts/run build/win32/shell/Dice.exe build/demo

test: all
	@ctest --preset native
	@scripts/wine-session ctest --preset win32

# The form reader under libFuzzer: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz $(FUZZ_SECONDS)

clean:
	rm -rf build
