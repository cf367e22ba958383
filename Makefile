# The two commands of the quick start. Each configures and builds what it
# needs, so either works alone on a fresh clone.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
BUILD_DIR ?= build
SANITIZE_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
# Seconds per fuzz target: `make fuzz`, and the smoke run of `make test`.
FUZZ_SECONDS ?= 60
FUZZ_SMOKE_SECONDS ?= 5

.PHONY: all packages build build-sanitized build-fuzz demo test fuzz fuzz-smoke package clean \
  fault-injection coverage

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
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(COVERAGE_DIR) demo

# ---- Fault injection and coverage --------------------------------------------
# `make fault-injection`: every call of the text layer failing in turn, in
# both builds, with the count of runs per program and call. `make coverage`:
# line coverage of console_text/ under every test and the whole sweep; gcov's
# own messages are kept off the programs' standard streams, and the report
# is printed whatever the tests say (`make test` judges them).
COVERAGE_DIR ?= build-coverage
FAULT_SWEEP = rm -rf $(1)/fault-injection-counts && FAULT_INJECTION_ALL=1 \
  ctest --test-dir $(1) -R FaultInjection --output-on-failure -j $(JOBS)
fault-injection: build build-sanitized
	$(call FAULT_SWEEP,$(BUILD_DIR)) && cat $(BUILD_DIR)/fault-injection-counts/*.txt
	$(call FAULT_SWEEP,$(SANITIZE_DIR)) && cat $(SANITIZE_DIR)/fault-injection-counts/*.txt

coverage: packages
	cmake -S . -B $(COVERAGE_DIR) -DCMAKE_BUILD_TYPE=Debug -DJUDGING_WERROR=ON -DCMAKE_CXX_FLAGS=--coverage
	cmake --build $(COVERAGE_DIR) -j $(JOBS)
	find $(COVERAGE_DIR) -name '*.gcda' -delete
	GCOV_ERROR_FILE=/dev/null FAULT_INJECTION_ALL=1 ctest --test-dir $(COVERAGE_DIR) --output-on-failure -j $(JOBS) || true
	gcovr -r . --filter 'console_text/[^/]*$$' $(COVERAGE_DIR)

# ---- Package ----------------------------------------------------------------
# `make package` writes the .deb of everything `cmake --install` installs
# into $(BUILD_DIR)/, then lintian checks it when it is installed: an error
# fails the target, warnings are shown (docs/development.md lists those that stay).
package: build
	cd $(BUILD_DIR) && cpack -G DEB
	@if command -v lintian >/dev/null; then \
	  lintian --fail-on error $(BUILD_DIR)/judging-package_*.deb; \
	else echo "lintian is not installed: the package is not checked"; fi
