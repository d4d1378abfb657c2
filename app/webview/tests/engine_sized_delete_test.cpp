// The browser process lets the web engine's sized deletes through unchecked
// under the address sanitizer; every other caller's wrong size is still
// reported. A small library stands in for the engine.
#include "app/webview/browser/EngineSizedDelete.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

extern "C" void sizedDeleteFixtureFreesWrongSize();

namespace {

[[gnu::noinline]] void freeWrongSizeHere() {
    void* volatile allocation = ::operator new(32);
    ::operator delete(allocation, std::size_t{16});
}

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
#endif
}

}  // namespace
