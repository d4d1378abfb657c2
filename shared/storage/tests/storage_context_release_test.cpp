// The release variant: the delivered program refuses test storage overrides.
// Each case changes the environment inside its own death-test child, since
// the test main() sets XCTestSessionIdentifier for the whole process.
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/storage/tests/storage_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace corvane {
namespace {

using Context = CorvaneStorageContext;
using storage_tests::literal;

// Prefix of the fatal stop followed by the description of testOverridesUnavailableInRelease(),
// whose bare text the last test checks. It goes through literal() at each use because a death test
// matches stderr against a regular expression.
const std::string kReleaseFatal =
    "CORVANE_STORAGE_CONTEXT_FATAL: XCTest storage overrides are unavailable in Release builds";

// A null value removes the variable. The overwrite flag of 1 matters because the test main() has
// already set XCTestSessionIdentifier.
void setEnv(const char* key, const char* value) {
    if (value)
        ::setenv(key, value, 1);
    else
        ::unsetenv(key);
}

// A null entry means the variable is absent in that case, so each host entry is tried alone and
// together.
struct HostCase {
    const char* name;
    const char* configuration;
    const char* session;
};

TEST(StorageReleaseDeathTest, TestHostEntriesStopTheFirstUseOfCurrent) {
    const HostCase cases[] = {
        {"session only", nullptr, "S1"},
        {"configuration only", "/x/config.xctestconfiguration", nullptr},
        {"both", "/x/config", "S2"},
        {"padded session", nullptr, "  S3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so neither the changed variables nor a resolved
        // context reach the next case. The padded "  S3\n" still counts as a host entry because it
        // is not blank.
        EXPECT_DEATH(
            {
                setEnv("XCTestConfigurationFilePath", c.configuration);
                setEnv("XCTestSessionIdentifier", c.session);
                Context::bootstrap();
            },
            literal(kReleaseFatal));
    }
}

TEST(StorageReleaseDeathTest, TestBundleIdentifierStopsBeforeTheEnvironmentIsRead) {
    // Both host entries are removed, so the replaced bundle identifier is what triggers the stop.
    // It has to be set before bootstrap(), since the context is resolved once.
    EXPECT_DEATH(
        {
            setEnv("XCTestConfigurationFilePath", nullptr);
            setEnv("XCTestSessionIdentifier", nullptr);
            Context::setBundleIdentifierForTesting("dev.fennory.corvane.tests.unit");
            Context::bootstrap();
        },
        literal(kReleaseFatal));
}

TEST(StorageReleaseDeathTest, TestRootAloneIsIgnoredAndBlankHostEntriesCountAsAbsent) {
    // A death test fails if its statement simply returns, so the child reports its findings
    // through the exit code and stderr.
    EXPECT_EXIT(
        {
            setEnv("XCTestConfigurationFilePath", " \n\t");
            setEnv("XCTestSessionIdentifier", "   ");
            // CORVANE_TEST_ROOT stays set by the test main().
            const Context& context = Context::current();
            const bool ok = context.mode() == Context::Mode::production && !context.testRootURL() &&
                            context.keychainBackend() == Context::KeychainBackend::securityFramework &&
                            !isRunningUnderTestHost();
            std::fprintf(stderr, ok ? "production\n" : "unexpected\n");
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "production");
}

TEST(StorageRelease, ResolutionNeverHonoursOverrides) {
    Context::Environment env{{"CORVANE_TEST_ROOT", "/work/some/root"}};
    // The root alone yields plain production even when overrides are requested. Adding a host
    // entry below turns the same call into an error.
    EXPECT_EQ(Context::resolve(env, /*allowTestOverrides=*/true), Context::production());
    env["XCTestSessionIdentifier"] = "S";
    try {
        (void)Context::resolve(env, true);
        FAIL() << "resolution accepted a test host";
    } catch (const Context::ResolutionError& error) {
        EXPECT_EQ(error, Context::ResolutionError::testOverridesUnavailableInRelease());
        EXPECT_EQ(error.description(), "XCTest storage overrides are unavailable in Release builds");
    }
}

}  // namespace
}  // namespace corvane
