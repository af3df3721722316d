# Front door: `make`, `make test`, `make demo`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# What `make`, `make demo` and `make install` build: the programs and the
# sample maker (and the gzipped manual pages), none of the tests, so that they
# need no GoogleTest. They first check (as root on Debian: install) the
# packages of the build, as `make test` does its own.
PROGRAM_TARGETS := mipshift mipscan make_demo gzipped_docs

# Further checks that `make test` runs after the sanitizer build; files in mk/
# add their targets here.
TEST_EXTRAS :=

.PHONY: all build build-tests test test-quick test-unit test-asan demo clean

all: build

build:
	tools/check_test_deps.sh build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target $(PROGRAM_TARGETS)

# Everything, tests included, with warnings as errors, as CI builds it.
build-tests:
	tools/check_test_deps.sh --no-install build tests
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIPSHIFT_TESTS=ON -DMIPSHIFT_WERROR=ON >/dev/null
	cmake --build $(BUILD) -j $(JOBS)

# First the check (and, as root, the install) of every tool that the steps
# below need, so that nothing fails half-way for want of a package.
test:
	tools/check_test_deps.sh
	$(MAKE) --no-print-directory format-check
	$(MAKE) --no-print-directory include-check
	$(MAKE) --no-print-directory test-unit
	$(MAKE) --no-print-directory test-asan
	@for extra in $(TEST_EXTRAS); do $(MAKE) --no-print-directory $$extra || exit 1; done

# The everyday loop: builds the tests and runs those labelled quick, all but
# the fault sweeps and the browser's (tests/quick_labels.cmake); under a
# minute on two cores. `make test` runs everything.
test-quick: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -L quick -j $(JOBS)

test-unit: build-tests
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test-asan:
	tools/check_test_deps.sh --no-install build tests
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMIPSHIFT_SANITIZE=ON -DMIPSHIFT_TESTS=ON \
	    -DMIPSHIFT_WERROR=ON >/dev/null
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

demo: build
	tools/demo.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

-include $(sort $(wildcard mk/*.mk))
