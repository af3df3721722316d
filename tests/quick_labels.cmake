# Read by CTest once the tests of both programs are discovered (their names
# are in mipshift_tests_TESTS and mipshift_e2e_TESTS): every test but the
# slow ones gets the label `quick`, so that `ctest -L quick` (make test-quick)
# is the everyday loop. Slow: the sweeps that fail each system call or each
# allocation in turn, and the pages as headless Chromium draws them.
set(slow_e2e_tests "^(SyscallFaults|ScanSyscallFaults|AllocFaults|HtmlPage)\\.")
foreach(name IN LISTS mipshift_tests_TESTS)
  set_tests_properties("${name}" PROPERTIES LABELS quick)
endforeach()
foreach(name IN LISTS mipshift_e2e_TESTS)
  if(NOT name MATCHES "${slow_e2e_tests}")
    set_tests_properties("${name}" PROPERTIES LABELS quick)
  endif()
endforeach()
