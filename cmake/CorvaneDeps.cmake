# Third-party libraries, found once for the whole tree.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED)
find_package(CURL REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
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
