// The test variant: resolution with overrides, preparation, every operation
// in test and production mode, and the fatal stops.
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/storage/tests/storage_test_support.h"
#include "testing/test_root.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <regex>

namespace corvane {
namespace {

namespace fs = std::filesystem;
using Context = CorvaneStorageContext;
using Env = Context::Environment;
using Error = Context::ResolutionError;
using storage_tests::literal;
using storage_tests::ScopedEnv;

// The tests append the expected detail to this prefix, so a stop for another reason does not
// satisfy them.
const std::string kFatal = "CORVANE_STORAGE_CONTEXT_FATAL: ";

// Gives the error that resolution throws, or nullopt when it succeeds. An exception of another
// type is not caught here and fails the calling test.
std::optional<Error> resolutionError(const Env& env) {
    try {
        (void)Context::resolve(env, true);
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// Supplies a root, an environment and a prepared context that belong to one test. The contexts are
// separate values built from an explicit environment map, so a test can use several sessions while
// the process-wide context stays as it is.
class StorageContextTest : public corvane::testing::IsolatedStorageTest {
protected:
    // A fresh test root inside this test's folder.
    fs::path root() {
        // Created on the first call instead of in SetUp(), because one test below expects its test
        // directory to start out empty. Later calls return the same folder, so all sessions of one
        // test share a root.
        if (root_.empty()) {
            root_ = testDirectory() / "root";
            fs::create_directories(root_);
        }
        return root_;
    }
    // The map stands in for the process environment and carries just these two entries. Tests that
    // need HOME build their own map.
    Env env(const std::string& session) {
        return Env{{"CORVANE_TEST_ROOT", root().string()}, {"XCTestSessionIdentifier", session}};
    }
    // Resolution decides the paths without touching the disk, and preparation then creates and
    // probes the session folder. Both get the same map. Tests that place links or files inside the
    // session need this step first, since the folder does not exist before it.
    Context prepared(const std::string& session) {
        const Env e = env(session);
        return Context::prepare(Context::resolve(e, true), Context::FileManager::defaultManager(), e);
    }

private:
    // Empty until root() is first called.
    fs::path root_;
};

// ---- resolution ----

TEST_F(StorageContextTest, ResolutionFailuresCarryTheirExactTexts) {
    // This home is handed to resolution through the map, so the real home plays no part.
    // Library/Containers/x exists while .local/share/t is never created, so a refused location
    // need not exist.
    const fs::path home = testDirectory() / "home";
    fs::create_directories(home / "Library/Containers/x");
    struct Case {
        const char* name;
        Env env;
        std::string message;
    };
    // Rows keep the other entries usable where they can, so that one rule is left to break:
    // "configuration without session" has a good root, for example. Trailing slashes do not help a
    // root through: "/corvane-tests/" is still one level below "/", and the home path with "/"
    // appended still counts as the home.
    const std::vector<Case> cases = {
        {"host without root", {{"XCTestSessionIdentifier", "S"}}, "CORVANE_TEST_ROOT is required under XCTest"},
        {"configuration without root",
         {{"XCTestConfigurationFilePath", "/c"}},
         "CORVANE_TEST_ROOT is required under XCTest"},
        {"configuration without session",
         {{"XCTestConfigurationFilePath", "/c"}, {"CORVANE_TEST_ROOT", root().string()}},
         "XCTestSessionIdentifier is required under recognized XCTest"},
        {"root is /", {{"CORVANE_TEST_ROOT", "/"}}, "the canonical test root is too broad"},
        {"root is /tmp", {{"CORVANE_TEST_ROOT", "/tmp"}}, "the canonical test root is too broad"},
        {"root below /", {{"CORVANE_TEST_ROOT", "/corvane-tests/"}}, "the canonical test root is too broad"},
        {"relative root", {{"CORVANE_TEST_ROOT", "build/test-roots"}}, "CORVANE_TEST_ROOT must be an absolute path"},
        {"root is home",
         {{"CORVANE_TEST_ROOT", home.string() + "/"}, {"HOME", home.string()}},
         "the test root cannot be the user's home directory"},
        {"root in Library/Containers",
         {{"CORVANE_TEST_ROOT", (home / "Library/Containers/x").string()}, {"HOME", home.string()}},
         "the test root overlaps a production user-data location"},
        {"root in .local/share",
         {{"CORVANE_TEST_ROOT", (home / ".local/share/t").string()}, {"HOME", home.string()}},
         "the test root overlaps a production user-data location"},
        {"sandbox root without HOME",
         {{"CORVANE_TEST_ROOT", "__CORVANE_APP_SANDBOX__/Library/Caches/CorvaneTests"}},
         "the iOS sandbox test root requires HOME"},
        {"session ..", {{"CORVANE_TEST_ROOT", root().string()}, {"XCTestSessionIdentifier", ".."}},
         "the test session identifier must be a non-empty path component"},
        {"session with /", {{"CORVANE_TEST_ROOT", root().string()}, {"XCTestSessionIdentifier", "a/b"}},
         "the test session identifier must be a non-empty path component"},
        {"session with space", {{"CORVANE_TEST_ROOT", root().string()}, {"XCTestSessionIdentifier", "a b"}},
         "the test session identifier must be a non-empty path component"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto error = resolutionError(c.env);
        // Stops this test before the optional is dereferenced when a case is wrongly accepted.
        ASSERT_TRUE(error);
        // Equality covers the kind and the message but not the description, which is therefore
        // checked on its own: the kind's name, a colon and a space, then the message.
        EXPECT_EQ(*error, Error::missingOrInvalidTestRoot(c.message));
        EXPECT_EQ(error->description(), "missingOrInvalidTestRoot: " + c.message);
    }
}

TEST_F(StorageContextTest, WithoutTestEntriesResolutionGivesProduction) {
    // Blank text counts as absent for the root as well as for the host entries. A root of two
    // spaces therefore gives production and not the "must be an absolute path" error.
    for (const Env& env : {Env{}, Env{{"XCTestSessionIdentifier", " \r\n"}, {"XCTestConfigurationFilePath", "\t"}},
                           Env{{"CORVANE_TEST_ROOT", "  "}}}) {
        const Context context = Context::resolve(env, true);
        // Comparison covers each field, so this also shows that no root, session folder or
        // namespace was left behind.
        EXPECT_EQ(context, Context::production());
        EXPECT_EQ(context.keychainBackend(), Context::KeychainBackend::securityFramework);
    }
}

TEST_F(StorageContextTest, SessionIdentifierNamesTheFolderAndLowerCaseNamespace) {
    // The surrounding blank and newline are trimmed before the identifier is checked; otherwise
    // the character rule that refuses "a b" would refuse this too. The folder keeps the case,
    // RunABC-42, while the defaults namespace ends in runabc-42.
    const Context context = Context::resolve(env(" RunABC-42\n"), true);
    EXPECT_EQ(context.mode(), Context::Mode::test);
    // Resolution follows symbolic links in the root, so the expected path has to be canonicalised
    // as well. Without that the test would fail wherever the build folder is reached through a
    // link.
    EXPECT_EQ(context.testRootURL(), fs::weakly_canonical(root()));
    EXPECT_EQ(context.testSessionRootURL(), fs::weakly_canonical(root()) / "RunABC-42");
    EXPECT_EQ(context.defaultsSuiteNamespace(), "dev.fennory.corvane.tests.runabc-42");
    EXPECT_EQ(context.keychainBackend(), Context::KeychainBackend::inMemory);
    EXPECT_NE(context, Context::production());
    EXPECT_FALSE(fs::exists(*context.testSessionRootURL())) << "resolution alone creates nothing";
}

TEST_F(StorageContextTest, TestRootWithoutHostGivesAnExplicitSession) {
    // A root without a host entry still selects test mode. With no identifier to name the session,
    // one is generated: "explicit-" and an upper-case UUID in groups of 8, 4, 4, 4 and 12 hex
    // digits.
    const Context context = Context::resolve(Env{{"CORVANE_TEST_ROOT", root().string()}}, true);
    const std::string session = context.testSessionRootURL()->filename().string();
    EXPECT_TRUE(std::regex_match(session, std::regex("explicit-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << session;
    std::string lower = session;
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(context.defaultsSuiteNamespace(), "dev.fennory.corvane.tests." + lower);
}

TEST_F(StorageContextTest, SandboxRootIsPlacedUnderHome) {
    // This folder is never created, so resolution has to cope with a root that does not exist yet.
    // weakly_canonical on the expected side accepts missing parts too.
    const fs::path home = testDirectory() / "sandbox-home";
    const Env e{{"CORVANE_TEST_ROOT", "__CORVANE_APP_SANDBOX__/Library/Caches/CorvaneTests"},
                {"HOME", home.string()},
                {"XCTestSessionIdentifier", "S"}};
    const Context context = Context::resolve(e, true);
    // The marker is replaced by HOME, which leaves <home>/Library/Caches/CorvaneTests. A root
    // below the home is accepted here, whereas the home itself and Library/Containers are refused
    // above.
    EXPECT_EQ(context.testRootURL(), fs::weakly_canonical(home / "Library/Caches/CorvaneTests"));
}

TEST_F(StorageContextTest, SessionFolderLinkedOutOfTheRootIsRefused) {
    const fs::path outside = testDirectory() / "elsewhere";
    fs::create_directories(outside);
    // The link is in place before resolution runs, so resolve() itself must notice it. The link
    // that appears later, during preparation, has its own test below.
    fs::create_directory_symlink(outside, root() / "Linked");
    auto error = resolutionError(env("Linked"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "the XCTest session path escapes the canonical test root");
}

TEST_F(StorageContextTest, RootReachedThroughASymlinkIsCanonicalised) {
    // root() creates the real folder while the arguments are evaluated, so the link has a target.
    // Both names must lead to the same canonical root, or containment checks would compare two
    // spellings of one folder.
    fs::create_directory_symlink(root(), testDirectory() / "root-link");
    const Env e{{"CORVANE_TEST_ROOT", (testDirectory() / "root-link").string()}, {"XCTestSessionIdentifier", "S"}};
    const Context context = Context::resolve(e, true);
    EXPECT_EQ(context.testRootURL(), fs::weakly_canonical(root()));
}

// ---- preparation ----

struct ScriptedFileManager : Context::FileManager {
    // When set, this replaces the real creation entirely: a callback that returns without making a
    // folder leaves none behind.
    std::function<void(const fs::path&)> onCreate;
    bool failWrite = false;
    // Number of removals, counted from the first, that throw before the real removal is allowed to
    // run.
    int failRemovals = 0;
    // Mutable because the overridden operations are const and still have to record their calls.
    mutable int removals = 0;
    mutable std::vector<fs::path> written;

    void createDirectories(const fs::path& path) const override {
        if (onCreate)
            onCreate(path);
        else
            Context::FileManager::createDirectories(path);
    }
    void writeFileAtomically(const fs::path& path, std::string_view bytes) const override {
        // Throws before the path is recorded, so `written` lists the writes that were passed on to
        // the real file manager.
        if (failWrite) throw fs::filesystem_error("cannot write", path, std::make_error_code(std::errc::read_only_file_system));
        written.push_back(path);
        Context::FileManager::writeFileAtomically(path, bytes);
    }
    void removeFile(const fs::path& path) const override {
        // Counted before the comparison, so failed attempts are included. With failRemovals = 1
        // the first call gives 1 <= 1 and throws; the second gives 2 <= 1, which is false, and
        // removes the file.
        ++removals;
        if (removals <= failRemovals)
            throw fs::filesystem_error("cannot remove", path, std::make_error_code(std::errc::device_or_resource_busy));
        Context::FileManager::removeFile(path);
    }
};

TEST_F(StorageContextTest, PreparationCreatesTheSessionAndRemovesItsProbe) {
    ScriptedFileManager fm;
    const Env e = env("Prep");
    const Context context = Context::prepare(Context::resolve(e, true), fm, e);
    ASSERT_TRUE(fs::is_directory(*context.testSessionRootURL()));
    // Guards the indexing below. One write is expected for the whole preparation: the probe that
    // shows the folder can be written to.
    ASSERT_EQ(fm.written.size(), 1u);
    // The process id in the name keeps probes of test processes running at the same time apart.
    EXPECT_EQ(fm.written[0].filename(), ".corvane-storage-probe-" + std::to_string(::getpid()));
    EXPECT_FALSE(fs::exists(fm.written[0]));
    // The folder is handed over empty, so a test never meets a leftover of the preparation.
    EXPECT_TRUE(fs::is_empty(*context.testSessionRootURL()));
    // A production context comes back unchanged although the map names a test session: the
    // context's mode decides, not the environment.
    EXPECT_EQ(Context::prepare(Context::production(), fm, e), Context::production());
}

TEST_F(StorageContextTest, PreparationRefusesASessionThatBecomesALinkOut) {
    const fs::path outside = testDirectory() / "outside";
    fs::create_directories(outside);
    ScriptedFileManager fm;
    // Puts a link where the session folder was about to be created. Resolution has already
    // finished and saw nothing at that path, so preparation must check again after creating the
    // folder. If it did not, later writes would land in `outside`.
    fm.onCreate = [&](const fs::path& path) { fs::create_directory_symlink(outside, path); };
    const Env e = env("Late");
    try {
        (void)Context::prepare(Context::resolve(e, true), fm, e);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "the prepared XCTest directory escapes through a symlink");
    }
}

TEST_F(StorageContextTest, UnwritableSessionFailsPreparationAndCleansUpTheProbe) {
    const Env e = env("Ro");
    {
        ScriptedFileManager fm;
        fm.failWrite = true;
        try {
            (void)Context::prepare(Context::resolve(e, true), fm, e);
            FAIL();
        } catch (const Error& error) {
            // The fixed text is followed by the detail of the underlying file error, so the cause
            // is not lost when the exception is translated.
            EXPECT_THAT(error.description(),
                        ::testing::StartsWith("missingOrInvalidTestRoot: the isolated XCTest directory is not writable: "));
            EXPECT_THAT(error.description(), ::testing::HasSubstr("cannot write"));
        }
    }
    {
        ScriptedFileManager fm;
        fm.failRemovals = 1;  // written, first removal fails, the retry removes it
        // Preparation fails even though the retry gets rid of the probe: one failed removal is
        // enough to reject the session. The folder left by the first block is reused here, so an
        // existing session folder is no obstacle.
        EXPECT_THROW((void)Context::prepare(Context::resolve(e, true), fm, e), Error);
        // The failed removal and the cleanup attempt that follows it.
        EXPECT_EQ(fm.removals, 2);
        ASSERT_EQ(fm.written.size(), 1u);
        EXPECT_FALSE(fs::exists(fm.written[0]));
    }
}

// ---- validation and containment ----

TEST(StorageContainment, ComparesWholeComponents) {
    struct Case {
        const char* url;
        const char* root;
        bool inside;
    };
    // "/r/root2" begins with the same characters as "/r/root" but its last component differs, so a
    // plain string prefix test would wrongly accept it. Dots are worked out first: "/r/root/../x"
    // becomes "/r/x" and is outside. A relative path is never inside an absolute root.
    const Case cases[] = {
        {"/r/root", "/r/root", true},        {"/r/root/", "/r/root", true},
        {"/r/root/a/b", "/r/root/", true},   {"/r/root2", "/r/root", false},
        {"/r/root2/x", "/r/root", false},    {"/r/ro", "/r/root", false},
        {"/r/root/../x", "/r/root", false},  {"/r/root/./a", "/r/root", true},
        {"r/root/a", "/r/root", false},      {"/anything", "/", true},
    };
    // None of these paths has to exist, because the comparison works on the text of the paths
    // alone.
    for (const auto& c : cases) EXPECT_EQ(Context::liesInside(c.url, c.root), c.inside) << c.url << " in " << c.root;
}

TEST_F(StorageContextTest, ValidationFollowsLinksAndRefusesEscapes) {
    const Context context = prepared("V");
    // Already canonical, since resolution canonicalises the root. The comparisons below rely on
    // this, because validation returns resolved paths.
    const fs::path session = *context.testSessionRootURL();
    const fs::path outside = testDirectory() / "outside";
    fs::create_directories(outside);
    fs::create_directories(session / "real");
    // Three links with different targets: inner-link stays in the session, outer-link leaves the
    // test root, and up leads to the root itself. The last is still within the root but outside
    // the session, which is the actual boundary.
    fs::create_directory_symlink(session / "real", session / "inner-link");
    fs::create_directory_symlink(outside, session / "outer-link");
    fs::create_directory_symlink(session / "..", session / "up");

    // Neither "a" nor the file exists. Validation resolves the part that does exist and keeps the
    // rest, so a path can be checked before its first write.
    EXPECT_EQ(context.validatedStorageURLForIO(session / "a" / "state.json"), session / "a" / "state.json");
    EXPECT_EQ(context.validatedStorageURLForIO(session), session);
    // The caller gets the link's target back, not the path it passed in, and should do its reading
    // or writing on the returned path.
    EXPECT_EQ(context.validatedStorageURLForIO(session / "inner-link" / "f.json"), session / "real" / "f.json");
    EXPECT_TRUE(context.containsInTestRoot(session / "inner-link" / "f.json"));

    struct Case {
        fs::path url;
        std::string message;
    };
    // The message tells two refusals apart. The first two paths look as if they lie inside the
    // session and leave it when links are followed; the others are outside by their text alone,
    // among them the sibling "V2/f.json", which shares the characters of "V".
    const std::vector<Case> refused = {
        {session / "outer-link" / "f.json", "a persistence URL component escapes the XCTest session root"},
        {session / "up" / "x", "a persistence URL component escapes the XCTest session root"},
        {session.string() + "2/f.json", "the requested URL is outside the XCTest session root"},
        {session / ".." / "x", "the requested URL is outside the XCTest session root"},
        {"relative/f.json", "the requested URL is outside the XCTest session root"},
        {"/etc/passwd", "the requested URL is outside the XCTest session root"},
    };
    for (const auto& c : refused) {
        try {
            (void)context.validatedStorageURLForIO(c.url);
            ADD_FAILURE() << "accepted " << c.url;
        } catch (const Error& error) {
            EXPECT_EQ(error, Error::unsafeTestStorageURL(c.message)) << c.url;
        }
        // The same paths give a plain false here, where validation throws.
        EXPECT_FALSE(context.containsInTestRoot(c.url)) << c.url;
    }

    // A custom canonicaliser that moves the root is reported as such.
    auto moved = [&](const fs::path& p) { return p == session ? outside : p; };
    // `moved` sends the session root elsewhere and leaves other paths alone, so "x" itself
    // resolves to where it was. The error must therefore come from checking the root, before the
    // requested path can be judged against it.
    try {
        (void)context.validatedStorageURLForIO(session / "x", moved);
        FAIL();
    } catch (const Error& error) {
        EXPECT_EQ(error.message(), "the XCTest session root changed through a symlink");
    }
}

TEST(StorageProduction, ValidationIsIdentityAndNothingIsInTheTestRoot) {
    const Context context = Context::production();
    // The path comes back exactly as written, with its dots in place; not even the lexical
    // clean-up is applied in production.
    EXPECT_EQ(context.validatedStorageURLForIO("/etc/../x/./y"), fs::path("/etc/../x/./y"));
    EXPECT_EQ(context.validatedStorageURLForIO("rel"), fs::path("rel"));
    // The path is a real test session, yet the answer is false because a production context has no
    // test root to compare with.
    EXPECT_FALSE(context.containsInTestRoot(corvane::testing::sessionRoot()));
    EXPECT_EQ(Context::production(), Context::production());
}

// ---- text rules ----

TEST(StorageTextRules, SafeComponentsAndSanitising) {
    struct Case {
        const char* text;
        bool safe;
        const char* sanitized;
    };
    // A safe text is left unchanged, but unchanged does not mean safe: "", "." and ".." pass
    // through sanitising and remain unusable as components. Each refused scalar becomes one "_",
    // so the four-byte emoji gives a single one, as does the stray byte 0xFF. Different texts can
    // meet: "a b" and "a/b" both give "a_b".
    const Case cases[] = {
        {"dev.fennory.corvane.mac", true, "dev.fennory.corvane.mac"},
        {"a-b_c.d", true, "a-b_c.d"},
        {"zażółć", true, "zażółć"},
        {"e\xCC\x81", true, "e\xCC\x81"},  // combining mark
        {"\xD9\xA3", true, "\xD9\xA3"},    // Arabic-Indic digit
        {"", false, ""},
        {".", false, "."},
        {"..", false, ".."},
        {"a b", false, "a_b"},
        {"a/b", false, "a_b"},
        {"K7QX2ZR4PN:x", false, "K7QX2ZR4PN_x"},
        {"\xF0\x9F\x98\x80", false, "_"},  // emoji is one scalar
        {"bad\xFF", false, "bad_"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Context::isSafePathComponent(c.text), c.safe) << c.text;
        EXPECT_EQ(Context::sanitizedComponent(c.text), c.sanitized) << c.text;
    }
}

// ---- the process-wide context and test-mode operations ----

TEST(StorageCurrent, TestMainGivesThisProcessAnIsolatedSession) {
    // Unlike the contexts built by the fixture, this one depends on the environment that the test
    // main() sets up before the tests start.
    const Context& context = Context::current();
    EXPECT_TRUE(isRunningUnderTestHost());
    ASSERT_EQ(context.mode(), Context::Mode::test);
    EXPECT_EQ(context.testSessionRootURL(), fs::weakly_canonical(corvane::testing::sessionRoot()));
    EXPECT_TRUE(fs::is_directory(*context.testSessionRootURL()));
    EXPECT_EQ(context.keychainBackend(), Context::KeychainBackend::inMemory);
    // A repeated call must not resolve again; the comparison of addresses below shows that it is
    // still the same object.
    Context::bootstrap();
    EXPECT_EQ(&Context::current(), &context);
}

TEST_F(StorageContextTest, EachTestGetsAFreshFolderInsideTheSession) {
    const Context& context = Context::current();
    EXPECT_TRUE(context.containsInTestRoot(testDirectory()));
    // Holds because root() is created on demand. Anything the fixture made in advance inside this
    // folder would break it.
    EXPECT_TRUE(fs::is_empty(testDirectory()));
    // Asking twice for the same name must give two folders, so that helpers in one test cannot
    // overwrite each other's files.
    const fs::path a = makeTempDir("work");
    const fs::path b = makeTempDir("work");
    EXPECT_NE(a, b);
    EXPECT_TRUE(fs::is_directory(a) && fs::is_directory(b));
    EXPECT_TRUE(context.containsInTestRoot(corvane::testing::makeTempDir()));
    // Test roots live in a folder of the build tree (or the given base), never in /tmp itself.
    const fs::path testRoot = corvane::testing::testRoot();
    // Iterating an absolute path yields "/" as an element of its own. "/a/b/c" counts 4, so the
    // root must lie at least three levels below "/".
    EXPECT_GT(std::distance(testRoot.begin(), testRoot.end()), 3) << testRoot;
}

TEST_F(StorageContextTest, FoldersLiveInTheSessionAndAreCreatedOnlyWhereSaid) {
    const Context context = prepared("Ops");
    const fs::path s = *context.testSessionRootURL();

    EXPECT_EQ(context.applicationSupportDirectory(), s / "Application Support");
    EXPECT_EQ(context.applicationSupportURL({}), s / "Application Support");
    EXPECT_EQ(context.applicationSupportURL({"dev.fennory.corvane.mac", "producer"}),
              s / "Application Support/dev.fennory.corvane.mac/producer");
    // Has to come before providerStateURL() below, which creates this folder. Until then, asking
    // for the paths must have left the disk alone.
    EXPECT_FALSE(fs::exists(s / "Application Support"));

    EXPECT_EQ(context.providerStateURL(), s / "Application Support/dev.fennory.corvane.mac/state.json");
    EXPECT_TRUE(fs::is_directory(s / "Application Support/dev.fennory.corvane.mac"));
    // The folder is made ready for the writer but the file is not, so a missing state file can
    // still be told from an empty one.
    EXPECT_FALSE(fs::exists(s / "Application Support/dev.fennory.corvane.mac/state.json"));

    EXPECT_EQ(context.cachesURL({"dev.fennory.corvane.mac"}), s / "Caches/dev.fennory.corvane.mac");
    EXPECT_FALSE(fs::exists(s / "Caches"));

    EXPECT_EQ(context.scratchDirectory(), s / "Scratch");
    // The name is sanitised instead of refused, so the blank becomes "_". Components given to
    // applicationSupportURL() and cachesURL() are treated more strictly and stop the process.
    EXPECT_EQ(context.scratchDirectory(std::string("diag export")), s / "Scratch/diag_export");
    EXPECT_TRUE(fs::is_directory(s / "Scratch/diag_export"));

    EXPECT_EQ(context.appGroupStorageDirectory("K7QX2ZR4PN.dev.fennory.corvane"),
              s / "App Groups/K7QX2ZR4PN.dev.fennory.corvane");
    EXPECT_EQ(context.appGroupContainerURL("group.dev.fennory.corvane"), s / "App Groups/group.dev.fennory.corvane");
    EXPECT_TRUE(fs::is_directory(s / "App Groups/group.dev.fennory.corvane"));
}

TEST_F(StorageContextTest, CachesThroughALinkOutAreAbsent) {
    const Context context = prepared("C");
    const fs::path s = *context.testSessionRootURL();
    fs::create_directories(testDirectory() / "out");
    // The link is made after preparation, when the session folder exists. An escaping Caches
    // folder yields nullopt, because callers can do without a cache; the same link at "Application
    // Support" stops the process in a test below.
    fs::create_directory_symlink(testDirectory() / "out", s / "Caches");
    EXPECT_FALSE(context.cachesURL({"dev.fennory.corvane.mac"}));
}

TEST_F(StorageContextTest, IsolatedSuitesAreNamedInTheNamespaceAndTornDown) {
    // Two sessions below one root, with the namespaces ending in suitea and suiteb. They share the
    // process's registry of isolated suites, which is what the teardown steps further down depend
    // on.
    const Context a = prepared("SuiteA");
    const Context b = prepared("SuiteB");
    const fs::path prefsA = *a.testSessionRootURL() / "Preferences";
    const fs::path prefsB = *b.testSessionRootURL() / "Preferences";

    // The name is put together from the namespace, ".named." and the sanitised suite name, where
    // "/" has become "_".
    EXPECT_EQ(a.defaultsSuiteName("K7QX2ZR4PN/dev"), "dev.fennory.corvane.tests.suitea.named.K7QX2ZR4PN_dev");
    auto named = a.namedDefaults("K7QX2ZR4PN/dev");
    ASSERT_TRUE(named);
    EXPECT_EQ(named->suiteName().toStdString(), "dev.fennory.corvane.tests.suitea.named.K7QX2ZR4PN_dev");
    ASSERT_EQ(named->setBool("k", true), platform::DefaultsStatus::ok);
    ASSERT_EQ(a.standardDefaults().setInt64("n", 3), platform::DefaultsStatus::ok);
    // Written through namedDefaults() and read back through the two other accessors: in test mode
    // the three lead to the same suite when given the same name.
    EXPECT_EQ(a.appStorageDefaults("K7QX2ZR4PN/dev").boolValue("k"), true);
    EXPECT_EQ(a.appGroupDefaults("K7QX2ZR4PN/dev")->boolValue("k"), true);
    ASSERT_EQ(b.standardDefaults().setInt64("n", 4), platform::DefaultsStatus::ok);

    const fs::path standardA = prefsA / "dev.fennory.corvane.tests.suitea.standard.json";
    const fs::path namedA = prefsA / "dev.fennory.corvane.tests.suitea.named.K7QX2ZR4PN_dev.json";
    const fs::path standardB = prefsB / "dev.fennory.corvane.tests.suiteb.standard.json";
    // Without these checks the later ones would also pass if the files had never been written.
    ASSERT_TRUE(fs::exists(standardA));
    ASSERT_TRUE(fs::exists(namedA));
    ASSERT_TRUE(fs::exists(standardB));

    // Removes the files of suites in its own namespace and empties the registry as a whole. The
    // entry of SuiteB is forgotten along the way, which is why b's own teardown afterwards leaves
    // standardB on disk.
    a.tearDownIsolatedDefaults();
    EXPECT_FALSE(fs::exists(standardA));
    EXPECT_FALSE(fs::exists(namedA));
    EXPECT_TRUE(fs::exists(standardB)) << "another namespace's suite is dropped from the registry untouched";

    b.tearDownIsolatedDefaults();  // the registry is empty now
    EXPECT_TRUE(fs::exists(standardB));

    // Using a suite after a teardown registers it again, so the next teardown finds and removes
    // its file. The second call in a row has nothing left to do and must not fail.
    ASSERT_EQ(a.standardDefaults().setBool("again", true), platform::DefaultsStatus::ok);
    a.tearDownIsolatedDefaults();
    a.tearDownIsolatedDefaults();
    EXPECT_FALSE(fs::exists(standardA));
}

TEST_F(StorageContextTest, RemoveDefaultsDomainEmptiesTheNamedSuite) {
    const Context context = prepared("Rm");
    ASSERT_EQ(context.namedDefaults("suite")->setString("k", "v"), platform::DefaultsStatus::ok);
    // Takes the plain suite name, as namedDefaults() does, and maps it into the namespace itself.
    // The suite stays usable afterwards; asking for it again gives one without the key.
    context.removeDefaultsDomain("suite");
    EXPECT_FALSE(context.namedDefaults("suite")->contains("k"));
}

using StorageContextDeathTest = StorageContextTest;

TEST_F(StorageContextDeathTest, UnsafeComponentsStopTheProcess) {
    const Context context = prepared("D");
    // Each stop happens in a child process, so the loop carries on with the next component.
    for (const std::string component : {"a/b", "..", "", "."}) {
        // The newline at the end pins down where the detail stops. For the empty component the
        // output must end right after "component: ", which a match without the newline would not
        // show.
        EXPECT_DEATH((void)context.applicationSupportURL({"dev.fennory.corvane.mac", component}),
                     literal(kFatal + "unsafe Application Support path component: " + component) + "\n")
            << component;
        EXPECT_DEATH((void)context.cachesURL({component}), literal(kFatal + "unsafe Caches path component: " + component) + "\n");
    }
}

TEST_F(StorageContextDeathTest, LinkedOutFoldersStopTheProcess) {
    const Context context = prepared("L");
    const fs::path s = *context.testSessionRootURL();
    fs::create_directories(testDirectory() / "out");
    // Both links replace folders that the context would otherwise create or use inside the
    // session, and both point out of the test root.
    fs::create_directory_symlink(testDirectory() / "out", s / "Application Support");
    fs::create_directory_symlink(testDirectory() / "out", s / "App Groups");
    EXPECT_DEATH((void)context.applicationSupportDirectory(),
                 literal(kFatal + "unsafe isolated Application Support directory: unsafeTestStorageURL: "
                                  "a persistence URL component escapes the XCTest session root"));
    // The message is that of the Application Support folder, not the "cannot prepare isolated
    // provider URL" of the next test: the parent folder is refused before anything is created for
    // the provider.
    EXPECT_DEATH((void)context.providerStateURL(), literal(kFatal + "unsafe isolated Application Support directory: "));
    EXPECT_DEATH((void)context.appGroupContainerURL("g"),
                 literal(kFatal + "cannot create isolated App Group directory: unsafeTestStorageURL: "));
}

TEST_F(StorageContextDeathTest, FailedFolderCreationStopsTheProcess) {
    // Prepared with the default file manager, so the session folder exists. The failing one is
    // passed just to the operations under test.
    const Context context = prepared("F");
    ScriptedFileManager fm;
    fm.onCreate = [](const fs::path& p) {
        throw fs::filesystem_error("cannot create directories", p, std::make_error_code(std::errc::no_space_on_device));
    };
    // The ".*" skips whatever stands between the fixed prefix and the text of the file error.
    EXPECT_DEATH((void)context.providerStateURL(fm), literal(kFatal + "cannot prepare isolated provider URL: ") +
                                                         ".*cannot create directories");
    EXPECT_DEATH((void)context.scratchDirectory(std::nullopt, fm),
                 literal(kFatal + "cannot prepare the isolated scratch directory: ") + ".*cannot create directories");
    EXPECT_DEATH((void)context.appGroupContainerURL("g", fm),
                 literal(kFatal + "cannot create isolated App Group directory: "));
}

TEST_F(StorageContextDeathTest, FailedResolutionOfCurrentStops) {
    ScriptedFileManager fm;
    Env e = env("X");
    e["CORVANE_TEST_ROOT"] = "/";
    // Goes through resolveCurrent() because current() keeps the context that it resolved first in
    // this process. The file manager still works at this point, so the stop comes from the root
    // "/" alone.
    EXPECT_DEATH((void)Context::resolveCurrent(e, "dev.fennory.corvane", fm),
                 literal(kFatal + "missingOrInvalidTestRoot: the canonical test root is too broad"));
    // From here the root is valid and the probe cannot be written, which moves the failure from
    // resolution to preparation. Both end in the same kind of stop.
    fm.failWrite = true;
    EXPECT_DEATH((void)Context::resolveCurrent(env("Y"), "dev.fennory.corvane", fm),
                 literal(kFatal + "missingOrInvalidTestRoot: the isolated XCTest directory is not writable: "));
}

// ---- production behaviour (in the test variant, on a production value) ----

class StorageProductionTest : public corvane::testing::IsolatedStorageTest {
protected:
    // The base class goes first because testDirectory() is needed for the home. Pointing HOME
    // there keeps a production context from writing into the real home, and the XDG variables are
    // removed because they would take precedence over HOME.
    void SetUp() override {
        IsolatedStorageTest::SetUp();
        home_ = testDirectory() / "home";
        env_.set("HOME", home_.string())
            .set("XDG_DATA_HOME", std::nullopt)
            .set("XDG_CACHE_HOME", std::nullopt)
            .set("XDG_CONFIG_HOME", std::nullopt);
    }
    // Not created here, so the operations have to make the missing parent folders themselves.
    fs::path home_;
    ScopedEnv env_;
    // Holds no folder of its own. Locations are looked up at each call, which lets one test change
    // the environment halfway and keep using the same context.
    const Context context_ = Context::production();
};

TEST_F(StorageProductionTest, FoldersFollowTheXdgLayout) {
    EXPECT_EQ(context_.applicationSupportDirectory(), home_ / ".local/share");
    // Production passes ".." through as given, where a test context stops the process. The path is
    // joined but not normalised.
    EXPECT_EQ(context_.applicationSupportURL({"dev.fennory.corvane.mac", "..", "x"}),
              home_ / ".local/share/dev.fennory.corvane.mac/../x");
    EXPECT_EQ(context_.cachesURL({"dev.fennory.corvane.mac"}), home_ / ".cache/dev.fennory.corvane.mac");
    EXPECT_EQ(context_.scratchDirectory(), home_ / ".cache/dev.fennory.corvane.mac/Scratch");
    // An empty name means the same as no name, so no extra component is added.
    EXPECT_EQ(context_.scratchDirectory(std::string()), home_ / ".cache/dev.fennory.corvane.mac/Scratch");
    EXPECT_EQ(context_.defaultsDirectory(), home_ / ".config/dev.fennory.corvane.mac");

    const fs::path xdg = testDirectory() / "xdg";
    // The data and config folders now follow their variables. The relative cache value is ignored,
    // so caches fall back to <home>/.cache as if it were unset.
    env_.set("XDG_DATA_HOME", (xdg / "data").string())
        .set("XDG_CACHE_HOME", "relative/is/ignored")
        .set("XDG_CONFIG_HOME", (xdg / "config").string());
    EXPECT_EQ(context_.applicationSupportDirectory(), xdg / "data");
    EXPECT_EQ(context_.cachesURL({}), home_ / ".cache");
    EXPECT_EQ(context_.defaultsDirectory(), xdg / "config/dev.fennory.corvane.mac");

    EXPECT_EQ(context_.providerStateURL(), xdg / "data/dev.fennory.corvane.mac/state.json");
    EXPECT_TRUE(fs::is_directory(xdg / "data/dev.fennory.corvane.mac"));
    EXPECT_FALSE(fs::exists(xdg / "data/dev.fennory.corvane.mac/state.json"));
}

TEST_F(StorageProductionTest, AppGroupsMapToFoldersInApplicationSupport) {
    // The shared group does not keep its identifier as folder name; it maps to the program
    // folder's name with ".shared" added. The legacy group below keeps its own, and an unknown
    // group gives nullopt.
    EXPECT_EQ(context_.appGroupContainerURL("K7QX2ZR4PN.dev.fennory.corvane"),
              home_ / ".local/share/dev.fennory.corvane.mac.shared");
    EXPECT_TRUE(fs::is_directory(home_ / ".local/share/dev.fennory.corvane.mac.shared"));
    EXPECT_EQ(context_.appGroupContainerURL("group.dev.fennory.corvane"),
              home_ / ".local/share/group.dev.fennory.corvane");
    EXPECT_FALSE(context_.appGroupContainerURL("other.group"));
}

TEST_F(StorageProductionTest, SuitesAreFilesInTheConfigFolder) {
    auto standard = context_.standardDefaults();
    // The name appears twice because the suite's file, named after the suite with ".json" added,
    // lies in a folder of the same name.
    EXPECT_EQ(standard.filePath().toStdString(),
              (home_ / ".config/dev.fennory.corvane.mac/dev.fennory.corvane.mac.json").string());
    auto group = context_.appGroupDefaults("K7QX2ZR4PN.dev.fennory.corvane");
    ASSERT_TRUE(group);
    ASSERT_EQ(group->setBool("budget", true), platform::DefaultsStatus::ok);
    EXPECT_TRUE(fs::exists(home_ / ".config/dev.fennory.corvane.mac/K7QX2ZR4PN.dev.fennory.corvane.json"));
    // Production does not sanitise suite names. "a/b" stays as it is, namedDefaults() refuses it
    // with nullopt, and appStorageDefaults(), which must return a suite, falls back to the
    // standard one.
    EXPECT_EQ(context_.defaultsSuiteName("a/b"), "a/b");
    EXPECT_FALSE(context_.namedDefaults("a/b"));
    EXPECT_EQ(context_.appStorageDefaults("a/b").suiteName(), "dev.fennory.corvane.mac");
    // Takes the file away altogether, not just the values in it.
    context_.removeDefaultsDomain("K7QX2ZR4PN.dev.fennory.corvane");
    EXPECT_FALSE(fs::exists(home_ / ".config/dev.fennory.corvane.mac/K7QX2ZR4PN.dev.fennory.corvane.json"));
    context_.tearDownIsolatedDefaults();  // nothing to do in production
}

// Answers each lookup the way the default file manager does without a home, and inherits the file
// operations unchanged.
struct HomelessFileManager : Context::FileManager {
    std::optional<fs::path> applicationSupportDirectory() const override { return std::nullopt; }
    std::optional<fs::path> cachesDirectory() const override { return std::nullopt; }
    std::optional<fs::path> configDirectory() const override { return std::nullopt; }
};

TEST(StorageProductionDeathTest, WithoutAHomeNothingFallsBackToTheSharedTempFolder) {
    const Context context = Context::production();
    HomelessFileManager fm;
    // The cases share this text and add the variable that would help, so each one also shows which
    // folder was being looked for.
    const std::string detail = literal(kFatal + "no home folder is known for the program's storage; set HOME or ");
    EXPECT_DEATH((void)context.applicationSupportDirectory(fm), detail + "XDG_DATA_HOME");
    EXPECT_DEATH((void)context.providerStateURL(fm), detail + "XDG_DATA_HOME");
    EXPECT_DEATH((void)context.scratchDirectory(std::nullopt, fm), detail + "XDG_CACHE_HOME");
    EXPECT_DEATH((void)context.defaultsDirectory(fm), detail + "XDG_CONFIG_HOME");
    EXPECT_FALSE(context.cachesURL({"x"}, fm)) << "caches are simply absent";
}

TEST(StorageProductionDeathTest, AppGroupStorageDirectoryIsTestOnly) {
    // The context is built inside the statement, so the child process does both steps. There is no
    // production counterpart to this folder; appGroupContainerURL() serves that mode.
    EXPECT_DEATH((void)Context::production().appGroupStorageDirectory("g"),
                 literal(kFatal + "isolated App Group storage is available only in test mode"));
}

}  // namespace
}  // namespace corvane
