# corvane_add_test(NAME name SOURCES ... LIBS ... [GUI] [SESSION_BUS] [KEYRING] [NO_PCH]
#                  [WAITING Suite.Case ...] [OWN_LOCALE Suite.Case ...])
# NO_PCH: the target builds with other code-generation flags (sanitizers).
# OWN_LOCALE: cases that choose the interface language through the
# environment themselves, which Qt reads only while the process is in the C
# locale; they stay out of the run under pl_PL.UTF-8 (below).
# WAITING: cases that spend their time waiting, not computing (mDNS probing,
# retries against a closed port, another process's start). Every other case
# takes one of the "cpus" slots scripts/test offers ctest, so no more of them
# run at once than there are cores; waiting cases take none and run beside
# them instead of holding a core idle.
# OWN_PROCESS: cases (or Suite.*) that need a process of their own (they set
# the environment before an application object exists, or keep process-wide
# state no case can put back); every other suite's cases run in one process
# per suite, each case with fresh isolated storage (cmake/CorvaneTestBatches.cmake).
# One gtest executable per component.
include(GoogleTest)
enable_testing()

# Two precompiled headers shared by every test executable (REUSE_FROM): one
# for the core side, one with the Qt headers the application side uses. They
# are built with the flags every test unit has, so each test source only
# parses its own headers. Qt stays out of the core one: its keyword macros
# (emit, slots, signals) must not leak into plain C++ code.
if(CORVANE_BUILD_TESTS)
  set(corvane_test_pch_common <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp>
    <algorithm> <atomic> <chrono> <cmath> <cstdlib> <filesystem> <fstream> <functional>
    <limits> <map> <memory> <mutex> <optional> <set> <sstream> <string> <string_view>
    <thread> <vector>)
  # Executables, so the headers are compiled as position-independent
  # executable code exactly like the tests that reuse them.
  file(WRITE ${CMAKE_BINARY_DIR}/corvane_test_pch.cpp "int main() { return 0; }\n")
  foreach(kind core qt)
    add_executable(corvane_test_pch_${kind} ${CMAKE_BINARY_DIR}/corvane_test_pch.cpp)
    target_link_libraries(corvane_test_pch_${kind} PRIVATE GTest::gmock nlohmann_json::nlohmann_json Threads::Threads)
    target_compile_definitions(corvane_test_pch_${kind} PRIVATE CORVANE_TEST_BUILD=1)
    # Some libraries bring -pthread (_REENTRANT) and some don't; every test
    # gets it, so one header set fits all of them.
    target_compile_options(corvane_test_pch_${kind} PRIVATE -pthread)
  endforeach()
  target_precompile_headers(corvane_test_pch_core PRIVATE ${corvane_test_pch_common})
  target_link_libraries(corvane_test_pch_qt PRIVATE Qt6::Core)
  target_precompile_headers(corvane_test_pch_qt PRIVATE ${corvane_test_pch_common}
    <QByteArray> <QCoreApplication> <QDateTime> <QDeadlineTimer> <QDir> <QFile> <QJsonArray>
    <QJsonDocument> <QJsonObject> <QList> <QObject> <QString> <QTimer> <QVariant>)
endif()

# The core's executables that also run under the Polish locale (below): those
# that read and write numbers in documents. The tests of shared, app, widget
# and platform take part by their folder.
set(CORVANE_COMMA_LOCALE_CORE_TESTS core_json_tests core_truth_tests core_mobile_tests core_hostsync_tests
  core_connectors_tests core_rules_tests)

# The properties of a computing test that is not added by corvane_add_test
# (a script, a test discovered by hand): one of scripts/test's "cpus" slots.
set(CORVANE_COMPUTING_TEST_PROPERTIES RESOURCE_GROUPS cpus:1)

set(CORVANE_TEST_BATCHES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CorvaneTestBatches.cmake)
# For its way of quoting arguments into a generated script.
include(${CORVANE_TEST_BATCHES_SCRIPT})

