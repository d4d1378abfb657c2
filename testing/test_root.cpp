// Isolated test storage roots.
#include "testing/test_root.h"

#include <linux/magic.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

extern char** environ;

#include <atomic>
#include <cstdio>
#include <ctime>
#include <random>
#include <set>
#include <stdexcept>
#include <system_error>

#ifndef CORVANE_TEST_ROOT_BASE
#error "CORVANE_TEST_ROOT_BASE must name the folder that holds per-process test roots"
#endif

namespace corvane::testing {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRootKey = "CORVANE_TEST_ROOT";
constexpr const char* kSessionKey = "XCTestSessionIdentifier";
constexpr const char* kBaseKey = "CORVANE_TEST_ROOT_BASE";

struct ProcessState {
    fs::path createdRoot;     // set when this process made the root
    fs::path createdSession;  // set when this process chose the session
};

ProcessState& state() {
    static ProcessState s;
    return s;
}

std::string trimmedEnv(const char* key) {
    const char* raw = std::getenv(key);
    if (!raw) return {};
    std::string value(raw);
    const auto first = value.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos) return {};
    const auto last = value.find_last_not_of(" \t\r\n\v\f");
    return value.substr(first, last - first + 1);
}

std::string randomHex(int bytes) {
    std::random_device device;
    std::string out;
    static constexpr char digits[] = "0123456789abcdef";
    for (int i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xffU;
        out.push_back(digits[value >> 4]);
        out.push_back(digits[value & 0xfU]);
    }
    return out;
}

std::string safeName(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '.';
        out.push_back(ok ? c : '_');
    }
    if (out.empty() || out == "." || out == "..") out = "_" + out;
    return out;
}

