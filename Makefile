# The two commands of the quick start. Each configures and builds what it
# needs, so either works alone on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan

.PHONY: all build build-sanitized demo test clean packages package

all: build

build: packages
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJUDGING_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS)

build-sanitized: packages
	cmake -S . -B $(SANITIZE_DIR) -DCMAKE_BUILD_TYPE=Debug -DJUDGING_SANITIZE=ON -DJUDGING_WERROR=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)

PROGRAMS = root_solver root_checker details_checker abc_checker

demo:
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release -DJUDGING_WERROR=ON
	cmake --build $(BUILD_DIR) -j $(JOBS) --target $(PROGRAMS)
	sh examples/demo.sh $(BUILD_DIR)/bin demo

test: build build-sanitized
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) demo

# ---- Package: manual pages and the Debian package ---------------------------
# The builds make a manual page of each program with help2man (a Debian
# package), installed here when it is missing; `make package` writes the .deb
# of everything `cmake --install` installs into $(BUILD_DIR)/.
BUILD_PACKAGES = help2man

packages:
	@missing=""; \
	for package in $(BUILD_PACKAGES); do \
	  dpkg -s $$package >/dev/null 2>&1 || missing="$$missing $$package"; \
	done; \
	if [ -n "$$missing" ]; then \
	  as_root=""; [ "$$(id -u)" -eq 0 ] || as_root=sudo; \
	  echo "installing:$$missing"; \
	  $$as_root apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $$as_root apt-get install -y --no-install-recommends $$missing; \
	fi

package: build
	cd $(BUILD_DIR) && cpack -G DEB