# Registers the cases of TARGET when ctest starts (the list is taken again
# whenever the executable is newer than it), as CorvaneTestBatches.cmake
# groups them.
function(corvane_test_batches target suffix)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix})
  corvane_test_argument_text(arguments ${ARGN})
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(NOT EXISTS \"${base}_batches.cmake\" OR
     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR
     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\" OR
     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"${CORVANE_TEST_BATCHES_SCRIPT}\")
    include(\"${CORVANE_TEST_BATCHES_SCRIPT}\")
    corvane_write_test_batches(CTEST_FILE \"${base}_batches.cmake\"${arguments})
  endif()
  include(\"${base}_batches.cmake\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

function(corvane_add_test)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;SESSION_BUS;KEYRING;NO_PCH" "NAME;TIMEOUT" "SOURCES;LIBS;WAITING;OWN_LOCALE;OWN_PROCESS"
    ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_testing GTest::gmock)
  # Most tests declare no QObject of their own: without moc sources their
  # meta-object step only costs a compiler run and a scan per target.
  set(needs_moc OFF)
  foreach(source IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    if(EXISTS "${source}")
      file(STRINGS "${source}" moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
      if(moc_lines)
        set(needs_moc ON)
        break()
      endif()
    endif()
  endforeach()
  if(NOT needs_moc)
    set_target_properties(${T_NAME} PROPERTIES AUTOMOC OFF)
  endif()
  target_compile_definitions(${T_NAME} PRIVATE CORVANE_TEST_BUILD=1)
  # Tests that link anything Qt-based take the Qt header set.
  set(pch core)
  set(core_named OFF)
  foreach(lib IN LISTS T_LIBS)
    if(lib MATCHES "^Qt6::|^corvane_(shared|app|storage|platform_qt|platform_kit|kit_widgets|today_screen|relay|sync|signin)")
      set(pch qt)
    endif()
    if(lib MATCHES "^corvane_core|^bindings_fake_core$")
      set(core_named ON)
    endif()
  endforeach()
  # The shared library's meta-object unit (one for all its QObject classes)
  # reaches the wrappers of the core's entry points, so a test of shared or
  # application code links the core's test library unless it names a core.
  if(pch STREQUAL "qt" AND NOT core_named AND "${T_LIBS}" MATCHES "corvane_")
    target_link_libraries(${T_NAME} PRIVATE corvane_core_testing)
  endif()
  if(NOT T_NO_PCH)
    target_precompile_headers(${T_NAME} REUSE_FROM corvane_test_pch_${pch})
    target_compile_options(${T_NAME} PRIVATE -pthread)
    # A test's moc unit is nearly always empty (its moc files are included
    # by the test sources); loading the 200 MB header into it cost seconds.
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${T_NAME} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  # Instrumented code runs a few times slower (the thread sanitizer most).
  if(CORVANE_SANITIZE MATCHES "thread")
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 4")
  elseif(CORVANE_SANITIZE)
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 2")
  endif()
  set(launcher "")
  if(T_KEYRING)
    set(launcher "${PROJECT_SOURCE_DIR}/scripts/with-keyring")
  elseif(T_SESSION_BUS)
    set(launcher dbus-run-session --)
  endif()
  if(launcher)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  # A launcher set around the call (a display, a bus) counts as well.
  get_property(launcher TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR)
  set(batch_arguments EXECUTABLE "$<TARGET_FILE:${T_NAME}>" EXECUTOR ${launcher}
    TIMEOUT ${T_TIMEOUT} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" ENVIRONMENT QT_QPA_PLATFORM=offscreen
    WAITING ${T_WAITING})
  corvane_test_batches(${T_NAME} "" PREFIX "${T_NAME}." ${batch_arguments}
    OWN_PROCESS ${T_OWN_PROCESS} ${T_OWN_LOCALE})
  # Every case once more under a real Polish locale, as a person's desktop
  # has it (decimal comma, Polish texts): machine data read and written there
  # must be the same as under C. The test main takes the locale from the
  # argument (testing/test_main.cpp) before anything reads the environment.
  if(NOT T_NO_PCH AND (CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/(shared|app|widget|platform)/"
                       OR T_NAME IN_LIST CORVANE_COMMA_LOCALE_CORE_TESTS))
    corvane_test_batches(${T_NAME} "_pl_PL" PREFIX "${T_NAME}.pl_PL." ${batch_arguments}
      OWN_PROCESS ${T_OWN_PROCESS} EXTRA_ARGS --corvane-test-locale=pl_PL.UTF-8 LEAVE_OUT ${T_OWN_LOCALE})
  endif()
endfunction()

# corvane_test_build_paths(TARGET test NAME path [NAME path ...])
# Registers the build-tree paths (fixture folders, helper programs, also as
# $<TARGET_FILE:...>) that the test executable reads with
# corvane::testing::buildPath("NAME") (testing/build_paths.h). They are
# written into one small unit of their own, so no test source carries an
# absolute path: those sources stay in their unity batch and hit the
# compiler cache in another clone; only this unit compiles again there.
function(corvane_test_build_paths)
  cmake_parse_arguments(P "" "TARGET" "" ${ARGN})
  if(NOT TARGET ${P_TARGET})
    return()
  endif()
  set(pairs ${P_UNPARSED_ARGUMENTS})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "corvane_test_build_paths: give NAME path pairs")
  endif()
  set(rows "")
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} path)
    string(APPEND rows "        {\"${name}\", \"${path}\"},\n")
  endforeach()
  set(unit ${CMAKE_CURRENT_BINARY_DIR}/${P_TARGET}_build_paths.cpp)
  file(GENERATE OUTPUT ${unit} CONTENT "// Written by corvane_test_build_paths for ${P_TARGET}.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include \"testing/build_paths.h\"

namespace corvane::testing {

const char* buildPath(const char* name) {
    struct Entry {
        const char* name;
        const char* path;
    };
    static const Entry entries[] = {
${rows}    };
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0) return entry.path;
    }
    std::fprintf(stderr, \"no build path is registered as %s\\n\", name);
    std::abort();
}

}  // namespace corvane::testing
")
  target_sources(${P_TARGET} PRIVATE ${unit})
  set_source_files_properties(${unit} TARGET_DIRECTORY ${P_TARGET} PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON GENERATED ON)
endfunction()
