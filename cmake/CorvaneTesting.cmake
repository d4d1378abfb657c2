# corvane_add_test(NAME name SOURCES ... LIBS ... [GUI] [SESSION_BUS] [KEYRING])
# One gtest executable per component; ctest runs each test case in its own
# process, so every process gets its own isolated storage session.
include(GoogleTest)
enable_testing()

function(corvane_add_test)
  if(NOT CORVANE_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI;SESSION_BUS;KEYRING" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} corvane_testing GTest::gmock)
  target_compile_definitions(${T_NAME} PRIVATE CORVANE_TEST_BUILD=1)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(launcher "")
  if(T_KEYRING)
    set(launcher "${PROJECT_SOURCE_DIR}/scripts/with-keyring")
  elseif(T_SESSION_BUS)
    set(launcher dbus-run-session --)
  endif()
  set(env "QT_QPA_PLATFORM=offscreen")
  # gtest_discover_tests reads the emulator when it is called, so set it first.
  if(launcher)
    set_property(TARGET ${T_NAME} PROPERTY CROSSCOMPILING_EMULATOR ${launcher})
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}"
    TEST_PREFIX "${T_NAME}."
    )
endfunction()
