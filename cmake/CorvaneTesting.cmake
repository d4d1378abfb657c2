# corvane_add_test(NAME name SOURCES ... LIBS ... [GUI] [SESSION_BUS] [KEYRING] [NO_PCH] [OWN_EXECUTABLE]
#                  [BATCH batch] [SUITE executable] [WAITING Suite.Case ...] [OWN_LOCALE Suite.Case ...])
# BATCH: the tests that name the same batch and land in the same executable
# (below, corvane_finish_tests) compile their sources as one unity unit, in
# the order the tests are declared; every other test's sources are a unit of
# their own. Each unit loads the whole precompiled header, parses the
# program's headers its tests include and emits its own copies of the gtest,
# std and Qt code it uses: the 32 units of the shared and platform test
# executables took 244 CPU-s, as six batches 149. Their file-local names
# (anonymous namespaces, fixtures, aliases, macros, using-directives) then
# meet: give them names of their own, so each source still compiles alone
# and no call quietly finds another file's overload. A batch of some 45 s of
# compiling needs about 1.8 GB; keep each well under 3 GB. Registration is
# untouched: each suite stays its own ctest test.
# SUITE: the test is linked into the named executable (its tree's suite, or
# one several tests name) although it runs in another way than the tests
# already there: its own launcher, time limit or locales. What it compiles
# and links against must be the same: the precompiled header and the
# variant of the core and the storage context. Its suites are registered
# as it asks, found by the source file their cases are written in
# (cmake/CorvaneTestMembers.cmake); a test without SUITE goes where it did.
# NO_PCH: the target builds with other code-generation flags (sanitizers).
# OWN_LOCALE: cases that choose the interface language through the
# environment themselves, which Qt reads only while the process is in the C
# locale; they stay out of the run under pl_PL.UTF-8 (below).
# WAITING: cases that spend their time waiting, not computing (mDNS probing,
# retries against a closed port, another process's start). Every other case
# takes one of the "cpus" slots scripts/test offers ctest (half as many again
# as cores), so no more of them run at once; waiting cases take none and run
# beside them instead of holding a core idle. A suite's name alone (Suite)
# marks all its cases, which then still run in one process.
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

# Instrumented code runs a few times slower (the thread sanitizer most):
# every test's limit is this many times its plain one, and the test is told
# (CORVANE_TEST_TIME_SCALE) so that its own waits and the program limits it
# sets stretch alike.
if(CORVANE_SANITIZE MATCHES "thread")
  set(CORVANE_TEST_TIME_SCALE 4)
elseif(CORVANE_SANITIZE)
  set(CORVANE_TEST_TIME_SCALE 2)
else()
  set(CORVANE_TEST_TIME_SCALE 1)
endif()
set(CORVANE_TEST_TIME_ENVIRONMENT CORVANE_TEST_TIME_SCALE=${CORVANE_TEST_TIME_SCALE})

# The limit of a test added by add_test, SECONDS in the plain build, with the
# other properties given: `corvane_test_limit(NAME SECONDS [PROPERTY VALUE...])`.
# Every test goes through here or corvane_add_test (testing/tests checks it).
function(corvane_test_limit name seconds)
  math(EXPR limit "${seconds} * ${CORVANE_TEST_TIME_SCALE}")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} ${ARGN})
  set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT ${CORVANE_TEST_TIME_ENVIRONMENT})
endfunction()

set(CORVANE_TEST_BATCHES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CorvaneTestBatches.cmake)
set(CORVANE_TEST_MEMBERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CorvaneTestMembers.cmake)
# For its way of quoting arguments into a generated script.
include(${CORVANE_TEST_BATCHES_SCRIPT})

# Registers the cases of TARGET when ctest starts (the list is taken again
# whenever the executable is newer than it), as CorvaneTestBatches.cmake
# groups them.
function(corvane_test_batches target suffix)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target}${suffix})
  corvane_test_argument_text(arguments ${ARGN})
  _corvane_test_include(${target} ${base}
    "    corvane_write_test_batches(CTEST_FILE \"${base}_batches.cmake\"${arguments})\n")
endfunction()

