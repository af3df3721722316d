# The release build as distributions make theirs: Debian's hardening flags (what
# dpkg-buildflags gives) on Linux, the linker's equivalents on Windows, and no
# folder of the build machine in the programs, so that the same commit gives
# the same bytes wherever it is built. The sanitizer and fuzzing builds go
# without: ASan replaces the checked libc functions that _FORTIFY_SOURCE calls.
option(MIPSHIFT_HARDEN "Hardening flags and build-folder-free paths (off with the sanitizers)" ON)

if(MIPSHIFT_HARDEN AND NOT MIPSHIFT_SANITIZE AND NOT MIPSHIFT_FUZZ)
  # The last map that matches wins: the build folder may lie inside the sources.
  add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
  # ccache's base_dir hands the compiler paths relative to the build folder,
  # which no map above matches: the programs would then depend on where the
  # build folder lies. The release build keeps ccache but not that rewriting.
  if(CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
    set(CMAKE_CXX_COMPILER_LAUNCHER env CCACHE_BASEDIR= ${CMAKE_CXX_COMPILER_LAUNCHER})
  endif()
  if(WIN32)
    # Address space randomisation (64-bit too), no code in data pages, and no
    # link time in the header.
    add_link_options(LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va
                     LINKER:--no-insert-timestamp)
  else()
    add_compile_options(-fstack-protector-strong -fstack-clash-protection -Werror=format-security)
    # Control-flow protection (CET) is for x86 alone; hardening-check asks for it there.
    include(CheckCXXCompilerFlag)
    check_cxx_compiler_flag(-fcf-protection MIPSHIFT_HAS_CF_PROTECTION)
    if(MIPSHIFT_HAS_CF_PROTECTION)
      add_compile_options(-fcf-protection)
    endif()
    # The checked libc functions come in only with optimisation; glibc warns
    # about the macro without it (a Debug build).
    add_compile_options($<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE> $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported()
    add_link_options(LINKER:-z,relro LINKER:-z,now)
  endif()
endif()
