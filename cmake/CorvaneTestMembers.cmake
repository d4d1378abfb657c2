# Run by ctest before the tests, for an executable whose tests run in
# different ways (their own launcher, time limit or locales; SUITE in
# corvane_add_test): finds each gtest suite's test by the source file its
# cases are written in, so each test's suites are registered as that test
# asks and the other tests' are left out.

# Sets <out> to the way (0, 1, ...) whose sources (FILES_<i> in the
# caller) end in FILE, or to "" if none does.
function(_corvane_test_file_owner out file last)
  string(LENGTH "${file}" file_length)
  foreach(i RANGE ${last})
    foreach(source IN LISTS F_FILES_${i})
      string(LENGTH "/${source}" tail_length)
      if(file_length LESS tail_length)
        continue()
      endif()
      math(EXPR start "${file_length} - ${tail_length}")
      string(SUBSTRING "${file}" ${start} -1 tail)
      if(tail STREQUAL "/${source}")
        set(${out} ${i} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# corvane_test_member_suites(EXECUTABLE exe WORKING_DIRECTORY dir LISTING file
#                            COUNT n FILES_0 source ... FILES_1 source ...)
# FILES_<i> are the sources of the i-th way of running (paths below the
# source tree). Sets corvane_test_leave_out_<i> in the caller: the patterns
# (Suite.*) of every suite that belongs to another way.
function(corvane_test_member_suites)
  cmake_parse_arguments(M "" "EXECUTABLE;WORKING_DIRECTORY;LISTING;COUNT" "" ${ARGN})
  math(EXPR last "${M_COUNT} - 1")
  set(keywords "")
  foreach(i RANGE ${last})
    list(APPEND keywords FILES_${i})
  endforeach()
  cmake_parse_arguments(F "" "" "${keywords}" ${ARGN})
  execute_process(COMMAND "${M_EXECUTABLE}" --gtest_list_tests "--gtest_output=json:${M_LISTING}"
    WORKING_DIRECTORY "${M_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_QUIET ERROR_VARIABLE listing_error RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0 OR NOT EXISTS "${M_LISTING}")
    message(FATAL_ERROR "Listing the cases of ${M_EXECUTABLE} failed (${listing_result}):\n    ${listing_error}")
  endif()
  file(READ "${M_LISTING}" listing)
  foreach(i RANGE ${last})
    set(suites_${i} "")
  endforeach()
  string(JSON suite_count LENGTH "${listing}" testsuites)
  if(suite_count GREATER 0)
    math(EXPR last_suite "${suite_count} - 1")
    foreach(s RANGE ${last_suite})
      string(JSON suite GET "${listing}" testsuites ${s})
      string(JSON name GET "${suite}" name)
      string(JSON case_count LENGTH "${suite}" testsuite)
      math(EXPR last_case "${case_count} - 1")
      set(owner "")
      foreach(c RANGE ${last_case})
        string(JSON file GET "${suite}" testsuite ${c} file)
        # The compiler names the file as the unity unit includes it
        # (.../../shared/x/tests/a_test.cpp), or by its whole path.
        set(file "/${file}")
        string(MAKE_C_IDENTIFIER "${file}" file_id)
        if(NOT DEFINED owner_of_${file_id})
          _corvane_test_file_owner(owner_of_${file_id} "${file}" ${last})
        endif()
        set(found "${owner_of_${file_id}}")
        if(found STREQUAL "")
          message(FATAL_ERROR "${M_EXECUTABLE}: the cases of ${name} are written in ${file}, "
            "which no test of this executable names among its sources")
        endif()
        if(NOT owner STREQUAL "" AND NOT owner STREQUAL found)
          message(FATAL_ERROR "${M_EXECUTABLE}: the suite ${name} has cases in the sources of two tests "
            "that run in different ways; give one of them another suite name")
        endif()
        set(owner ${found})
      endforeach()
      list(APPEND suites_${owner} "${name}.*")
    endforeach()
  endif()
  foreach(i RANGE ${last})
    set(others "")
    foreach(j RANGE ${last})
      if(NOT i EQUAL j)
        list(APPEND others ${suites_${j}})
      endif()
    endforeach()
    set(corvane_test_leave_out_${i} "${others}" PARENT_SCOPE)
  endforeach()
endfunction()
