#include "platform/base/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <future>
#include <system_error>

#include "testing/process_locale.h"

namespace {

using corvane::platform::systemErrorText;

// Under a Polish locale the C library writes its errors in Polish; these stay
// the words a reader of the message matches.
TEST(SystemErrorTextTest, TheCLocalesWordsUnderAPolishLocale) {
    const corvane::testing::ScopedProcessLocale polish("pl_PL.UTF-8");
    ASSERT_TRUE(polish.active());
    ASSERT_STRNE(std::strerror(EADDRINUSE), "Address already in use") << "the Polish messages are installed";
    EXPECT_EQ(systemErrorText(EADDRINUSE), "Address already in use");
    EXPECT_EQ(systemErrorText(std::make_error_code(std::errc::permission_denied)), "Permission denied");
    EXPECT_EQ(systemErrorText(std::error_code(ENOENT, std::system_category())), "No such file or directory");
    // Another category keeps its own text.
    const auto future = std::make_error_code(std::future_errc::no_state);
    EXPECT_EQ(systemErrorText(future), future.message());
}

}  // namespace
