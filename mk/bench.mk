# `make bench`: writes sparse archives of 2,000 maps (one over 2 GiB) and the
# scaling inputs under $(BENCH_BUILD)/bench/data, runs the programs on them
# with their I/O and memory measured (mipshift in test, normal and undo mode,
# beside the floor: bench/bench_floor, the least work on the same archive;
# mipscan -l likewise; the system calls per texture header with strace where
# it is installed; 10x the work against a tenth of it; mipscan's memory for a
# map of 5 million absent texture slots and for one of a million bare 0x0
# texture headers, and -l --html of 40,000 maps against 10,000, beside the
# plain scan; the processor time of --html and of -l --html against the text
# report alone on 240 maps in five folders; mipscan plain, -l, -s, --json and
# --html beside the floor's collection scan on generated collections of a
# player's shape, 250 and 1,000 maps, warm and cold, and 2,500 maps and one
# archive of 10,000 in a group of their own), prints the figures and a
# PASS/FAIL line per target, and deletes the data again. Not part of
# `make test`. A Release build of its own, without the tests, so that a fresh
# clone needs only the compiler and CMake. BENCH_ROWS names the groups of
# rows to run, e.g. `make bench BENCH_ROWS="scan-cost page"` (run_bench
# without arguments lists them); empty, every group runs.
BENCH_BUILD ?= build-bench
BENCH_DATA = $(BENCH_BUILD)/bench/data
BENCH_ROWS ?=

.PHONY: bench clean-bench
bench:
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DMIPSHIFT_TESTS=OFF >/dev/null
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target mipshift mipscan make_bench bench_floor run_bench
	@trap 'rm -rf $(BENCH_DATA)' EXIT INT TERM; \
	rm -rf $(BENCH_DATA) && mkdir -p $(BENCH_DATA) && \
	$(BENCH_BUILD)/bench/make_bench $(BENCH_DATA) && echo && \
	$(BENCH_BUILD)/bench/run_bench $(BENCH_BUILD)/mipshift $(BENCH_BUILD)/mipscan \
	    $(BENCH_BUILD)/bench/bench_floor $(BENCH_DATA) $(BENCH_ROWS)

clean: clean-bench
clean-bench:
	rm -rf $(BENCH_BUILD)
