// Isolated test storage roots.
#include "testing/test_root.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <random>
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

}  // namespace

void prepareTestProcessEnvironment() {
    if (trimmedEnv(kRootKey).empty()) {
        std::string base = trimmedEnv(kBaseKey);
        if (base.empty()) base = CORVANE_TEST_ROOT_BASE;
        const fs::path root = uniqueChild(fs::path(base), "run");
        ::setenv(kRootKey, root.c_str(), 1);
        state().createdRoot = root;
    }
    if (trimmedEnv(kSessionKey).empty()) {
        const std::string session = "session-" + std::to_string(::getpid()) + "-" + randomHex(6);
        ::setenv(kSessionKey, session.c_str(), 1);
        state().createdSession = testRoot() / session;
    }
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
