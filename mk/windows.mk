# Windows: `make windows` cross-compiles static .exe files with Debian's
# mingw-w64 (package g++-mingw-w64-x86-64-posix) into build-windows/;
# `make test-wine` runs the platform check and the end-to-end scenarios
# against them under wine (packages wine, wine64), headless, and compares each
# Windows program with its native build. `make test` runs test-wine after the
# sanitizer build.
WIN_BUILD ?= build-windows
WINE_E2E  ?= build-wine-e2e
WINE      ?= wine
MINGW     ?= x86_64-w64-mingw32
# Built beside the programs; the release's rebuild check needs only the programs.
WIN_CHECK_TARGETS ?= platform_check

# One prefix for every run, made once; nothing in it needs a display.
# mscoree and mshtml are turned off so that wine never offers to install its
# .NET and HTML engines.
WINE_ENV = env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
           WINEPREFIX="$(abspath $(WINE_E2E))/prefix"

TEST_EXTRAS += test-wine

.PHONY: windows test-wine clean-windows

windows:
	tools/check_test_deps.sh --no-install build windows
	cmake --no-warn-unused-cli -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	    -DCMAKE_BUILD_TYPE=Release -DMIPSHIFT_TESTS=OFF -DMIPSHIFT_BENCH=OFF -DMIPSHIFT_WERROR=ON >/dev/null
	@# The programs: mipscan joins as soon as the tree has its target.
	@programs=$$(cmake --build $(WIN_BUILD) --target help | sed -n 's/^\.\.\. \(mipshift\|mipscan\)$$/\1/p'); \
	echo "Windows programs:" $$programs; \
	cmake --build $(WIN_BUILD) -j $(JOBS) --target $$programs $(WIN_CHECK_TARGETS)
	@# Static means no DLL of the compiler's runtime (libstdc++, libgcc, winpthread).
	@for exe in $(WIN_BUILD)/*.exe; do \
	    dlls=$$($(MINGW)-objdump -p $$exe | sed -n 's/^\tDLL Name: //p' | tr '\n' ' '); \
	    echo "$$exe needs: $$dlls"; \
	    case "$$dlls" in *lib*) echo "$$exe is not static" >&2; exit 1;; esac; \
	done

# About 15 s once. Without the 32-bit wine, wineboot says it cannot start the
# 32-bit rundll32; the programs are 64-bit and need none of it.
$(WINE_E2E)/prefix/system.reg:
	tools/check_test_deps.sh --no-install wine
	mkdir -p $(WINE_E2E)
	$(WINE_ENV) $(WINE) wineboot --init >$(WINE_E2E)/wineboot.log 2>&1 || { cat $(WINE_E2E)/wineboot.log; exit 1; }
	$(WINE_ENV) wineserver --wait

# The end-to-end program comes from the native test build.
test-wine: build-tests windows $(WINE_E2E)/prefix/system.reg
	cd $(WINE_E2E) && $(WINE_ENV) $(WINE) $(abspath $(WIN_BUILD))/platform_check.exe
	$(WINE_ENV) MIPSHIFT_BINARY="$(abspath $(WIN_BUILD))/mipshift.exe" MIPSHIFT_LAUNCHER="$(WINE)" \
	    $(BUILD)/tests/mipshift_e2e --gtest_filter='EndToEnd.*:RealMaps.*'
	@# Each Windows program against its native build on the demo sample: the
	@# same output, status and files, byte for byte.
	rm -rf $(WINE_E2E)/sample && $(BUILD)/make_demo $(WINE_E2E)/sample >/dev/null
	$(WINE_ENV) WINE="$(WINE)" tests/windows/same_as_native.sh $(WINE_E2E)/sample \
	    "$(abspath $(BUILD))/mipshift" "$(abspath $(WIN_BUILD))/mipshift.exe" -c byhand.ini -y
	@if [ -f $(WIN_BUILD)/mipscan.exe ]; then \
	    $(WINE_ENV) WINE="$(WINE)" WINDOWS_TEXT=1 tests/windows/same_as_native.sh $(WINE_E2E)/sample \
	        "$(abspath $(BUILD))/mipscan" "$(abspath $(WIN_BUILD))/mipscan.exe" -l -w clashes.ini . || exit 1; \
	fi
	$(WINE_ENV) wineserver --wait

clean: clean-windows
clean-windows:
	rm -rf $(WIN_BUILD) $(WINE_E2E)
