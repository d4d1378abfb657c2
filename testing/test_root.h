#pragma once
// Isolated storage for test processes: every test executable gets a fresh
// test root (CORVANE_TEST_ROOT) and its own session (XCTestSessionIdentifier),
// so no test touches the real home folder or another process's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace corvane::testing {

// Called by main() before any test runs: creates a per-process test root
// under $CORVANE_TEST_ROOT_BASE (or the build tree) unless CORVANE_TEST_ROOT
// is already set, and sets XCTestSessionIdentifier unless already set.
void prepareTestProcessEnvironment();

// Called by main() after the tests: removes what prepareTestProcessEnvironment
// created when every test passed; keeps it for inspection otherwise.
void finishTestProcess(bool passed);

// The test root with symbolic links resolved.
std::filesystem::path testRoot();
// The session folder of this process (test root + session identifier).
std::filesystem::path sessionRoot();
std::string sessionIdentifier();

// A new, empty folder under the session's "tmp" folder.
std::filesystem::path makeTempDir(std::string_view prefix = "tmp");

// Gives each test a fresh folder of its own inside the session folder.
class IsolatedStorageTest : public ::testing::Test {
protected:
    void SetUp() override;

    const std::filesystem::path& testDirectory() const { return testDirectory_; }
    // A new, empty folder inside testDirectory().
    std::filesystem::path makeTempDir(std::string_view prefix = "tmp");

private:
    std::filesystem::path testDirectory_;
    int tempCounter_ = 0;
};

}  // namespace corvane::testing
