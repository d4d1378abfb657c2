/*
 * Turns the CORVANE_BUILD_NUMBER macro into one string, built on the first call and shared
 * afterwards.
 */
#include "shared/shell/BuildNumber.h"

#ifndef CORVANE_BUILD_NUMBER
#error "CORVANE_BUILD_NUMBER comes from the build (shared/shell/CMakeLists.txt)"
#endif

namespace corvane {

const std::string& buildNumber() {
    static const std::string number = CORVANE_BUILD_NUMBER;
    return number;
}

}  // namespace corvane
