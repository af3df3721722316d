# Installing and packaging: `make install` (PREFIX, DESTDIR), `make uninstall`,
# `make dist` (release archives under build/dist/). Each program that the build
# made is taken with its man page (from the build folder, where CMake puts the
# version into its title line); mipscan joins once it is built.
PREFIX  ?= /usr/local
BINDIR  ?= $(PREFIX)/bin
MANDIR  ?= $(PREFIX)/share/man/man1
INSTALL ?= install

RELEASE_PROGRAMS := mipshift mipscan
# The version is set in CMakeLists.txt; read from the build's cache once the
# build has configured (recipes expand this after their prerequisites ran).
MIPSHIFT_VERSION ?= $(shell sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(BUILD)/CMakeCache.txt)
DIST_DIR ?= $(BUILD)/dist
DIST_NAME = mipshift-$(MIPSHIFT_VERSION)

.PHONY: install uninstall dist

install: build
	$(INSTALL) -d "$(DESTDIR)$(BINDIR)" "$(DESTDIR)$(MANDIR)"
	@for p in $(RELEASE_PROGRAMS); do \
	    [ -f "$(BUILD)/$$p" ] || continue; \
	    echo "installing $$p"; \
	    $(INSTALL) -m 755 "$(BUILD)/$$p" "$(DESTDIR)$(BINDIR)/$$p" || exit 1; \
	    $(INSTALL) -m 644 "$(BUILD)/man/$$p.1" "$(DESTDIR)$(MANDIR)/$$p.1" || exit 1; \
	done

uninstall:
	@for p in $(RELEASE_PROGRAMS); do \
	    rm -f "$(DESTDIR)$(BINDIR)/$$p" "$(DESTDIR)$(MANDIR)/$$p.1"; \
	done

# One folder with the Linux and the Windows programs, the man pages, the
# README and a sample configuration, packed as .tar.gz and as .zip (cmake
# packs both, so no zip program is needed), with SHA-256 sums of the two.
dist: build windows
	rm -rf "$(DIST_DIR)"
	mkdir -p "$(DIST_DIR)/$(DIST_NAME)/linux-x86_64" "$(DIST_DIR)/$(DIST_NAME)/windows-x86_64" \
	    "$(DIST_DIR)/$(DIST_NAME)/man"
	@for p in $(RELEASE_PROGRAMS); do \
	    [ -f "$(BUILD)/$$p" ] || continue; \
	    [ -f "$(WIN_BUILD)/$$p.exe" ] || { echo "$(WIN_BUILD)/$$p.exe is missing" >&2; exit 1; }; \
	    echo "packing $$p"; \
	    strip -o "$(DIST_DIR)/$(DIST_NAME)/linux-x86_64/$$p" "$(BUILD)/$$p" && \
	    $(MINGW)-strip -o "$(DIST_DIR)/$(DIST_NAME)/windows-x86_64/$$p.exe" "$(WIN_BUILD)/$$p.exe" && \
	    cp "$(BUILD)/man/$$p.1" "$(DIST_DIR)/$(DIST_NAME)/man/" || exit 1; \
	done
	cp README.md "$(DIST_DIR)/$(DIST_NAME)/"
	cp examples/glfix.ini "$(DIST_DIR)/$(DIST_NAME)/glfix-sample.ini"
	cd "$(DIST_DIR)" && cmake -E tar czf "$(DIST_NAME).tar.gz" "$(DIST_NAME)"
	cd "$(DIST_DIR)" && cmake -E tar cf "$(DIST_NAME).zip" --format=zip "$(DIST_NAME)"
	cd "$(DIST_DIR)" && sha256sum "$(DIST_NAME).tar.gz" "$(DIST_NAME).zip" > SHA256SUMS
	@cat "$(DIST_DIR)/SHA256SUMS"
