# The commands of the README. Each first installs what it lacks.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps native-deps web-deps native win32 web run run-windows run-web test package bench \
  fuzz soak clean

all: native win32

deps:
	@scripts/install-deps

# Only what building and running the native program needs.
native-deps:
	@scripts/install-deps native

# Only what building, serving and recording the web page needs.
web-deps:
	@scripts/install-deps web

define build_native
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)
endef

native: deps
	$(build_native)

win32: deps
	@cmake --preset win32 >/dev/null
	@cmake --build --preset win32 -j $(JOBS)

# The page in build/web: a static site for any static file server.
define build_web
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS)
endef

web: web-deps
	$(build_web)

# The program on this display; with none, a recorded demo in build/demo.
# run: the native Linux program; run-windows: Dice.exe under Wine.
run: native-deps
	$(build_native)
	@scripts/run-native build/native/shell/Dice build/demo

run-windows: win32
	@scripts/run build/win32/shell/Dice.exe build/demo

# The page served on http://127.0.0.1:8000/ (or the next free port) until
# Ctrl+C; with no display, first a demo recorded in build/demo/web.
run-web: web-deps
	$(build_web)
	@scripts/run-web build/web build/demo/web

test: all web
	@ctest --preset native
	@scripts/wine-session ctest --preset win32
	@ctest --preset web

# The zip and the per-user installer of Dice.exe, the Debian package of
# the native program from a Release build of its own (build/deb), and the
# web page's static folder as a zip, in build/package.
package: win32
	@rm -rf build/package && mkdir -p build/package
	@xargs -a build/win32/package/packages.txt cp -t build/package
	@scripts/build-deb build/deb build/package >/dev/null
	$(build_web) >/dev/null
	@cmake --build --preset web --target dice_web_package >/dev/null
	@cp build/web-build/package/dice-web-*.zip build/package
	@ls -1 build/package/*

# The benchmarks: each figure against its floor, one table (and build/bench).
# The engine's figure comes from a Release build of its own.
bench: deps
	@mkdir -p build/bench
	@cmake --preset win32 >build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@cmake --build --preset win32 -j $(JOBS) --target Dice Floor DiceTimerCount FloorTimerCount \
	  BenchDriver >>build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@cmake -S . -B build/bench-native -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DDICE_TESTS=OFF -DDICE_QT=ON >>build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@cmake --build build/bench-native -j $(JOBS) --target EngineBench Dice QtFloor QtWatch \
	  >>build/bench/build.log 2>&1 \
	  || { cat build/bench/build.log; exit 1; }
	@scripts/bench build/win32 build/bench-native build/bench

# The form reader under libFuzzer: make fuzz FUZZ_SECONDS=600
FUZZ_SECONDS ?= 60
fuzz: deps
	@scripts/fuzz $(FUZZ_SECONDS)

# Random input, Start storms, leaks and faults against the program for longer,
# and the fuzzer beside them: make soak SOAK_MINUTES=10 [SOAK_SEED=N]
SOAK_MINUTES ?= 10
SOAK_SEED ?= random
soak: win32
	@scripts/soak $(SOAK_MINUTES) $(SOAK_SEED)

clean:
	rm -rf build
