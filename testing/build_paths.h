#pragma once
// Folders and programs of this build that tests use (fixtures, helper
// processes). Each test executable gets them from a small unit the build
// writes for it (corvane_test_build_paths in cmake/CorvaneTesting.cmake), so
// the test sources hold no absolute path and compile to the same object, and
// join the same unity batch, in every clone of the tree.

namespace corvane::testing {

// The path registered under `name` for this executable; ends the process
// with a message when there is none.
const char* buildPath(const char* name);

}  // namespace corvane::testing