fs::path uniqueChild(const fs::path& parent, std::string_view prefix) {
    fs::create_directories(parent);
    std::string pattern = (parent / (safeName(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    return fs::path(pattern);
}

std::vector<std::string> currentEnvironment() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

std::string_view entryName(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Only what differs is changed: another thread of the previous case may still
// read the environment.
void restoreEnvironment(const std::vector<std::string>& entries) {
    const std::vector<std::string> current = currentEnvironment();
    if (current == entries) return;
    std::set<std::string_view> wantedNames;
    for (const std::string& entry : entries) wantedNames.insert(entryName(entry));
    for (const std::string& entry : current) {
        if (!wantedNames.count(entryName(entry))) ::unsetenv(std::string(entryName(entry)).c_str());
    }
    const std::set<std::string> present(current.begin(), current.end());
    for (const std::string& entry : entries) {
        const auto equals = entry.find('=');
        if (equals == std::string::npos || present.count(entry)) continue;
        ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
    // The C library keeps the zone it read last.
    ::tzset();
}

// Test roots go into memory when the machine has a roomy memory-backed
// folder: every atomic write syncs its file and folder, which on a disk cost
// the writers time and the readers racing them CPU. Otherwise (or when it is
// small, as in many containers) they stay in the build tree.
std::string defaultRootBase() {
    constexpr const char* memory = "/dev/shm";
    constexpr unsigned long long kRoom = 2ULL << 30;
    struct statfs kind {};
    struct statvfs room {};
    if (::statfs(memory, &kind) == 0 && kind.f_type == TMPFS_MAGIC && ::statvfs(memory, &room) == 0 &&
        static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= kRoom && ::access(memory, W_OK) == 0) {
        const fs::path base = fs::path(memory) / ("corvane-test-roots-" + std::to_string(::getuid()));
        // The folder is shared by every user: only a folder of our own, never a link.
        std::error_code error;
        fs::create_directory(base, error);
        struct stat made {};
        if (::lstat(base.c_str(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::getuid() &&
            ::chmod(base.c_str(), 0700) == 0)
            return base.string();
    }
    return CORVANE_TEST_ROOT_BASE;
}

}  // namespace

void prepareTestProcessEnvironment() {
    if (trimmedEnv(kRootKey).empty()) {
        std::string base = trimmedEnv(kBaseKey);
        if (base.empty()) base = defaultRootBase();
        const fs::path root = uniqueChild(fs::path(base), "run");
        ::setenv(kRootKey, root.c_str(), 1);
        state().createdRoot = root;
    }
    if (trimmedEnv(kSessionKey).empty()) {
        const std::string session = "session-" + std::to_string(::getpid()) + "-" + randomHex(6);
        ::setenv(kSessionKey, session.c_str(), 1);
        state().createdSession = testRoot() / session;
    }
    // Never the person's own settings folder (their login items among it):
    // a program they ran once must not change what the tests see, nor a
    // test what their desktop starts.
    const fs::path config = testRoot() / trimmedEnv(kSessionKey) / "config";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

void finishTestProcess(bool passed) {
    if (!passed) {
        const fs::path kept = !state().createdRoot.empty() ? state().createdRoot : state().createdSession;
        if (!kept.empty()) std::fprintf(stderr, "test storage kept for inspection: %s\n", kept.c_str());
        return;
    }
    std::error_code ignored;
    if (!state().createdRoot.empty())
        fs::remove_all(state().createdRoot, ignored);
    else if (!state().createdSession.empty())
        fs::remove_all(state().createdSession, ignored);
}

FreshCaseStorage::FreshCaseStorage()
    : processEnvironment_(currentEnvironment()),
      workingDirectory_(fs::current_path()),
      caseStorage_(!state().createdRoot.empty() ? state().createdRoot : state().createdSession) {}

void FreshCaseStorage::OnTestSuiteStart(const ::testing::TestSuite&) {
    restoreEnvironment(processEnvironment_);
    suiteEnvironmentTaken_ = false;
}

void FreshCaseStorage::OnTestStart(const ::testing::TestInfo&) {
    // What the previous case set or took away goes back first; what the
    // suite's set-up set stays.
    if (!suiteEnvironmentTaken_) {
        suiteEnvironment_ = currentEnvironment();
        suiteEnvironmentTaken_ = true;
    } else {
        restoreEnvironment(suiteEnvironment_);
    }
    std::error_code ignored;
    fs::current_path(workingDirectory_, ignored);
    // The same folder as the process had (resolved storage keeps its path),
    // as it was then: an empty root, or no session folder yet.
    if (!caseStorage_.empty()) {
        fs::remove_all(caseStorage_, ignored);
        if (!state().createdRoot.empty()) fs::create_directories(caseStorage_, ignored);
    }
}

void FreshCaseStorage::OnTestEnd(const ::testing::TestInfo& info) {
    if (caseStorage_.empty()) return;
    const auto* result = info.result();
    if (!result || !result->Failed()) return;
    // Kept beside it under the case's name; the next case starts empty.
    const fs::path kept = uniqueChild(caseStorage_.parent_path(), caseStorage_.filename().string() + "-" +
                                                                       info.test_suite_name() + "." + info.name());
    std::error_code error;
    fs::remove(kept, error);
    fs::rename(caseStorage_, kept, error);
    if (!error) std::fprintf(stderr, "test storage of %s.%s kept for inspection: %s\n", info.test_suite_name(), info.name(), kept.c_str());
}

fs::path testRoot() {
    const std::string root = trimmedEnv(kRootKey);
    if (root.empty()) throw std::runtime_error("CORVANE_TEST_ROOT is not set");
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(fs::path(root), error);
    return error ? fs::path(root).lexically_normal() : canonical;
}

std::string sessionIdentifier() { return trimmedEnv(kSessionKey); }

fs::path sessionRoot() { return testRoot() / sessionIdentifier(); }

fs::path makeTempDir(std::string_view prefix) { return uniqueChild(sessionRoot() / "tmp", prefix); }

void IsolatedStorageTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "test";
    testDirectory_ = uniqueChild(sessionRoot() / "tests", safeName(name));
}

fs::path IsolatedStorageTest::makeTempDir(std::string_view prefix) {
    const fs::path dir = testDirectory_ / (safeName(prefix) + "-" + std::to_string(++tempCounter_));
    fs::create_directories(dir);
    return dir;
}

}  // namespace corvane::testing
