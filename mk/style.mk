# Code style: `make format` lays out every C++ source by .clang-format,
# `make format-check` fails on any source that it would change, `make tidy`
# runs clang-tidy with the checks in .clang-tidy on the program's own sources,
# `make include-check` holds the includes under src/ to the layer table of
# docs/ARCHITECTURE.md, `make globals-check` holds the process-wide values of
# the built objects to the list there. `make test` runs all but `make format`.
CLANG_FORMAT  ?= clang-format
RUN_CLANG_TIDY ?= run-clang-tidy
STYLE_DIRS    := src tests tools bench fuzz
STYLE_SOURCES  = $(shell find $(STYLE_DIRS) \( -name '*.cpp' -o -name '*.h' \) | sort)
# What clang-tidy reads: the sources of the two programs and of the map
# builder (tests and benchmarks have their own idioms, e.g. GoogleTest's macros).
TIDY_SOURCES  := '^$(abspath .)/(src|tools)/.*\.cpp$$'

.PHONY: format format-check tidy include-check

TEST_EXTRAS += tidy

format:
	tools/check_test_deps.sh --no-install format
	@echo "$(CLANG_FORMAT) -i (the .cpp and .h files under $(STYLE_DIRS))"
	@$(CLANG_FORMAT) -i $(STYLE_SOURCES)

format-check:
	tools/check_test_deps.sh --no-install format
	@echo "$(CLANG_FORMAT) --dry-run -Werror (the .cpp and .h files under $(STYLE_DIRS))"
	@$(CLANG_FORMAT) --dry-run -Werror $(STYLE_SOURCES)

# The compile commands of the normal build say how each file is compiled.
tidy: build
	tools/check_test_deps.sh --no-install tidy
	$(RUN_CLANG_TIDY) -quiet -p $(BUILD) -j $(JOBS) $(TIDY_SOURCES)

include-check:
	tools/check_includes.sh

# The process-wide values of the built objects against the list in docs/ARCHITECTURE.md.
.PHONY: globals-check
TEST_EXTRAS += globals-check
globals-check: build
	tools/check_globals.sh $(BUILD)
