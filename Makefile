# The two commands of the quick start. Each configures and builds what it
# needs, so either works alone on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan

.PHONY: all packages build build-sanitized demo test package clean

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

PROGRAMS = root_solver root_checker details_checker abc_checker jury

demo: packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJUDGING_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)
	sh examples/demo.sh $(BUILD_DIR)/bin demo

test: build build-sanitized
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) demo

# ---- Package ----------------------------------------------------------------
# `make package` writes the .deb of everything `cmake --install` installs
# into $(BUILD_DIR)/.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
