#pragma once
// Where the program keeps anything: folders, files, defaults suites and
// which keychain store to use. Nothing else asks the system for a location.
//
// The same header serves both library variants: `corvane_storage` (release,
// test storage overrides refused) and `corvane_storage_testing` (isolated
// per-session test storage allowed). Its layout never depends on the build.

#include "platform/qt/user_defaults.h"

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// True when the environment carries a test-host entry
// ("XCTestConfigurationFilePath" or "XCTestSessionIdentifier", non-blank).
bool isRunningUnderTestHost();

class CorvaneStorageContext {
public:
    using Path = std::filesystem::path;
    using Environment = std::map<std::string, std::string>;
    // Maps a path to a path; the default resolves symbolic links of the
    // existing part of the path and keeps the rest.
    using Canonicalize = std::function<Path(const Path&)>;

    enum class Mode { production, test };
    enum class KeychainBackend {
        securityFramework,  // the Secret Service keychain through libsecret
        inMemory,           // a store that lives only in this process
    };

    class ResolutionError : public std::exception {
    public:
        enum class Kind {
            missingOrInvalidTestRoot,
            unsafeTestStorageURL,
            isolatedDefaultsUnavailable,
            testOverridesUnavailableInRelease,
        };
        static ResolutionError missingOrInvalidTestRoot(std::string message);
        static ResolutionError unsafeTestStorageURL(std::string message);
        static ResolutionError isolatedDefaultsUnavailable();
        static ResolutionError testOverridesUnavailableInRelease();

        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }
        bool operator==(const ResolutionError& other) const {
            return kind_ == other.kind_ && message_ == other.message_;
        }

