# Run by ctest before the tests (from the include file corvane_add_test
# writes): lists the cases of one test executable and registers them, one
# ctest test per gtest suite, whose process runs the suite's cases one after
# another (testing/test_main.cpp gives each case fresh storage and the
# environment the process started with). The cases that need a process of
# their own (OWN_PROCESS, WAITING) are registered one by one, as before; a
# WAITING name without a case (Suite) keeps its suite in one process that
# takes no "cpus" slot.
# Patterns are gtest's: Suite.Case, Suite.*, with * and ? as wildcards.

function(corvane_test_pattern_regex out)
  set(regexes "")
  foreach(pattern IN LISTS ARGN)
    string(REGEX REPLACE "([][+.^$(){}|\\\\])" "\\\\\\1" regex "${pattern}")
    string(REPLACE "*" ".*" regex "${regex}")
    string(REPLACE "?" "." regex "${regex}")
    list(APPEND regexes "^${regex}$")
  endforeach()
  list(JOIN regexes "|" joined)
  set(${out} "${joined}" PARENT_SCOPE)
endfunction()

function(corvane_test_argument_text out)
  set(text "")
  foreach(arg IN LISTS ARGN)
    string(APPEND text " [==[${arg}]==]")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

function(corvane_write_test_batches)
  cmake_parse_arguments(B "" "EXECUTABLE;PREFIX;TIMEOUT;WORKING_DIRECTORY;CTEST_FILE"
    "EXECUTOR;EXTRA_ARGS;ENVIRONMENT;OWN_PROCESS;WAITING;LEAVE_OUT" ${ARGN})
  # Listing needs no launcher: it runs no case.
  execute_process(COMMAND "${B_EXECUTABLE}" --gtest_list_tests
    WORKING_DIRECTORY "${B_WORKING_DIRECTORY}"
    TIMEOUT 60
    OUTPUT_VARIABLE listing ERROR_VARIABLE listing_error RESULT_VARIABLE listing_result)
  if(NOT listing_result EQUAL 0)
    string(REPLACE "\n" "\n    " listing_error "${listing_error}")
    message(FATAL_ERROR "Listing the cases of ${B_EXECUTABLE} failed (${listing_result}):\n    ${listing_error}")
  endif()
  set(waiting_cases "")
  set(waiting_suites "")
  foreach(pattern IN LISTS B_WAITING)
    if(pattern MATCHES "\\.")
      list(APPEND waiting_cases "${pattern}")
    else()
      list(APPEND waiting_suites "${pattern}")
    endif()
  endforeach()
  corvane_test_pattern_regex(own_regex ${B_OWN_PROCESS} ${waiting_cases})
  corvane_test_pattern_regex(waiting_regex ${waiting_cases})
  corvane_test_pattern_regex(waiting_suite_regex ${waiting_suites})
  corvane_test_pattern_regex(leave_regex ${B_LEAVE_OUT})

  # Suites in the order they are declared, each with its batched cases.
  set(suites "")
  set(single "")
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suite "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #]+)\\.")
      set(suite "${CMAKE_MATCH_1}")
      string(MAKE_C_IDENTIFIER "${suite}" suite_id)
      set(cases_${suite_id} "")
      list(APPEND suites "${suite}")
    elseif(line MATCHES "^  ([^ #]+)" AND suite)
      set(name "${suite}.${CMAKE_MATCH_1}")
      if(leave_regex AND name MATCHES "${leave_regex}")
        continue()
      endif()
      if(own_regex AND name MATCHES "${own_regex}")
        list(APPEND single "${name}")
      else()
        list(APPEND cases_${suite_id} "${name}")
      endif()
    endif()
  endforeach()

  corvane_test_argument_text(launch ${B_EXECUTOR} "${B_EXECUTABLE}")
  corvane_test_argument_text(extra ${B_EXTRA_ARGS})
  # One value: set_tests_properties takes a property and its value in pairs.
  list(JOIN B_ENVIRONMENT ";" environment)
  set(environment " [==[${environment}]==]")
  set(script "")
  macro(corvane_register test_name filter count computing)
    # A case's whole limit for the first, a quarter of it for each further one.
    math(EXPR timeout "${B_TIMEOUT} + ${B_TIMEOUT} * (${count} - 1) / 4")
    # In seconds, as ctest's measured costs: about a tenth per case until a
    # run has measured it (scripts/test seeds the long ones).
    math(EXPR cost_whole "${count} / 10")
    math(EXPR cost_tenths "${count} % 10")
    set(cost "${cost_whole}.${cost_tenths}")
    string(APPEND script "add_test([==[${test_name}]==]${launch} [==[--gtest_filter=${filter}]==]${extra})\n"
      "set_tests_properties([==[${test_name}]==] PROPERTIES WORKING_DIRECTORY [==[${B_WORKING_DIRECTORY}]==]"
      " TIMEOUT ${timeout} COST ${cost} ENVIRONMENT${environment}")
    if("${computing}" STREQUAL "TRUE")
      string(APPEND script " RESOURCE_GROUPS cpus:1")
    endif()
    string(APPEND script ")\n")
  endmacro()
  foreach(suite IN LISTS suites)
    string(MAKE_C_IDENTIFIER "${suite}" suite_id)
    list(LENGTH cases_${suite_id} count)
    if(count EQUAL 0)
      continue()
    elseif(count EQUAL 1)
      set(test_name "${B_PREFIX}${cases_${suite_id}}")
    else()
      set(test_name "${B_PREFIX}${suite}")
    endif()
    list(JOIN cases_${suite_id} ":" filter)
    set(computing TRUE)
    if(waiting_suite_regex AND suite MATCHES "${waiting_suite_regex}")
      set(computing FALSE)
    endif()
    corvane_register("${test_name}" "${filter}" ${count} ${computing})
  endforeach()
  foreach(name IN LISTS single)
    set(computing TRUE)
    if(waiting_regex AND name MATCHES "${waiting_regex}")
      set(computing FALSE)
    endif()
    corvane_register("${B_PREFIX}${name}" "${name}" 1 ${computing})
  endforeach()
  file(WRITE "${B_CTEST_FILE}" "${script}")
endfunction()
