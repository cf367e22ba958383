# The two commands of the quick start. Each configures and builds what it
# needs, so either works alone on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
# Seconds per fuzz target: `make fuzz`, and the smoke run of `make test`.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: all packages build build-sanitized build-fuzz demo test fuzz fuzz-smoke package clean

all: build

# The Debian packages the build needs, installed when missing.
packages:
	tools/install_build_packages.sh

build: packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJUDGING_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitized: packages
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DJUDGING_SANITIZE=ON -DJUDGING_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

# The libFuzzer targets need clang; this build folder is the only one that
# uses it.
build-fuzz:
	tools/install_build_packages.sh clang libclang-rt-14-dev
	cmake -S . -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DJUDGING_FUZZ=ON -DJUDGING_WERROR=ON -DBUILD_TESTING=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzz_targets

PROGRAMS = root_solver root_checker details_checker abc_checker jury

demo: packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJUDGING_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)
	sh examples/demo.sh $(BUILD_DIR)/bin demo

test: build build-sanitized
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory fuzz-smoke

fuzz: build-fuzz
	sh fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

fuzz-smoke: build-fuzz
	sh fuzz/run.sh $(FUZZ_DIR) $(FUZZ_SMOKE_SECONDS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) demo

# ---- Package ----------------------------------------------------------------
# `make package` writes the .deb of everything `cmake --install` installs
# into $(BUILD_DIR)/.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
