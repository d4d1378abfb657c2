#pragma once
// Isolated storage for test processes: every test executable gets a fresh
// test root (CORVANE_TEST_ROOT) and its own session (XCTestSessionIdentifier),
// so no test touches the real home folder or another process's files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::testing {

// Called by main() before any test runs: creates a per-process test root
// under $CORVANE_TEST_ROOT_BASE (or a roomy memory-backed folder, or the
// build tree) unless CORVANE_TEST_ROOT is already set, and sets
// XCTestSessionIdentifier unless already set.
void prepareTestProcessEnvironment();

// Called by main() after the tests: removes what prepareTestProcessEnvironment
// created when every test passed; keeps it for inspection otherwise.
void finishTestProcess(bool passed);

// Registered by main(), for processes that run several cases: before each
// case the environment and working folder are put back as the process (and
// the suite's own set-up) left them, and the test root (or session) this
// process created is emptied; a failed case's storage is kept under its
// name. So a case finds what a process of its own gave it.
class FreshCaseStorage : public ::testing::EmptyTestEventListener {
public:
    FreshCaseStorage();
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override;
    void OnTestStart(const ::testing::TestInfo& info) override;
    void OnTestEnd(const ::testing::TestInfo& info) override;

private:
    std::vector<std::string> processEnvironment_;
    std::vector<std::string> suiteEnvironment_;
    bool suiteEnvironmentTaken_ = false;
    std::filesystem::path workingDirectory_;
    // What prepareTestProcessEnvironment created: emptied before each case.
    std::filesystem::path caseStorage_;
};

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
