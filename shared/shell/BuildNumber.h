#pragma once
// The build number logs, reports and the version line show. It is compiled
// into BuildNumber.cpp alone, so a new number recompiles that one unit.

#include <string>

namespace corvane {

// The commit count of the tree when the build was configured (or the number
// the build was given); "0" for a tree without its history.
const std::string& buildNumber();

}  // namespace corvane