    private:
        ResolutionError(Kind kind, std::string message);
        Kind kind_;
        std::string message_;
        std::string description_;
    };

    // Where the platform keeps things, and the few file operations the
    // context performs. Tests substitute failing ones.
    class FileManager {
    public:
        virtual ~FileManager() = default;
        // $XDG_DATA_HOME, else <home>/.local/share; absent without a home.
        virtual std::optional<Path> applicationSupportDirectory() const;
        // $XDG_CACHE_HOME, else <home>/.cache; absent without a home.
        virtual std::optional<Path> cachesDirectory() const;
        // $XDG_CONFIG_HOME, else <home>/.config; absent without a home.
        virtual std::optional<Path> configDirectory() const;
        // Throws std::filesystem::filesystem_error.
        virtual void createDirectories(const Path& path) const;
        virtual void writeFileAtomically(const Path& path, std::string_view bytes) const;
        virtual void removeFile(const Path& path) const;

        static const FileManager& defaultManager();
    };

    static constexpr std::string_view testRootEnvironmentKey = "CORVANE_TEST_ROOT";
    static constexpr std::string_view xctestConfigurationEnvironmentKey = "XCTestConfigurationFilePath";
    static constexpr std::string_view xctestSessionEnvironmentKey = "XCTestSessionIdentifier";

    // The program's folder under the application-support, caches and config
    // folders; also the standard defaults suite's name.
    static constexpr std::string_view programFolderName = "dev.fennory.corvane.mac";
    static constexpr std::string_view providerStateFileName = "state.json";
    static constexpr std::string_view sharedGroupIdentifier = "K7QX2ZR4PN.dev.fennory.corvane";
    static constexpr std::string_view legacyGroupIdentifier = "group.dev.fennory.corvane";
    static constexpr std::string_view testBundlePrefix = "dev.fennory.corvane.tests.";
    static constexpr std::string_view fatalPrefix = "CORVANE_STORAGE_CONTEXT_FATAL: ";

    // ---- process-wide context ----
    // Resolved once on first use from any thread; stops the process when the
    // environment asks for something this build cannot give.
    static const CorvaneStorageContext& current();
    static void bootstrap();

    // The bundle identifier the resolution checks. Linux has no bundle, so it
    // is "dev.fennory.corvane" unless replaced (tests do, before current()).
    static std::string bundleIdentifier();
    static void setBundleIdentifierForTesting(std::optional<std::string> identifier);

    // ---- resolution, exposed for tests ----
    static Environment processEnvironment();
    static CorvaneStorageContext production();
    // Throws ResolutionError. Test overrides are honoured only when requested
    // and the library is the test variant.
    static CorvaneStorageContext resolve(const Environment& environment, bool allowTestOverrides);
    // Creates and probes the session folder of a test context. Throws
    // ResolutionError or std::filesystem::filesystem_error.
    static CorvaneStorageContext prepare(const CorvaneStorageContext& context, const FileManager& fileManager,
                                         const Environment& environment);
    static void checkCanonicalTestRoot(const Path& root, const Environment& environment);
    // What current() does, given its inputs; stops the process on failure.
    static CorvaneStorageContext resolveCurrent(const Environment& environment, const std::string& bundleIdentifier,
                                                const FileManager& fileManager);

    // ---- fields ----
    Mode mode() const { return mode_; }
    const std::optional<Path>& testRootURL() const { return testRootURL_; }
    const std::optional<Path>& testSessionRootURL() const { return testSessionRootURL_; }
    const std::optional<std::string>& defaultsSuiteNamespace() const { return defaultsSuiteNamespace_; }
    KeychainBackend keychainBackend() const { return keychainBackend_; }

    bool operator==(const CorvaneStorageContext&) const = default;

    // ---- defaults suites ----
    platform::UserDefaults standardDefaults() const;
    std::optional<platform::UserDefaults> namedDefaults(const std::string& suiteName) const;
    std::optional<platform::UserDefaults> appGroupDefaults(const std::string& groupIdentifier) const;
    platform::UserDefaults appStorageDefaults(const std::string& suiteName) const;
    std::string defaultsSuiteName(const std::string& suiteName) const;
    void removeDefaultsDomain(const std::string& suiteName) const;
    void tearDownIsolatedDefaults() const;
    // The folder holding the suite files.
    Path defaultsDirectory(const FileManager& fileManager = FileManager::defaultManager()) const;

    // ---- folders and files ----
    Path applicationSupportDirectory(const FileManager& fileManager = FileManager::defaultManager()) const;
    Path applicationSupportURL(const std::vector<std::string>& components,
                               const FileManager& fileManager = FileManager::defaultManager()) const;
    Path providerStateURL(const FileManager& fileManager = FileManager::defaultManager()) const;
    std::optional<Path> cachesURL(const std::vector<std::string>& components,
                                  const FileManager& fileManager = FileManager::defaultManager()) const;
    Path scratchDirectory(const std::optional<std::string>& name = std::nullopt,
                          const FileManager& fileManager = FileManager::defaultManager()) const;
    std::optional<Path> appGroupContainerURL(const std::string& groupIdentifier,
                                             const FileManager& fileManager = FileManager::defaultManager()) const;
    Path appGroupStorageDirectory(const std::string& groupIdentifier) const;

    // Every reader and writer passes its path through here before the first
    // read or write. Production: the path unchanged. Test: the resolved path,
    // or ResolutionError(unsafeTestStorageURL) when it leaves the session.
    Path validatedStorageURLForIO(const Path& url, const Canonicalize& canonicalize = {}) const;
    // The entry itself, for work on what is at the path rather than where a
    // link there points (keeping a damaged file aside): its folder passes
    // the check above and the last component is kept as it is.
    Path validatedEntryURLForIO(const Path& url, const Canonicalize& canonicalize = {}) const;
    bool containsInTestRoot(const Path& url, const Canonicalize& canonicalize = {}) const;

    // ---- text and path rules ----
    static bool isAllowedCharacter(char32_t scalar);
    static bool isSafePathComponent(std::string_view component);
    static std::string sanitizedComponent(std::string_view text);
    // Lexically normalised, without a trailing separator.
    static Path standardized(const Path& path);
    // Component-wise: equal to the root or below it.
    static bool liesInside(const Path& url, const Path& root);
    static Path resolveSymlinks(const Path& path);

    // Prints "CORVANE_STORAGE_CONTEXT_FATAL: <detail>" to stderr and aborts.
    [[noreturn]] static void fatal(const std::string& detail);

private:
    CorvaneStorageContext() = default;
    CorvaneStorageContext(Mode mode, std::optional<Path> testRoot, std::optional<Path> sessionRoot,
                          std::optional<std::string> suiteNamespace, KeychainBackend backend);

    std::optional<platform::UserDefaults> isolatedSuite(const std::string& suiteName) const;
    Path productionApplicationSupport(const FileManager& fileManager) const;

    Mode mode_ = Mode::production;
    std::optional<Path> testRootURL_;
    std::optional<Path> testSessionRootURL_;
    std::optional<std::string> defaultsSuiteNamespace_;
    KeychainBackend keychainBackend_ = KeychainBackend::securityFramework;
};

const char* toString(CorvaneStorageContext::Mode mode);
const char* toString(CorvaneStorageContext::KeychainBackend backend);

}  // namespace corvane
