# The commands of the README. Each first installs what it lacks.
JOBS ?= $(shell nproc)
MAKEFLAGS += --no-print-directory

.PHONY: all deps native-deps web-deps package-deps native win32 web run run-windows run-web test package deb bench \
  fuzz soak lint lint-deps format format-check clean FORCE

all: native win32 web

deps:
	@scripts/install-deps

# Only what building and running the native program needs.
native-deps:
	@scripts/install-deps native

# Each build is configured once, and again when the presets change or CI is
# turned on or off (CI=true makes warnings errors); from then on cmake --build
# runs CMake itself when a CMakeLists.txt changes.
build/ci-setting: FORCE
	@mkdir -p build
	@echo '$(CI)' | cmp -s - $@ || echo '$(CI)' >$@

build/%/Makefile: CMakePresets.json build/ci-setting
	@cmake --preset $* >/dev/null
	@touch $@
build/native/Makefile build/win32/Makefile build/win32-release/Makefile: | deps
build/native-release/Makefile: | native-deps

# Only what building, serving and recording the web page needs.
web-deps:
	@scripts/install-deps web

build/web-build/Makefile: CMakePresets.json build/ci-setting | web-deps
	@cmake --preset web >/dev/null
	@touch $@

native: deps build/native/Makefile
	@cmake --build --preset native -j $(JOBS)

win32: deps build/win32/Makefile
	@cmake --build --preset win32 -j $(JOBS)

# The page in build/web: a static site for any static file server.
web: web-deps build/web-build/Makefile
	@cmake --build --preset web -j $(JOBS)

# The program alone, in Release as users run it, in a build of its own, on
# this display; with none, a recorded demo in build/demo/native or
# build/demo/windows. run: the native Linux program; run-windows: Dice.exe
# under Wine.
run: native-deps build/native-release/Makefile
	@cmake --build --preset native-release -j $(JOBS)
	@scripts/run-native build/native-release/shell/Dice build/demo/native

run-windows: deps build/win32-release/Makefile
	@cmake --build --preset win32-release -j $(JOBS)
	@scripts/run build/win32-release/shell/Dice.exe build/demo/windows

# The page served on http://127.0.0.1:8000/ (or the next free port) until
# Ctrl+C; with no display, first a demo recorded in build/demo/web.
run-web: web
	@scripts/run-web build/web build/demo/web

# The Windows tier on several private desktops at once, one for each two
# cores (a test that sends input takes about that much), at most 8.
DESKTOPS ?= $(shell n=$$(( $(JOBS) / 2 )); [ $$n -ge 1 ] || n=1; [ $$n -le 8 ] || n=8; echo $$n)

test: all
	@ctest --preset native
	@scripts/wine-session --desktops $(DESKTOPS) ctest --preset win32 -j $$(( $(DESKTOPS) + 3 ))
	@ctest --preset web

# The zip and the per-user installer of Dice.exe, the Debian package of the
# native program, and the web page's static folder as a zip, in build/package.
package: package-deps
	@rm -rf build/package && mkdir -p build/package
	@cmake --preset win32-release >/dev/null
	@cmake --build --preset win32-release -j $(JOBS) --target dice_package >/dev/null
	@xargs -a build/win32-release/package/packages.txt cp -t build/package
	@$(MAKE) deb
	@cp $(DEB_DIR)/dice_*.deb build/package
	@cmake --preset web >/dev/null
	@cmake --build --preset web -j $(JOBS) --target dice_web_package >/dev/null
	@cp build/web-build/package/dice-web-*.zip build/package
	@ls -1 build/package/*

# The Debian source and binary packages, built by dpkg-buildpackage from
# debian/ in a copy of the tree (the tracked files as they are now), in
# DEB_DIR; its log is DEB_DIR/build.log.
DEB_DIR ?= build/deb
deb: package-deps
	@rm -rf $(DEB_DIR) && mkdir -p $(DEB_DIR)/dice
	@tree=$$(git stash create) && git archive $${tree:-HEAD} | tar -x -C $(DEB_DIR)/dice
	@cd $(DEB_DIR)/dice && DEB_BUILD_OPTIONS=parallel=$(JOBS) dpkg-buildpackage -us -uc \
	  >../build.log 2>&1 || { tail -n 40 ../build.log; echo "the whole log: $(DEB_DIR)/build.log"; exit 1; }

# Only what making the packages needs.
package-deps:
	@scripts/install-deps package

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
	@$(MAKE) web >>build/bench/build.log 2>&1 || { cat build/bench/build.log; exit 1; }
	@scripts/bench-web build/web build/bench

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

# The sources' own checks: clang-format for C++, shellcheck for the scripts,
# pyflakes for the Python. make format rewrites the C++ in the style of
# .clang-format; make format-check is the C++ part of make lint alone.
lint: lint-deps
	@scripts/lint

format: lint-deps
	@scripts/lint --fix

format-check: lint-deps
	@clang-format --dry-run --Werror $(shell git ls-files '*.h' '*.cpp')

lint-deps:
	@scripts/install-deps lint

clean:
	rm -rf build
