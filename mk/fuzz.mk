# Fuzzing with libFuzzer (clang, ASan + UBSan), in a build folder of its own.
# `make fuzz` runs each target for FUZZ_SECONDS and reports; `make fuzz-short`
# runs each for FUZZ_SHORT_SECONDS and is part of `make test`, so that a
# regression in robustness fails CI.
FUZZ_BUILD         ?= build-fuzz
FUZZ_SECONDS       ?= 180
FUZZ_SHORT_SECONDS ?= 30
FUZZ_TARGETS       := cfgreader renamer pakwalk scanplan

TEST_EXTRAS += fuzz-short

.PHONY: fuzz fuzz-short fuzz-build clean-fuzz

fuzz-build:
	tools/check_test_deps.sh --no-install build fuzz
	cmake --no-warn-unused-cli -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ \
	    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIPSHIFT_FUZZ=ON -DMIPSHIFT_TESTS=OFF -DMIPSHIFT_BENCH=OFF \
	    -DMIPSHIFT_WERROR=ON >/dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target $(addprefix fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SECONDS) $(FUZZ_TARGETS)

fuzz-short: fuzz-build
	fuzz/run_fuzz.sh $(FUZZ_BUILD) $(FUZZ_SHORT_SECONDS) $(FUZZ_TARGETS)

clean: clean-fuzz
clean-fuzz:
	rm -rf $(FUZZ_BUILD)