# Has ctest include ${base}_include.cmake, which runs BODY (with the batch
# script and the further SCRIPTS loaded) to write ${base}_batches.cmake
# whenever that is older than TARGET's executable, itself or a script, and
# then includes it.
function(_corvane_test_include target base body)
  set(scripts ${CORVANE_TEST_BATCHES_SCRIPT} ${ARGN})
  set(newer "")
  set(loads "")
  foreach(script IN LISTS scripts)
    string(APPEND newer " OR\n     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"${script}\"")
    string(APPEND loads "    include(\"${script}\")\n")
  endforeach()
  file(GENERATE OUTPUT ${base}_include.cmake CONTENT
"if(EXISTS \"$<TARGET_FILE:${target}>\")
  if(NOT EXISTS \"${base}_batches.cmake\" OR
     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"$<TARGET_FILE:${target}>\" OR
     NOT \"${base}_batches.cmake\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\"${newer})
${loads}${body}  endif()
  include(\"${base}_batches.cmake\")
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# The test executables of one folder tree (shared, app, platform, core) that
# need nothing of their own are linked into one executable per tree, launcher
# and time limit (e.g. shared_suite, shared_keyring_suite_180s): each executable
# cost a link, a meta-object step and a unit of its own paths, about two
# CPU seconds. Each test's sources stay one unity batch of their own (as
# before), and ctest still runs every suite in a process of its own, now
# named after the executable that holds it. A test stays alone when it
# builds with other flags (NO_PCH), sets a launcher of its own around the
# call, compiles sources that are no tests (the library's own), links another
# variant of the core or the storage context, or says OWN_EXECUTABLE (its
# own process-wide set-up or build paths another test names otherwise).
# The executables are made by corvane_finish_tests(), once every folder has
# declared its tests; a test folder therefore names its test only through
# corvane_test_build_paths() and corvane_test_dependencies().
function(corvane_add_test)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;SESSION_BUS;KEYRING;NO_PCH;OWN_EXECUTABLE" "NAME;TIMEOUT;BATCH;SUITE"
    "SOURCES;LIBS;WAITING;OWN_LOCALE;OWN_PROCESS" ${ARGN})
  set(sources "")
  set(only_tests ON)
  foreach(source IN LISTS T_SOURCES)
    if(NOT IS_ABSOLUTE "${source}")
      set(source "${CMAKE_CURRENT_SOURCE_DIR}/${source}")
    endif()
    cmake_path(NORMAL_PATH source)
    if(NOT source MATCHES "/tests/[^/]+$")
      set(only_tests OFF)
    endif()
    list(APPEND sources "${source}")
  endforeach()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(limit_name "")
  if(NOT T_TIMEOUT EQUAL 120)
    set(limit_name "_${T_TIMEOUT}s")
  endif()
  math(EXPR T_TIMEOUT "${T_TIMEOUT} * ${CORVANE_TEST_TIME_SCALE}")
  # Tests that link anything Qt-based take the Qt header set.
  set(pch core)
  set(variant "")
  foreach(lib IN LISTS T_LIBS)
    if(lib MATCHES "^Qt6::|^corvane_(shared|app|storage|platform_qt|platform_kit|kit_widgets|today_screen|relay|sync|signin)")
      set(pch qt)
    endif()
    if(lib MATCHES "^(corvane_core_static|corvane_core_testing|corvane_storage|corvane_storage_testing|bindings_fake_core)$")
      list(APPEND variant ${lib})
    endif()
  endforeach()
  # The shared library's meta-object unit (one for all its QObject classes)
  # reaches the wrappers of the core's entry points, so a test of shared or
  # application code links the core's test library unless it names a core.
  if(pch STREQUAL "qt" AND NOT variant MATCHES "corvane_core|bindings_fake_core" AND "${T_LIBS}" MATCHES "corvane_")
    list(APPEND T_LIBS corvane_core_testing)
    list(APPEND variant corvane_core_testing)
  endif()
  list(REMOVE_DUPLICATES variant)
  list(SORT variant)
  set(launcher "")
  set(launcher_kind "")
  if(T_KEYRING)
    set(launcher "${PROJECT_SOURCE_DIR}/scripts/with-keyring")
    set(launcher_kind _keyring)
  elseif(T_SESSION_BUS)
    # A bus that starts nothing by itself (testing/session-bus.conf).
    set(launcher dbus-run-session --config-file=${PROJECT_SOURCE_DIR}/testing/session-bus.conf --)
    set(launcher_kind _bus)
  endif()
  # A launcher set around the call (a display, a bus) counts as well.
  if(NOT launcher AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(launcher ${CMAKE_CROSSCOMPILING_EMULATOR})
    set(launcher_kind _own)
  endif()
  # Every case once more under a real Polish locale, as a person's desktop
  # has it (decimal comma, Polish texts): machine data read and written there
  # must be the same as under C. The test main takes the locale from the
  # argument (testing/test_main.cpp) before anything reads the environment.
  set(polish OFF)
  if(NOT T_NO_PCH AND (CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/(shared|app|widget|platform)/"
                       OR T_NAME IN_LIST CORVANE_COMMA_LOCALE_CORE_TESTS))
    set(polish ON)
  endif()
  # Most tests declare no QObject of their own: without moc sources their
  # meta-object step only costs a compiler run and a scan per target.
  set(needs_moc OFF)
  foreach(source IN LISTS sources)
    if(CMAKE_AUTOMOC AND EXISTS "${source}")
      file(STRINGS "${source}" moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
      if(moc_lines)
        set(needs_moc ON)
        break()
      endif()
    endif()
  endforeach()

  string(REPLACE ";" "+" variant_key "${variant}")
  set(link "${pch}|${variant_key}")
  set(group "")
  set(key "")
  if(T_SUITE)
    if(T_NO_PCH OR T_OWN_EXECUTABLE OR NOT only_tests)
      message(FATAL_ERROR "${T_NAME}: SUITE takes tests of test sources only, built with the shared "
        "precompiled headers")
    endif()
    set(group ${T_SUITE})
  elseif(NOT T_NO_PCH AND NOT T_OWN_EXECUTABLE AND only_tests AND NOT launcher_kind STREQUAL "_own"
     AND NOT variant MATCHES "bindings_fake_core|corvane_storage(;|$)"
     AND CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/(shared|app|platform|core)/")
    set(group "${CMAKE_MATCH_1}${launcher_kind}_suite${limit_name}")
    # Tests that could share an executable but differ in what it links or
    # how it runs get one each.
    set(key "${group}|${pch}|${polish}|${variant_key}")
    get_property(known GLOBAL PROPERTY CORVANE_TEST_GROUP_KEY_${group})
    if(known AND NOT known STREQUAL key)
      set(group "")
    endif()
  endif()
  if(group)
    get_property(known_link GLOBAL PROPERTY CORVANE_TEST_GROUP_LINK_${group})
    if(known_link AND NOT known_link STREQUAL link)
      if(T_SUITE)
        message(FATAL_ERROR "${T_NAME} builds with ${link} (header set|core and storage), "
          "the tests of ${T_SUITE} with ${known_link}")
      endif()
      set(group "")
    else()
      set_property(GLOBAL PROPERTY CORVANE_TEST_GROUP_LINK_${group} "${link}")
      if(key)
        set_property(GLOBAL PROPERTY CORVANE_TEST_GROUP_KEY_${group} "${key}")
      endif()
    endif()
  endif()

  if(group)
    # Made later, with the others of its group.
    set(scope GLOBAL)
    set(suffix _${T_NAME})
    set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_GROUP_MEMBERS_${group} ${T_NAME})
    get_property(groups GLOBAL PROPERTY CORVANE_TEST_GROUPS)
    if(NOT group IN_LIST groups)
      set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_GROUPS ${group})
    endif()
    set_property(GLOBAL PROPERTY CORVANE_TEST_GROUP_OF_${T_NAME} ${group})
  else()
    add_executable(${T_NAME} ${sources})
    set(scope TARGET ${T_NAME})
    set(suffix "")
  endif()
  set_property(${scope} PROPERTY CORVANE_TEST_SOURCES${suffix} ${sources})
  set_property(${scope} PROPERTY CORVANE_TEST_LIBS${suffix} ${T_LIBS})
  set_property(${scope} PROPERTY CORVANE_TEST_PCH${suffix} ${pch})
  set_property(${scope} PROPERTY CORVANE_TEST_NO_PCH${suffix} ${T_NO_PCH})
  set_property(${scope} PROPERTY CORVANE_TEST_MOC${suffix} ${needs_moc})
  set_property(${scope} PROPERTY CORVANE_TEST_LAUNCHER${suffix} ${launcher})
  set_property(${scope} PROPERTY CORVANE_TEST_TIMEOUT${suffix} ${T_TIMEOUT})
  set_property(${scope} PROPERTY CORVANE_TEST_POLISH${suffix} ${polish})
  set_property(${scope} PROPERTY CORVANE_TEST_WAITING${suffix} ${T_WAITING})
  set_property(${scope} PROPERTY CORVANE_TEST_OWN_PROCESS${suffix} ${T_OWN_PROCESS})
  set_property(${scope} PROPERTY CORVANE_TEST_OWN_LOCALE${suffix} ${T_OWN_LOCALE})
  set_property(${scope} PROPERTY CORVANE_TEST_WORKING_DIRECTORY${suffix} ${CMAKE_CURRENT_BINARY_DIR})
  set_property(${scope} PROPERTY CORVANE_TEST_BATCH${suffix} ${T_BATCH})
  if(NOT group)
    _corvane_make_test(${T_NAME} "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
endfunction()

# Gives the executable TARGET what its tests (the CORVANE_TEST_* properties)
# need and registers their cases with ctest.
function(_corvane_make_test target working_directory)
  get_property(libs TARGET ${target} PROPERTY CORVANE_TEST_LIBS)
  get_property(pch TARGET ${target} PROPERTY CORVANE_TEST_PCH)
  get_property(no_pch TARGET ${target} PROPERTY CORVANE_TEST_NO_PCH)
  get_property(moc TARGET ${target} PROPERTY CORVANE_TEST_MOC)
  get_property(launcher TARGET ${target} PROPERTY CORVANE_TEST_LAUNCHER)
  get_property(timeout TARGET ${target} PROPERTY CORVANE_TEST_TIMEOUT)
  get_property(polish TARGET ${target} PROPERTY CORVANE_TEST_POLISH)
  get_property(waiting TARGET ${target} PROPERTY CORVANE_TEST_WAITING)
  get_property(own_process TARGET ${target} PROPERTY CORVANE_TEST_OWN_PROCESS)
  get_property(own_locale TARGET ${target} PROPERTY CORVANE_TEST_OWN_LOCALE)
  target_link_libraries(${target} PRIVATE ${libs} corvane_testing GTest::gmock)
  set_target_properties(${target} PROPERTIES AUTOMOC ${moc})
  target_compile_definitions(${target} PRIVATE CORVANE_TEST_BUILD=1)
  if(NOT no_pch)
    target_precompile_headers(${target} REUSE_FROM corvane_test_pch_${pch})
    target_compile_options(${target} PRIVATE -pthread)
    # A test's moc unit is nearly always empty (its moc files are included
    # by the test sources); loading the 200 MB header into it cost seconds.
    get_target_property(bin_dir ${target} BINARY_DIR)
    set_source_files_properties(${bin_dir}/${target}_autogen/mocs_compilation.cpp
      TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
  get_property(ways TARGET ${target} PROPERTY CORVANE_TEST_WAYS)
  if(ways)
    _corvane_register_ways(${target} "${working_directory}" ${ways})
    return()
  endif()
  if(launcher)
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  set(batch_arguments EXECUTABLE "$<TARGET_FILE:${target}>" EXECUTOR ${launcher}
    TIMEOUT ${timeout} WORKING_DIRECTORY "${working_directory}" ENVIRONMENT QT_QPA_PLATFORM=offscreen ${CORVANE_TEST_TIME_ENVIRONMENT}
    WAITING ${waiting})
  corvane_test_batches(${target} "" PREFIX "${target}." ${batch_arguments}
    OWN_PROCESS ${own_process} ${own_locale})
  if(polish)
    corvane_test_batches(${target} "_pl_PL" PREFIX "${target}.pl_PL." ${batch_arguments}
      OWN_PROCESS ${own_process} EXTRA_ARGS --corvane-test-locale=pl_PL.UTF-8 LEAVE_OUT ${own_locale})
  endif()
endfunction()

# Registers the cases of TARGET whose tests run in more than one way (SUITE
# in corvane_add_test): WAYS counts them, CORVANE_TEST_WAY_<i>_* hold each
# way's launcher, limit, locales, listed cases and sources. Each way's
# suites are registered as by corvane_test_batches, the others' left out.
function(_corvane_register_ways target working_directory ways)
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  math(EXPR last "${ways} - 1")
  set(files "")
  foreach(i RANGE ${last})
    get_property(sources TARGET ${target} PROPERTY CORVANE_TEST_WAY_${i}_SOURCES)
    list(TRANSFORM sources REPLACE "^${PROJECT_SOURCE_DIR}/" "")
    corvane_test_argument_text(sources ${sources})
    string(APPEND files " FILES_${i}${sources}")
  endforeach()
  set(writes "")
  set(includes "")
  foreach(i RANGE ${last})
    foreach(property LAUNCHER TIMEOUT POLISH WAITING OWN_PROCESS OWN_LOCALE)
      string(TOLOWER ${property} name)
      get_property(${name} TARGET ${target} PROPERTY CORVANE_TEST_WAY_${i}_${property})
    endforeach()
    corvane_test_argument_text(common EXECUTABLE "$<TARGET_FILE:${target}>" EXECUTOR ${launcher}
      TIMEOUT ${timeout} WORKING_DIRECTORY "${working_directory}" ENVIRONMENT QT_QPA_PLATFORM=offscreen ${CORVANE_TEST_TIME_ENVIRONMENT}
      WAITING ${waiting})
    corvane_test_argument_text(c_arguments PREFIX "${target}." OWN_PROCESS ${own_process} ${own_locale})
    string(APPEND writes "    corvane_write_test_batches(CTEST_FILE \"${base}_${i}_batches.cmake\"${common}${c_arguments}"
      " LEAVE_OUT \${corvane_test_leave_out_${i}})\n")
    string(APPEND includes "include(\"${base}_${i}_batches.cmake\")\n")
    if(polish)
      corvane_test_argument_text(pl_arguments PREFIX "${target}.pl_PL." OWN_PROCESS ${own_process}
        EXTRA_ARGS --corvane-test-locale=pl_PL.UTF-8 LEAVE_OUT ${own_locale})
      string(APPEND writes "    corvane_write_test_batches(CTEST_FILE \"${base}_${i}_pl_PL_batches.cmake\"${common}"
        "${pl_arguments} \${corvane_test_leave_out_${i}})\n")
      string(APPEND includes "include(\"${base}_${i}_pl_PL_batches.cmake\")\n")
    endif()
  endforeach()
  _corvane_test_include(${target} ${base}
"    corvane_test_member_suites(EXECUTABLE \"$<TARGET_FILE:${target}>\" WORKING_DIRECTORY \"${working_directory}\"
      LISTING \"${base}_listing.json\" COUNT ${ways}${files})
${writes}    file(WRITE \"${base}_batches.cmake\" [==[${includes}]==])
" ${CORVANE_TEST_MEMBERS_SCRIPT})
endfunction()

# Sets <out> to the executable that holds test NAME (its own or its group's)
# once it exists, else to NAME.
function(_corvane_test_holder out name)
  get_property(group GLOBAL PROPERTY CORVANE_TEST_GROUP_OF_${name})
  if(group)
    get_property(holder GLOBAL PROPERTY CORVANE_TEST_HOLDER_${group})
    if(holder)
      set(${out} ${holder} PARENT_SCOPE)
      return()
    endif()
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# corvane_test_dependencies(NAME target ...): what test NAME's cases start
# or read is built before its executable.
function(corvane_test_dependencies name)
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_DEPENDING ${name})
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_DEPENDS_${name} ${ARGN})
endfunction()

# The ways the tests MEMBERS of executable TARGET run in (launcher, limit,
# locales): when they differ (SUITE), CORVANE_TEST_WAYS counts them and
# CORVANE_TEST_WAY_<i>_* say what _corvane_register_ways needs.
function(_corvane_test_ways target)
  set(keys "")
  foreach(member IN LISTS ARGN)
    set(key "")
    foreach(property LAUNCHER TIMEOUT POLISH)
      get_property(value GLOBAL PROPERTY CORVANE_TEST_${property}_${member})
      string(REPLACE ";" " " value "${value}")
      string(APPEND key "${value}|")
    endforeach()
    list(FIND keys "${key}" way)
    if(way EQUAL -1)
      list(LENGTH keys way)
      list(APPEND keys "${key}")
      foreach(property LAUNCHER TIMEOUT POLISH)
        get_property(value GLOBAL PROPERTY CORVANE_TEST_${property}_${member})
        set_property(TARGET ${target} PROPERTY CORVANE_TEST_WAY_${way}_${property} "${value}")
      endforeach()
    endif()
    foreach(property SOURCES WAITING OWN_PROCESS OWN_LOCALE)
      get_property(value GLOBAL PROPERTY CORVANE_TEST_${property}_${member})
      set_property(TARGET ${target} APPEND PROPERTY CORVANE_TEST_WAY_${way}_${property} ${value})
    endforeach()
  endforeach()
  list(LENGTH keys ways)
  if(ways GREATER 1)
    set_property(TARGET ${target} PROPERTY CORVANE_TEST_WAYS ${ways})
  endif()
endfunction()

# Makes the executables of the grouped tests (see corvane_add_test), writes
# every test's paths unit and adds the dependencies asked for. Called once,
# after every folder is added and before the unity batches are written.
function(corvane_finish_tests)
  get_property(groups GLOBAL PROPERTY CORVANE_TEST_GROUPS)
  foreach(group IN LISTS groups)
    get_property(members GLOBAL PROPERTY CORVANE_TEST_GROUP_MEMBERS_${group})
    list(LENGTH members count)
    list(GET members 0 first)
    get_property(first_dir GLOBAL PROPERTY CORVANE_TEST_WORKING_DIRECTORY_${first})
    if(count EQUAL 1)
      # Alone in its group: built and run as it was, under its own name.
      set(target ${first})
      set(output_dir "${first_dir}")
    else()
      set(target ${group})
      string(REGEX MATCH "^[a-z]+" top "${group}")
      set(output_dir "${PROJECT_BINARY_DIR}/${top}")
    endif()
    set_property(GLOBAL PROPERTY CORVANE_TEST_HOLDER_${group} ${target})
    add_executable(${target})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${output_dir}")
    foreach(property CORVANE_TEST_PCH CORVANE_TEST_NO_PCH CORVANE_TEST_LAUNCHER CORVANE_TEST_TIMEOUT
                     CORVANE_TEST_POLISH)
      get_property(value GLOBAL PROPERTY ${property}_${first})
      set_property(TARGET ${target} PROPERTY ${property} "${value}")
    endforeach()
    set_property(TARGET ${target} PROPERTY CORVANE_TEST_MOC OFF)
    foreach(member IN LISTS members)
      get_property(sources GLOBAL PROPERTY CORVANE_TEST_SOURCES_${member})
      target_sources(${target} PRIVATE ${sources})
      if(count GREATER 1)
        # Each test's sources compile together, apart from the other tests'
        # unless they share its BATCH (names in their anonymous namespaces
        # may meet).
        get_property(batch GLOBAL PROPERTY CORVANE_TEST_BATCH_${member})
        if(batch)
          set(unit batch_${batch})
        else()
          set(unit ${member})
        endif()
        set_source_files_properties(${sources} TARGET_DIRECTORY ${target} PROPERTIES CORVANE_UNITY_GROUP ${unit})
      endif()
      get_property(moc GLOBAL PROPERTY CORVANE_TEST_MOC_${member})
      if(moc)
        set_property(TARGET ${target} PROPERTY CORVANE_TEST_MOC ON)
      endif()
      foreach(property CORVANE_TEST_LIBS CORVANE_TEST_WAITING CORVANE_TEST_OWN_PROCESS CORVANE_TEST_OWN_LOCALE)
        get_property(value GLOBAL PROPERTY ${property}_${member})
        set_property(TARGET ${target} APPEND PROPERTY ${property} ${value})
      endforeach()
    endforeach()
    get_property(libs TARGET ${target} PROPERTY CORVANE_TEST_LIBS)
    list(REMOVE_DUPLICATES libs)
    set_property(TARGET ${target} PROPERTY CORVANE_TEST_LIBS "${libs}")
    # The meta-object step reruns when its files or the list files of the
    # folder that makes the executable change, not when another folder's
    # list gives it a source: a source joining it then had no .moc in a
    # built tree. Its source list, rewritten only when it changes, is
    # included here, so it is one of those list files.
    get_target_property(all_sources ${target} SOURCES)
    list(JOIN all_sources "\n# " all_sources)
    file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/${target}_sources.cmake" CONTENT "# ${all_sources}\n")
    include("${PROJECT_BINARY_DIR}/${target}_sources.cmake")
    _corvane_test_ways(${target} ${members})
    _corvane_make_test(${target} "${output_dir}")
  endforeach()

  # The paths and dependencies of every test, into the executable that holds it.
  get_property(named GLOBAL PROPERTY CORVANE_TEST_PATH_TESTS)
  get_property(depending GLOBAL PROPERTY CORVANE_TEST_DEPENDING)
  set(names ${named} ${depending})
  list(REMOVE_DUPLICATES names)
  set(holders "")
  foreach(name IN LISTS names)
    _corvane_test_holder(holder ${name})
    if(NOT TARGET ${holder})
      continue()
    endif()
    get_property(depends GLOBAL PROPERTY CORVANE_TEST_DEPENDS_${name})
    foreach(depend IN LISTS depends)
      # A program or library the cases start is needed by the executable's
      # link, not by its compiling: as a target dependency, the test
      # executables' largest batches waited for the program's whole link
      # chain and were the last two minutes of a two-core build alone.
      get_target_property(type ${depend} TYPE)
      get_target_property(imported ${depend} IMPORTED)
      if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$" AND NOT imported)
        set_property(TARGET ${holder} APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:${depend}>)
      else()
        add_dependencies(${holder} ${depend})
      endif()
    endforeach()
    if(name IN_LIST named AND NOT holder IN_LIST holders)
      list(APPEND holders ${holder})
    endif()
    get_property(pairs GLOBAL PROPERTY CORVANE_TEST_PATHS_${name})
    while(pairs)
      list(POP_FRONT pairs path_name path)
      get_property(known GLOBAL PROPERTY CORVANE_TEST_PATH_${holder}_${path_name} SET)
      get_property(other GLOBAL PROPERTY CORVANE_TEST_PATH_${holder}_${path_name})
      if(known AND NOT other STREQUAL path)
        message(FATAL_ERROR "${name}: build path ${path_name} is ${path} here but ${other} for another test "
          "in ${holder}; give the test OWN_EXECUTABLE or the path another name")
      endif()
      if(NOT known)
        set_property(GLOBAL PROPERTY CORVANE_TEST_PATH_${holder}_${path_name} "${path}")
        set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_PATH_NAMES_${holder} ${path_name})
      endif()
    endwhile()
  endforeach()
  foreach(holder IN LISTS holders)
    _corvane_write_build_paths(${holder})
  endforeach()
endfunction()

# corvane_test_build_paths(TARGET test NAME path [NAME path ...])
# Registers the build-tree paths (fixture folders, helper programs, also as
# $<TARGET_FILE:...>) that the test executable reads with
# corvane::testing::buildPath("NAME") (testing/build_paths.h). They are
# written into one small unit of their own, so no test source carries an
# absolute path: those sources stay in their unity batch and hit the
# compiler cache in another clone; only this unit compiles again there.
# The programs named as $<TARGET_FILE:...> are built before the test.
function(corvane_test_build_paths)
  cmake_parse_arguments(P "" "TARGET" "" ${ARGN})
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  set(pairs ${P_UNPARSED_ARGUMENTS})
  list(LENGTH pairs count)
  math(EXPR odd "${count} % 2")
  if(count EQUAL 0 OR odd)
    message(FATAL_ERROR "corvane_test_build_paths: give NAME path pairs")
  endif()
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_PATH_TESTS ${P_TARGET})
  set_property(GLOBAL APPEND PROPERTY CORVANE_TEST_PATHS_${P_TARGET} ${pairs})
  string(REGEX MATCHALL "\\$<TARGET_FILE:[^>]+>" programs "${pairs}")
  list(TRANSFORM programs REPLACE "^\\$<TARGET_FILE:([^>]+)>$" "\\1")
  if(programs)
    corvane_test_dependencies(${P_TARGET} ${programs})
  endif()
endfunction()

function(_corvane_write_build_paths target)
  get_property(names GLOBAL PROPERTY CORVANE_TEST_PATH_NAMES_${target})
  set(rows "")
  foreach(name IN LISTS names)
    get_property(path GLOBAL PROPERTY CORVANE_TEST_PATH_${target}_${name})
    string(APPEND rows "        {\"${name}\", \"${path}\"},\n")
  endforeach()
  get_target_property(bin_dir ${target} BINARY_DIR)
  set(unit ${bin_dir}/${target}_build_paths.cpp)
  file(GENERATE OUTPUT ${unit} CONTENT "// Written by corvane_test_build_paths for ${target}.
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
  target_sources(${target} PRIVATE ${unit})
  set_source_files_properties(${unit} TARGET_DIRECTORY ${target} PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON GENERATED ON)
endfunction()
