# Read by CTest with the test list (TEST_INCLUDE_FILES, see tests/CMakeLists.txt): asks a Qt Test
# executable for its cases (-datatags) and adds one CTest test per case, "suite:function(tag)",
# which runs only that case. Set before inclusion: suite, executable, environment, timeout, cmake.
if(NOT EXISTS "${executable}")
  add_test("${suite}" "${executable}") # not built: CTest reports it missing
  return()
endif()
execute_process(
  COMMAND "${cmake}" -E env ${environment} ASAN_OPTIONS=detect_leaks=0 "${executable}" -datatags
  OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  # Listing failed: one test that lists again, so the failure and its output are reported.
  add_test("${suite}:listing" "${executable}" -datatags)
  set_tests_properties("${suite}:listing" PROPERTIES ENVIRONMENT "${environment}")
  return()
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # "Class function" for a test function without data, "Class function tag" for each data row.
  if(NOT line MATCHES "^[^ ]+ ([^ ]+)( (.+))?$")
    continue()
  endif()
  set(function "${CMAKE_MATCH_1}")
  set(tag "${CMAKE_MATCH_3}")
  if(tag STREQUAL "")
    set(name "${suite}:${function}")
    set(selection "${function}")
  else()
    set(name "${suite}:${function}(${tag})")
    set(selection "${function}:${tag}")
  endif()
  add_test("${name}" "${executable}" "${selection}")
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${environment}" TIMEOUT "${timeout}")
endforeach()
