# Installing and packaging: `make install` (PREFIX, DESTDIR), `make uninstall`,
# `make dist` (release archives and the Debian package under build/dist/) and
# `make test-dist`, which tries all three as a user would. What is installed,
# and where, is set in cmake/packaging.cmake.
PREFIX ?= /usr/local

RELEASE_PROGRAMS := mipshift mipscan
# The version is set in CMakeLists.txt; read from the build's cache once the
# build has configured (recipes expand this after their prerequisites ran).
MIPSHIFT_VERSION ?= $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(BUILD)/CMakeCache.txt)
DIST_DIR ?= $(BUILD)/dist
DIST_NAME = mipshift-$(MIPSHIFT_VERSION)
# The date of every file in the archives and the package, so that the same
# commit gives the same bytes: the last commit's, or in sources without git the
# changelog entry's. One in the environment wins (the rebuild check passes the
# first build's on).
SOURCE_DATE_EPOCH ?= $(shell git log -1 --format=%ct 2>/dev/null || \
    dpkg-parsechangelog -l packaging/deb/changelog -S Timestamp)
# The text files that the zip carries with CRLF line ends, for Notepad before
# Windows 10 1809; the tar.gz keeps them as they are.
DIST_TEXT_FILES := README.txt LICENSE.txt glfix-sample.ini

# cmake --install reads DESTDIR from the environment; made absolute, so that a
# relative one means the same here as on the command line.
CMAKE_INSTALL = DESTDIR="$(if $(DESTDIR),$(abspath $(DESTDIR)))" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# Everything that `make install` puts under PREFIX (bin, share/man and
# share/doc/mipshift as GNUInstallDirs names them); test-dist checks that
# uninstall leaves nothing behind.
INSTALLED_FILES := bin/mipshift bin/mipscan share/man/man1/mipshift.1.gz share/man/man1/mipscan.1.gz \
    share/doc/mipshift/README share/doc/mipshift/LICENSE share/doc/mipshift/examples/glfix.ini
# Earlier versions installed the manual pages uncompressed.
OLD_INSTALLED_FILES := share/man/man1/mipshift.1 share/man/man1/mipscan.1

.PHONY: install uninstall dist test-dist

install: build
	$(CMAKE_INSTALL) --component programs
	$(CMAKE_INSTALL) --component license

uninstall:
	rm -f $(foreach f,$(INSTALLED_FILES) $(OLD_INSTALLED_FILES),"$(DESTDIR)$(PREFIX)/$(f)")
	rmdir "$(DESTDIR)$(PREFIX)/share/doc/mipshift/examples" "$(DESTDIR)$(PREFIX)/share/doc/mipshift" 2>/dev/null || true

# One folder with the Linux and the Windows programs, the man pages, the users'
# README, the license and a sample configuration, packed as .tar.gz and as .zip
# (by packaging/pack_archives.py: sorted members, fixed owners, modes and
# dates); then the Debian package; SHA-256 sums of all three.
dist: build windows
	tools/check_test_deps.sh --no-install package
	rm -rf "$(DIST_DIR)"
	mkdir -p "$(DIST_DIR)/$(DIST_NAME)/linux-x86_64" "$(DIST_DIR)/$(DIST_NAME)/windows-x86_64" \
	    "$(DIST_DIR)/$(DIST_NAME)/man"
	@# mingw's strip dates the Windows programs by SOURCE_DATE_EPOCH, else by the clock.
	@export SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH); for p in $(RELEASE_PROGRAMS); do \
	    [ -f "$(WIN_BUILD)/$$p.exe" ] || { echo "$(WIN_BUILD)/$$p.exe is missing" >&2; exit 1; }; \
	    echo "packing $$p"; \
	    strip -o "$(DIST_DIR)/$(DIST_NAME)/linux-x86_64/$$p" "$(BUILD)/$$p" && \
	    $(MINGW)-strip -o "$(DIST_DIR)/$(DIST_NAME)/windows-x86_64/$$p.exe" "$(WIN_BUILD)/$$p.exe" && \
	    cp "$(BUILD)/man/$$p.1" "$(DIST_DIR)/$(DIST_NAME)/man/" || exit 1; \
	done
	@# .txt, so that a double click opens them on Windows.
	cp "$(BUILD)/README" "$(DIST_DIR)/$(DIST_NAME)/README.txt"
	cp LICENSE "$(DIST_DIR)/$(DIST_NAME)/LICENSE.txt"
	cp examples/glfix.ini "$(DIST_DIR)/$(DIST_NAME)/glfix-sample.ini"
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) packaging/pack_archives.py "$(DIST_DIR)" "$(DIST_NAME)" $(DIST_TEXT_FILES)
	@# Under umask 077, cpack would make the package's folders 0700.
	umask 022 && SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) cpack --config $(BUILD)/CPackConfig.cmake -B "$(abspath $(DIST_DIR))/deb" >/dev/null
	mv "$(DIST_DIR)"/deb/*.deb "$(DIST_DIR)/" && rm -rf "$(DIST_DIR)/deb"
	cd "$(DIST_DIR)" && sha256sum "$(DIST_NAME).tar.gz" "$(DIST_NAME).zip" mipshift_*.deb > SHA256SUMS
	@cat "$(DIST_DIR)/SHA256SUMS"

# `make install` and `make uninstall` into a scratch root, the Debian package
# unpacked into another (with lintian on it), and the Windows programs of the
# zip under wine: each runs both programs on the demo sample, and every program
# must be hardened. Then the release is built once more elsewhere and must give
# the same bytes. About a minute, most of it lintian and wine, plus the second
# build (about 7 minutes on a busy two-core machine, less than 3 of processor
# time); `make test` runs it after the sanitizer build.
TEST_EXTRAS += test-dist
RELEASE_CHECK = $(BUILD)/release-check

# The wine prefix is made by mk/windows.mk, read after this file.
test-dist: dist
	tools/check_test_deps.sh --no-install lintian
	$(MAKE) --no-print-directory $(WINE_E2E)/prefix/system.reg
	rm -rf "$(RELEASE_CHECK)" && mkdir -p "$(RELEASE_CHECK)"
	$(MAKE) --no-print-directory install DESTDIR="$(RELEASE_CHECK)/installed" PREFIX=/usr/local >/dev/null
	tests/release/check_install.sh "$(RELEASE_CHECK)/installed/usr/local" $(BUILD)/make_demo
	$(MAKE) --no-print-directory uninstall DESTDIR="$(RELEASE_CHECK)/installed" PREFIX=/usr/local >/dev/null
	@left=$$(find "$(RELEASE_CHECK)/installed" -type f); \
	if [ -n "$$left" ]; then echo "make uninstall left:" $$left >&2; exit 1; fi; echo "make uninstall removed every file"
	cd "$(DIST_DIR)" && sha256sum --quiet -c SHA256SUMS
	tests/release/check_deb.sh "$(DIST_DIR)"/mipshift_*.deb $(BUILD)/make_demo
	@# One wine server for all the runs: one that quits between two runs can
	@# drop the next run's connection ("Connection reset by peer").
	$(WINE_ENV) wineserver -p
	$(WINE_ENV) WINE="$(WINE)" OBJDUMP=$(MINGW)-objdump tests/release/check_archives.sh "$(DIST_DIR)/$(DIST_NAME)" $(BUILD)/make_demo || \
	    { $(WINE_ENV) wineserver -k; exit 1; }
	$(WINE_ENV) wineserver -k
	$(WINE_ENV) wineserver --wait
	SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH) tests/release/check_rebuild.sh . "$(DIST_DIR)" "$(RELEASE_CHECK)/rebuild"
