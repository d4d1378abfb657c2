#include "platform/base/descriptor_limit.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace corvane::platform {
namespace {

// The usual desktop start, a soft limit of 1,024 under a higher hard one:
// the raise takes the hard limit, and a second call changes nothing.
TEST(DescriptorLimitTest, TheSoftLimitIsRaisedToTheHardOne) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max <= 1024) GTEST_SKIP() << "the hard limit is 1,024 or less";
    rlimit low = saved;
    low.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    const std::uint64_t raised = raiseOpenFileLimit();
    rlimit now{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_EQ(now.rlim_cur, raised);
    EXPECT_GT(raised, 1024u);
    if (saved.rlim_max != RLIM_INFINITY) { EXPECT_EQ(raised, saved.rlim_max); }
    EXPECT_EQ(now.rlim_max, saved.rlim_max) << "the hard limit stays";
    EXPECT_EQ(raiseOpenFileLimit(), raised);
    ::setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
}  // namespace corvane::platform
