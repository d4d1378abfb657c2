// The browser process lets the web engine's sized deletes through unchecked
// under the address sanitizer; every other caller's wrong size is still
// reported, also ours where the engine calls it. A small library stands in
// for the engine.
#include "app/webview/browser/EngineSizedDelete.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

#include "testing/build_paths.h"
#include "testing/spawned_tool.h"

extern "C" void sizedDeleteFixtureFreesWrongSize();
extern "C" void sizedDeleteFixtureCalls(void (*program)(void*));
void freeWithTheWrongSizeLast(void* allocation);  // built at -O2

namespace {

#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]] void freeWrongSizeHere() {
    void* volatile allocation = ::operator new(32);
    ::operator delete(allocation, std::size_t{16});
}
#endif

TEST(EngineSizedDeleteTest, OnlyTheNamedLibrarysDeletesGoUnchecked) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the address sanitizer checks a delete's size";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The stand-in really frees with the wrong size: reported until it is named.
    EXPECT_DEATH(sizedDeleteFixtureFreesWrongSize(), "new-delete-type-mismatch");
    EXPECT_FALSE(corvane::webview::uncheckSizedDeletesFrom("libcorvane-not-loaded.so"));
    ASSERT_TRUE(corvane::webview::uncheckSizedDeletesFrom("libcorvane_sized_delete_fixture.so"));
    sizedDeleteFixtureFreesWrongSize();
    EXPECT_DEATH(freeWrongSizeHere(), "new-delete-type-mismatch");
    // Ours, called from the stand-in, deleting as its last act: judged as
    // ours, not as the stand-in it would jump back to.
    EXPECT_DEATH(sizedDeleteFixtureCalls(freeWithTheWrongSizeLast), "new-delete-type-mismatch");
#endif
}

// Without the sanitizer's own sized delete nothing checks a size: the
// program says so on standard error, and a wrong size goes by.
TEST(EngineSizedDeleteTest, WithoutTheSanitizersSizedDeleteItSaysNoSizeIsChecked) {
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the address sanitizer checks a delete's size";
#else
    const auto run = corvane::testing::runTool({corvane::testing::buildPath("sized_delete_own_runtime")});
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_NE(run.output.find("sized_delete_own_runtime: the address sanitizer's own sized delete _ZdlPvm was not "
                              "found (the next one is libstdc++.so.6's): no delete of that kind has its size checked "
                              "in this process"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("freed"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("new-delete-type-mismatch"), std::string::npos) << run.output;
#endif
}

}  // namespace
