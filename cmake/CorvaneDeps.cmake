# Third-party libraries, found once for the whole tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
# nlohmann-json defines its "_json" string literals as plain inline
# functions: their bodies instantiate the whole parser for character ranges
# in every unit that includes the header, used or not (0.8 s of compiling and
# 450 KiB of object per unit). The tree parses documents through json::parse
# and uses no such literal, so every unit includes a copy of the header
# written here without them. The cut is made only where the header holds
# exactly the literals' namespace and their using-declarations as expected;
# a header of another shape is copied as it is.
get_target_property(corvane_json_dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
find_file(CORVANE_NLOHMANN_JSON_HEADER nlohmann/json.hpp PATHS ${corvane_json_dirs} NO_DEFAULT_PATH REQUIRED)
file(READ ${CORVANE_NLOHMANN_JSON_HEADER} corvane_json_text)
set(corvane_json_cut OFF)
set(corvane_json_open "inline namespace literals\n{\ninline namespace json_literals\n{\n")
set(corvane_json_close "}  // namespace json_literals\n}  // namespace literals\n")
set(corvane_json_using_block "#if JSON_USE_GLOBAL_UDLS\n( *using nlohmann::literals::json_literals::operator \"\" _json(_pointer)?;[^\n]*\n)+#endif\n")
string(FIND "${corvane_json_text}" "${corvane_json_open}" corvane_json_begin)
string(FIND "${corvane_json_text}" "${corvane_json_open}" corvane_json_begin_last REVERSE)
string(FIND "${corvane_json_text}" "${corvane_json_close}" corvane_json_end)
string(FIND "${corvane_json_text}" "${corvane_json_close}" corvane_json_end_last REVERSE)
if(corvane_json_begin GREATER 0 AND corvane_json_begin EQUAL corvane_json_begin_last
    AND corvane_json_end GREATER corvane_json_begin AND corvane_json_end EQUAL corvane_json_end_last)
  string(LENGTH "${corvane_json_close}" corvane_json_close_length)
  math(EXPR corvane_json_after "${corvane_json_end} + ${corvane_json_close_length}")
  math(EXPR corvane_json_cut_length "${corvane_json_after} - ${corvane_json_begin}")
  string(SUBSTRING "${corvane_json_text}" ${corvane_json_begin} ${corvane_json_cut_length} corvane_json_literals)
  string(SUBSTRING "${corvane_json_text}" 0 ${corvane_json_begin} corvane_json_head)
  string(SUBSTRING "${corvane_json_text}" ${corvane_json_after} -1 corvane_json_tail)
  # The two literals and nothing else: no other function body in the cut.
  string(REGEX MATCHALL "\n{\n" corvane_json_bodies "${corvane_json_literals}")
  list(LENGTH corvane_json_bodies corvane_json_body_count)
  # Their using-declarations, once: a marker shows where each one stood.
  string(REGEX REPLACE "${corvane_json_using_block}" "@corvane_json_using@" corvane_json_marked "${corvane_json_tail}")
  string(FIND "${corvane_json_marked}" "@corvane_json_using@" corvane_json_using_at)
  string(FIND "${corvane_json_marked}" "@corvane_json_using@" corvane_json_using_last REVERSE)
  if(corvane_json_cut_length LESS 2000 AND corvane_json_body_count EQUAL 4
      AND corvane_json_literals MATCHES "operator \"\" _json\\(" AND corvane_json_literals MATCHES "operator \"\" _json_pointer\\("
      AND corvane_json_using_at GREATER_EQUAL 0 AND corvane_json_using_at EQUAL corvane_json_using_last
      AND NOT corvane_json_tail MATCHES "@corvane_json_using@")
    string(REPLACE "@corvane_json_using@" "" corvane_json_tail "${corvane_json_marked}")
    set(corvane_json_text "${corvane_json_head}${corvane_json_tail}")
    set(corvane_json_cut ON)
  endif()
endif()
if(NOT corvane_json_cut)
  message(STATUS "nlohmann/json.hpp has another shape: its copy keeps the string literals")
endif()
# The document type's own member functions (dump, access, comparison, the
# constructors) were compiled into nearly every object of the tree and
# thrown away by the linker but once. The copy declares them instantiated
# elsewhere: corvane_json_instances (the top CMakeLists.txt) compiles them
# once, and every target that links the library links it. An optimising
# build still inlines them.
string(APPEND corvane_json_text "
// Compiled once, in corvane_json_instances.
extern template class nlohmann::basic_json<>;
")
set(CORVANE_JSON_INCLUDE_DIR ${CMAKE_BINARY_DIR}/corvane_json_include)
set(corvane_json_copy ${CORVANE_JSON_INCLUDE_DIR}/nlohmann/json.hpp)
set(corvane_json_old "")
if(EXISTS ${corvane_json_copy})
  file(READ ${corvane_json_copy} corvane_json_old)
endif()
# Rewritten only when it changes, so a new configure rebuilds nothing.
if(NOT corvane_json_old STREQUAL corvane_json_text)
  file(WRITE ${corvane_json_copy} "${corvane_json_text}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CORVANE_NLOHMANN_JSON_HEADER})
# Before every other folder: the header's own includes still find the rest
# of the library where it is installed.
include_directories(BEFORE SYSTEM ${CORVANE_JSON_INCLUDE_DIR})
find_package(Boost 1.81 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
pkg_check_modules(UUID REQUIRED IMPORTED_TARGET uuid)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(NGHTTP2 REQUIRED IMPORTED_TARGET libnghttp2)
pkg_check_modules(AVAHI_CORE REQUIRED IMPORTED_TARGET avahi-core)
pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET avahi-client)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)
# The embedded browser profile's cookie database, read without the web engine.
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
# The widget host asks the X server where its windows really are and which
# windows cover the screen (through Qt's own connection).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

# Howard Hinnant's date library is header-only here.
find_path(HH_DATE_INCLUDE_DIR date/date.h REQUIRED)
add_library(hh_date INTERFACE)
target_include_directories(hh_date SYSTEM INTERFACE ${HH_DATE_INCLUDE_DIR})

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network Charts DBus WebEngineWidgets WebChannel Svg Test)
# Qt6::Test gives every unit that links it QT_TESTCASE_BUILDDIR and
# QT_TESTCASE_SOURCEDIR, the absolute folders of the target, for QFINDTESTDATA
# and QTEST_MAIN; the tests use neither (GoogleTest runs them). Being on the
# command line, those paths kept ccache from reusing any such unit in
# another clone of the tree, so they are dropped.
get_target_property(corvane_qt_test_defs Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER corvane_qt_test_defs EXCLUDE REGEX "^QT_TESTCASE_(BUILD|SOURCE)DIR=")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${corvane_qt_test_defs}")


if(CORVANE_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(CORVANE_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
