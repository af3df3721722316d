# What `make install` and the Debian package of `make dist` install (see
# mk/release.mk). Three components: "programs" (both programs, their manual
# pages, the users' README and the sample configuration) goes everywhere;
# "license" (the GPL text) only into `make install`, since the package carries
# the license in its copyright file, as Debian wants; "debian" (that copyright
# file, the package's changelog and lintian's overrides) only into the package.
include(GNUInstallDirs)
# Installing builds nothing: `make install` and `make dist` build what they
# install first, and cpack would otherwise build every test and benchmark.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# Manual pages gzipped as Debian ships them (man reads both forms); -n keeps
# the name and time out of the gzip header, so that a rebuild gives the same bytes.
set(mipshift_gzipped)
foreach(doc man/mipshift.1 man/mipscan.1 changelog.Debian)
  set(gz ${CMAKE_CURRENT_BINARY_DIR}/${doc}.gz)
  if(doc STREQUAL "changelog.Debian")
    set(src ${CMAKE_CURRENT_SOURCE_DIR}/packaging/deb/changelog)
  else()
    set(src ${CMAKE_CURRENT_BINARY_DIR}/${doc})
  endif()
  add_custom_command(OUTPUT ${gz} COMMAND sh -c "gzip -9nc '${src}' > '${gz}'" DEPENDS ${src} VERBATIM)
  list(APPEND mipshift_gzipped ${gz})
endforeach()
add_custom_target(gzipped_docs ALL DEPENDS ${mipshift_gzipped})

# The programs as installed and packed carry no .comment section: only the
# compilers' versions, which lintian calls unneeded (strip leaves it in).
if(CMAKE_OBJCOPY)
  foreach(program mipshift mipscan)
    add_custom_command(TARGET ${program} POST_BUILD COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment
                       $<TARGET_FILE:${program}> VERBATIM)
  endforeach()
endif()

install(TARGETS mipshift mipscan RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/man/mipshift.1.gz ${CMAKE_CURRENT_BINARY_DIR}/man/mipscan.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/README DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT programs)
install(FILES examples/glfix.ini DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT programs)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
install(FILES packaging/deb/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian)
install(FILES packaging/deb/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME mipshift COMPONENT debian)

# The package's version is the changelog's latest entry: the program's version
# and a revision that counts the packages made of it (1.00-1, 1.00-2, ...).
# Releases keep two digits after the point: dpkg compares 1.1 and 1.01 as equal.
file(STRINGS packaging/deb/changelog mipshift_changelog_top LIMIT_COUNT 1)
if(NOT mipshift_changelog_top MATCHES "^mipshift \\(([^)-]+)-([^)]+)\\)")
  message(FATAL_ERROR "packaging/deb/changelog: its first line names no version: ${mipshift_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/deb/changelog: its latest entry is for ${CMAKE_MATCH_1}, the program is "
                      "${PROJECT_VERSION}; add an entry for ${PROJECT_VERSION}-1 at the top")
endif()
set(CPACK_DEBIAN_PACKAGE_RELEASE ${CMAKE_MATCH_2})
set(MIPSHIFT_DEB_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})
# The users' README with the versions of this release, as plain text: its
# Markdown without the marks of code and bold, which Notepad and less would
# show as they are; `make dist` packs it too, as README.txt.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS docs/README-users.md)
file(READ docs/README-users.md mipshift_users_readme)
string(REPLACE "**" "" mipshift_users_readme "${mipshift_users_readme}")
string(REPLACE "`" "" mipshift_users_readme "${mipshift_users_readme}")
file(CONFIGURE OUTPUT README CONTENT "${mipshift_users_readme}" @ONLY)
# The maintainer is the one who signed that entry.
file(STRINGS packaging/deb/changelog mipshift_changelog_trailer REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- (.*>)  .*$" "\\1" CPACK_DEBIAN_PACKAGE_MAINTAINER "${mipshift_changelog_trailer}")

set(CPACK_GENERATOR DEB)
# The description quotes the engine's message.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME mipshift)
set(CPACK_PACKAGE_VENDOR "The Mipshift project")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "rename textures in Quake maps to avoid cache mismatch errors
The OpenGL versions of Quake and QuakeWorld keep every texture by its
name for the whole session and stop with \"GL_LoadTexture: cache
mismatch\" when two maps use one name for textures of different sizes.

mipscan finds such clashing names (and names shared by different
pictures) in .bsp maps and .pak archives, writes a configuration that
removes them, and checks a configuration before it is used. mipshift
renames the textures in place, following that configuration: it
rewrites only the 16-byte name fields of the texture headers, never
changes a file's length, and undoes its renames with -u.")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
# One package of the two components that belong in it.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL programs debian)
include(CPack)
