/*
 * Decides where the program keeps its state, caches, scratch files and settings, and keeps test
 * runs apart from the user's own data. The environment is turned into a context by resolve(),
 * prepare() creates and checks the test session folder, and current() holds the result for the
 * rest of the process. The path and defaults methods then branch on the context's mode: production
 * follows the XDG folders, while test mode puts paths below the session root and checks them for
 * links that lead out. Failures travel as exceptions up to the calls that must return a usable
 * value, and those end the process through fatal(). The bundle identifier override and the list of
 * opened test suites are process-wide, each behind its own mutex. The override has to be set
 * before the first current() to have any effect there.
 */
#include "shared/storage/CorvaneStorageContext.h"

#include "platform/base/atomic_file.h"
#include "platform/base/kept_aside.h"

#include <QChar>
#include <QString>
#include <QUuid>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <system_error>

extern char** environ;

namespace corvane {
namespace fs = std::filesystem;
using Path = CorvaneStorageContext::Path;
using Environment = CorvaneStorageContext::Environment;
using ResolutionError = CorvaneStorageContext::ResolutionError;

namespace {

#ifdef CORVANE_TEST_BUILD
// A constant as well as the macro, so that resolve() and resolveCurrent() can test the build kind
// in ordinary conditions.
constexpr bool kTestOverridesCompiledIn = true;
#else
constexpr bool kTestOverridesCompiledIn = false;
#endif

constexpr std::string_view kDefaultBundleIdentifier = "dev.fennory.corvane";
// A marker, not a usable path: resolve() compares the whole root text with it and puts a folder
// below HOME in its place. Left unreplaced, it would fail the absolute-path check.
constexpr std::string_view kSandboxTestRoot = "__CORVANE_APP_SANDBOX__/Library/Caches/CorvaneTests";
constexpr std::string_view kProbeContents = "corvane-test-root";

// Cuts the six ASCII blanks from both ends and returns its own copy. For "  /tmp/x" followed by a
// newline, first is 2 and last is 7, so 6 characters are kept.
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // Text made only of blanks stops here; going on would call substr() with npos, which throws.
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// A trimmed, non-empty environment value, or absent.
std::optional<std::string> envValue(const Environment& env, std::string_view key) {
    const auto it = env.find(std::string(key));
    if (it == env.end()) return std::nullopt;
    std::string value = trimmed(it->second);
    if (value.empty()) return std::nullopt;
    return value;
}

// Reads the live process environment, not an Environment map handed in by a caller. A blank value
// counts as unset, so callers go on to their fallback.
std::optional<Path> absoluteEnvPath(const char* key) {
    const char* raw = std::getenv(key);
    if (!raw) return std::nullopt;
    std::string value = trimmed(raw);
    if (value.empty()) return std::nullopt;
    Path path(value);
    // Relative XDG values are invalid and must be ignored.
    if (!path.is_absolute()) return std::nullopt;
    return CorvaneStorageContext::standardized(path);
}

// $HOME, else the password database's home folder.
std::optional<Path> homeFolder() {
    if (auto home = absoluteEnvPath("HOME")) return home;
    // The entry belongs to the C library and a later lookup may overwrite it, so the folder is
    // copied into a Path at once. This is reached when HOME is unset, blank or relative.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) {
        Path path(entry->pw_dir);
        if (path.is_absolute()) return CorvaneStorageContext::standardized(path);
    }
    return std::nullopt;
}

// The variable wins when it holds an absolute path. With XDG_DATA_HOME=/data the result is /data;
// with it unset or relative and HOME=/home/u, the result is /home/u/.local/share. Nothing is
// created on disk.
std::optional<Path> xdgFolder(const char* key, const char* homeRelative) {
    if (auto path = absoluteEnvPath(key)) return path;
    if (auto home = homeFolder()) return *home / homeRelative;
    return std::nullopt;
}

// Without a home folder there is no private place for state; the shared
// temporary folder would expose it to other users.
[[noreturn]] void noHomeFatal(const char* variable) {
    CorvaneStorageContext::fatal(std::string("no home folder is known for the program's storage; set HOME or ") +
                                 variable);
}

std::string describe(const std::exception& error) {
    // A ResolutionError has its own description, which for the two kinds with a message also names
    // the kind. Other exceptions, such as those from the file manager, give their what() text.
    if (auto* resolution = dynamic_cast<const ResolutionError*>(&error)) return resolution->description();
    return error.what();
}

QString toQString(const Path& path) { return QString::fromStdString(path.string()); }

// The one caller sits in the test branch of resolve(), so a build without that branch would
// otherwise warn about an unused function. Going through QString also lowers letters outside
// ASCII.
[[maybe_unused]] std::string lowercased(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

// Names of isolated suites created in this process, emptied by
// tearDownIsolatedDefaults().
struct SuiteRegistry {
    // Guards names. isolatedSuite() adds to the set and tearDownIsolatedDefaults() empties it,
    // possibly from different threads.
    std::mutex mutex;
    std::set<std::string> names;
};

SuiteRegistry& suiteRegistry() {
    // Built on first use, so it is ready even if another static object's constructor needs it; the
    // language makes that first use thread-safe.
    static SuiteRegistry registry;
    return registry;
}

std::mutex& bundleIdentifierMutex() {
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to the shared value, so the caller must hold bundleIdentifierMutex() for
// as long as it uses it.
std::optional<std::string>& bundleIdentifierOverride() {
    static std::optional<std::string> value;
    return value;
}

}  // namespace

// ---- free functions ----

bool isRunningUnderTestHost() {
    // Takes a new snapshot of the environment on each call. Either variable with a non-blank value
    // is enough, and the answer does not depend on whether test overrides are compiled in.
    const Environment env = CorvaneStorageContext::processEnvironment();
    return envValue(env, CorvaneStorageContext::xctestConfigurationEnvironmentKey).has_value() ||
           envValue(env, CorvaneStorageContext::xctestSessionEnvironmentKey).has_value();
}

const char* toString(CorvaneStorageContext::Mode mode) {
    return mode == CorvaneStorageContext::Mode::production ? "production" : "test";
}

const char* toString(CorvaneStorageContext::KeychainBackend backend) {
    return backend == CorvaneStorageContext::KeychainBackend::securityFramework ? "securityFramework" : "inMemory";
}

// ---- ResolutionError ----

ResolutionError::ResolutionError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {
    // The text is composed once, here. The last two kinds have fixed wording and ignore message_,
    // which is why their factories pass an empty one.
    switch (kind_) {
    case Kind::missingOrInvalidTestRoot:
        description_ = "missingOrInvalidTestRoot: " + message_;
        break;
    case Kind::unsafeTestStorageURL:
        description_ = "unsafeTestStorageURL: " + message_;
        break;
    case Kind::isolatedDefaultsUnavailable:
        description_ = "isolatedDefaultsUnavailable";
        break;
    case Kind::testOverridesUnavailableInRelease:
        description_ = "XCTest storage overrides are unavailable in Release builds";
        break;
    }
}

ResolutionError ResolutionError::missingOrInvalidTestRoot(std::string message) {
    return ResolutionError(Kind::missingOrInvalidTestRoot, std::move(message));
}
ResolutionError ResolutionError::unsafeTestStorageURL(std::string message) {
    return ResolutionError(Kind::unsafeTestStorageURL, std::move(message));
}
ResolutionError ResolutionError::isolatedDefaultsUnavailable() {
    return ResolutionError(Kind::isolatedDefaultsUnavailable, {});
}
ResolutionError ResolutionError::testOverridesUnavailableInRelease() {
    return ResolutionError(Kind::testOverridesUnavailableInRelease, {});
}

// ---- FileManager ----

std::optional<Path> CorvaneStorageContext::FileManager::applicationSupportDirectory() const {
    return xdgFolder("XDG_DATA_HOME", ".local/share");
}

std::optional<Path> CorvaneStorageContext::FileManager::cachesDirectory() const {
    return xdgFolder("XDG_CACHE_HOME", ".cache");
}

std::optional<Path> CorvaneStorageContext::FileManager::configDirectory() const {
    return xdgFolder("XDG_CONFIG_HOME", ".config");
}

void CorvaneStorageContext::FileManager::createDirectories(const Path& path) const {
    std::string failure;
    // The platform call reports failure through its return value and a string. Throwing instead
    // lets callers handle it in the same catch block as a failed write or path check.
    if (!platform::ensurePrivateFolder(path, &failure)) throw std::runtime_error(failure);
}

void CorvaneStorageContext::FileManager::writeFileAtomically(const Path& path, std::string_view bytes) const {
    const auto result = platform::writeFileAtomically(path, bytes);
    if (!result) {
        // The system error number is kept as the exception's code, so a caller can tell, for
        // instance, a full disk from a denied permission without parsing the text.
        throw fs::filesystem_error(result.error().message, path,
                                   std::error_code(result.error().sysErrno, std::generic_category()));
    }
}

void CorvaneStorageContext::FileManager::removeFile(const Path& path) const {
    // fs::remove() returns false for a missing file and throws for other failures. Here a missing
    // file is an error too, so a normal return means that a file was really removed.
    if (!fs::remove(path)) {
        throw fs::filesystem_error("cannot remove file", path, std::make_error_code(std::errc::no_such_file_or_directory));
    }
}

const CorvaneStorageContext::FileManager& CorvaneStorageContext::FileManager::defaultManager() {
    static const FileManager manager;
    return manager;
}

// ---- text and path rules ----

bool CorvaneStorageContext::isAllowedCharacter(char32_t scalar) {
    // These three are punctuation in Unicode and would end in the default branch below. Letters,
    // marks and numbers of every script pass; a slash, a space or a control character does not.
    if (scalar == U'-' || scalar == U'_' || scalar == U'.') return true;
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

bool CorvaneStorageContext::isSafePathComponent(std::string_view component) {
    // The dot is an allowed character, so "." and ".." would pass the loop below although they
    // name the current and parent folders. A name such as "a..b" is still accepted.
    if (component.empty() || component == "." || component == "..") return false;
    const QString text = QString::fromUtf8(component.data(), static_cast<qsizetype>(component.size()));
    // Invalid UTF-8 becomes U+FFFD, which is not allowed.
    for (char32_t scalar : text.toUcs4())
        if (!isAllowedCharacter(scalar)) return false;
    return true;
}

// Replaces each code point that is not allowed with one underscore, where isSafePathComponent()
// would refuse the text. "my suite/1" becomes "my_suite_1". The mapping cannot be reversed: "a b"
// and "a/b" both give "a_b".
std::string CorvaneStorageContext::sanitizedComponent(std::string_view text) {
    const QString input = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString output;
    for (char32_t scalar : input.toUcs4()) {
        if (isAllowedCharacter(scalar))
            output.append(QString::fromUcs4(&scalar, 1));
        else
            output.append(QLatin1Char('_'));
    }
    return output.toStdString();
}

// Works on the text alone, without touching the disk, so links are not followed. "/a/b/../c/"
// first becomes "/a/c/" and then "/a/c".
Path CorvaneStorageContext::standardized(const Path& path) {
    Path normal = path.lexically_normal();
    // Paths compare element by element, and a trailing separator adds an empty last element, so
    // "/a/c/" and "/a/c" would be unequal. The equality and containment checks depend on this
    // step. The root "/" also has no filename but must stay as it is.
    if (!normal.has_filename() && normal != normal.root_path() && !normal.empty()) normal = normal.parent_path();
    return normal;
}

// Compares whole components, so "/a/bc" is not inside "/a/b" as a plain prefix test would say. A
// path counts as inside itself; callers that need a strict descendant test for equality as well.
// Links are not resolved here, so callers resolve them first where that matters.
bool CorvaneStorageContext::liesInside(const Path& url, const Path& root) {
    const Path candidate = standardized(url);
    const Path base = standardized(root);
    if (candidate.is_absolute() != base.is_absolute()) return false;
    auto c = candidate.begin();
    for (auto r = base.begin(); r != base.end(); ++r, ++c) {
        if (r->empty()) continue;  // trailing separator of "/"
        if (c == candidate.end() || *c != *r) return false;
    }
    return true;
}

Path CorvaneStorageContext::resolveSymlinks(const Path& path) {
    std::error_code error;
    // The weak form accepts a path whose tail does not exist yet: the existing part is resolved
    // and the rest is appended. If /link points to /real, "/link/new" gives "/real/new" even
    // before "new" is created.
    Path resolved = fs::weakly_canonical(path, error);
    // When the file system refuses the lookup, the result is the textual form instead of an
    // exception, so a returned path is not proof that links were resolved.
    if (error) return standardized(path);
    return standardized(resolved);
}

// Writes the whole message in one call, so that output from other threads is less likely to split
// it. abort() runs no destructors or exit handlers, and it need not flush streams, hence the
// explicit flush. Callers rely on this never returning.
void CorvaneStorageContext::fatal(const std::string& detail) {
    const std::string message = std::string(fatalPrefix) + detail + "\n";
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    std::abort();
}

// ---- construction and resolution ----

CorvaneStorageContext::CorvaneStorageContext(Mode mode, std::optional<Path> testRoot, std::optional<Path> sessionRoot,
                                             std::optional<std::string> suiteNamespace, KeychainBackend backend)
    : mode_(mode),
      testRootURL_(std::move(testRoot)),
      testSessionRootURL_(std::move(sessionRoot)),
      defaultsSuiteNamespace_(std::move(suiteNamespace)),
      keychainBackend_(backend) {}

CorvaneStorageContext CorvaneStorageContext::production() { return CorvaneStorageContext(); }

Environment CorvaneStorageContext::processEnvironment() {
    Environment env;
    // The pointer itself can be null, for example after clearenv(), so it is tested before the
    // first entry is read.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // Splits at the first equals sign, since a value may contain more of them: "A=b=c" gives
        // the key "A" and the value "b=c".
        const auto eq = text.find('=');
        if (eq == std::string_view::npos) continue;
        env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return env;
}

// Returns a copy made under the lock, so the caller's string stays valid if another thread
// replaces the override.
std::string CorvaneStorageContext::bundleIdentifier() {
    std::lock_guard lock(bundleIdentifierMutex());
    return bundleIdentifierOverride().value_or(std::string(kDefaultBundleIdentifier));
}

// Passing no value restores the default identifier. current() reads the identifier once, when it
// builds the context, so a change after that does not reach it.
void CorvaneStorageContext::setBundleIdentifierForTesting(std::optional<std::string> identifier) {
    std::lock_guard lock(bundleIdentifierMutex());
    bundleIdentifierOverride() = std::move(identifier);
}

// Refuses roots that are too near the top of the file system or that meet the user's own data. It
// is called from resolve(), before anything is created, and again from prepare(), once the folder
// exists and its links can be resolved. It works on text, so callers pass a root with links
// already resolved.
void CorvaneStorageContext::checkCanonicalTestRoot(const Path& root, const Environment& environment) {
    const Path canonical = standardized(root);
    // The leading "/" counts as a component. "/tmp" therefore has 2 and is refused, while "/tmp/x"
    // has 3 and passes.
    std::size_t components = 0;
    for (const auto& part : canonical)
        if (!part.empty()) ++components;
    if (!canonical.is_absolute() || canonical == canonical.root_path() || components <= 2)
        throw ResolutionError::missingOrInvalidTestRoot("the canonical test root is too broad");

    const auto home = envValue(environment, "HOME");
    // Without HOME in the given environment there is nothing to compare with, so the remaining
    // checks are skipped. The password database is not consulted here, unlike in the lookup of the
    // production folders.
    if (!home) return;
    const Path homeFolder = standardized(Path(*home));
    if (canonical == homeFolder)
        throw ResolutionError::missingOrInvalidTestRoot("the test root cannot be the user's home directory");
    // The macOS user-data folders, then their Linux counterparts.
    const char* const productionFolders[] = {"Library/Application Support", "Library/Containers",
                                             "Library/Group Containers", ".local/share", ".config"};
    // A listed folder counts as inside itself, so both ~/.config and ~/.config/x are refused.
    // Library/Caches is not in the list, which lets the folder that replaces the sandbox marker
    // pass.
    for (const char* folder : productionFolders) {
        if (liesInside(canonical, standardized(homeFolder / folder)))
            throw ResolutionError::missingOrInvalidTestRoot("the test root overlaps a production user-data location");
    }
}

// Chooses the mode from the given environment and creates nothing; bad input is reported by
// throwing. The folders it names are only made and tested by prepare(), so a test context should
// pass through there before use.
CorvaneStorageContext CorvaneStorageContext::resolve(const Environment& environment, bool allowTestOverrides) {
    const auto configuration = envValue(environment, xctestConfigurationEnvironmentKey);
    const auto session = envValue(environment, xctestSessionEnvironmentKey);
    const bool testHostRecognised = configuration.has_value() || session.has_value();

    if (!allowTestOverrides || !kTestOverridesCompiledIn) {
        // A test host in a build without overrides is an error and not a reason to use production,
        // because the tests would then work on the user's real data.
        if (testHostRecognised) throw ResolutionError::testOverridesUnavailableInRelease();
        return production();
    }
#ifdef CORVANE_TEST_BUILD
    auto rootText = envValue(environment, testRootEnvironmentKey);
    // Neither a root nor a test host means an ordinary run. A host without a root is refused on
    // the next line, and a root without a host still selects test mode.
    if (!rootText && !testHostRecognised) return production();
    if (!rootText) throw ResolutionError::missingOrInvalidTestRoot("CORVANE_TEST_ROOT is required under XCTest");

    // Must come before the absolute-path check, which the marker itself would not pass.
    if (*rootText == kSandboxTestRoot) {
        const auto home = envValue(environment, "HOME");
        if (!home) throw ResolutionError::missingOrInvalidTestRoot("the iOS sandbox test root requires HOME");
        rootText = (Path(*home) / "Library/Caches/CorvaneTests").string();
    }
    if (!Path(*rootText).is_absolute())
        throw ResolutionError::missingOrInvalidTestRoot("CORVANE_TEST_ROOT must be an absolute path");

    // The identifier names the session's folder and its defaults suites. One given by the host is
    // used as it is; a host that supplies only a configuration is refused, so its runs do not
    // silently get unrelated folders.
    std::string sessionIdentifier;
    if (session) {
        sessionIdentifier = *session;
    } else if (configuration) {
        throw ResolutionError::missingOrInvalidTestRoot("XCTestSessionIdentifier is required under recognized XCTest");
    } else {
        // With an explicit root and no host, a fresh UUID gives each resolution its own folder, so
        // two runs that share a root do not mix their files.
        sessionIdentifier =
            "explicit-" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    }
    // Checked before the join below: a value with a slash would add levels, ".." would climb, and
    // an absolute one would replace the root altogether, since that is how paths are joined.
    if (!isSafePathComponent(sessionIdentifier))
        throw ResolutionError::missingOrInvalidTestRoot("the test session identifier must be a non-empty path component");

    // The inner call removes ".." from the text before any link is followed, so "/a/link/../x"
    // means "/a/x" wherever the link points.
    const Path canonicalRoot = standardized(resolveSymlinks(standardized(Path(*rootText))));
    checkCanonicalTestRoot(canonicalRoot, environment);

    // The session folder may already exist as a link, so it is resolved before the containment
    // test. With root /tmp/ct and a session S1 that links to /etc, the result is /etc and is
    // refused. Equality is refused too, since the session would then own the whole root.
    const Path sessionFolder = standardized(resolveSymlinks(canonicalRoot / sessionIdentifier));
    if (sessionFolder == canonicalRoot || !liesInside(sessionFolder, canonicalRoot))
        throw ResolutionError::missingOrInvalidTestRoot("the XCTest session path escapes the canonical test root");

    // The folder keeps the identifier's case, while the defaults namespace uses the lower-case
    // form. Test mode always gets the in-memory keychain backend.
    return CorvaneStorageContext(Mode::test, canonicalRoot, sessionFolder,
                                 std::string(testBundlePrefix) + lowercased(sessionIdentifier),
                                 KeychainBackend::inMemory);
#else
    return production();
#endif
}

CorvaneStorageContext CorvaneStorageContext::prepare(const CorvaneStorageContext& context,
                                                     const FileManager& fileManager,
                                                     const Environment& environment) {
    // A production context is returned unchanged, so this creates no folders for an ordinary run.
    if (context.mode_ != Mode::test || !context.testRootURL_ || !context.testSessionRootURL_) return context;
#ifndef CORVANE_TEST_BUILD
    (void)fileManager;
    (void)environment;
    throw ResolutionError::testOverridesUnavailableInRelease();
#else
    {
        // The folder has to exist before the paths are resolved again, because a missing part
        // cannot be followed. The checks from resolve() are then repeated on what is really on
        // disk, as a link may have appeared in the meantime.
        fileManager.createDirectories(*context.testSessionRootURL_);

        const Path root = resolveSymlinks(*context.testRootURL_);
        const Path sessionFolder = resolveSymlinks(*context.testSessionRootURL_);
        checkCanonicalTestRoot(root, environment);
        if (sessionFolder == root || !liesInside(sessionFolder, root))
            throw ResolutionError::missingOrInvalidTestRoot("the prepared XCTest directory escapes through a symlink");

        // The process number keeps two processes that share a session folder from removing each
        // other's probe.
        const Path probe = sessionFolder / (".corvane-storage-probe-" + std::to_string(::getpid()));
        // Both creating and deleting a file must succeed, so an unusable folder is found here and
        // not at the first real save.
        try {
            fileManager.writeFileAtomically(probe, kProbeContents);
            fileManager.removeFile(probe);
        } catch (const std::exception& error) {
            // Clears away a probe that was written but could not be removed the first time. If the
            // write failed there may be no file, and removeFile() throws for that; the exception
            // is swallowed so that the first error is the one reported.
            try {
                fileManager.removeFile(probe);
            } catch (...) {
            }
            throw ResolutionError::missingOrInvalidTestRoot("the isolated XCTest directory is not writable: " +
                                                            describe(error));
        }
        // The new context carries the paths as resolved just now. validatedStorageURLForIO()
        // requires the session root to resolve to itself, so keeping a path that still holds a
        // link would make later requests fail.
        return CorvaneStorageContext(Mode::test, root, sessionFolder, context.defaultsSuiteNamespace_,
                                     context.keychainBackend_);
    }
#endif
}

CorvaneStorageContext CorvaneStorageContext::resolveCurrent(const Environment& environment,
                                                            const std::string& bundleIdentifier,
                                                            const FileManager& fileManager) {
    const bool allowOverrides = kTestOverridesCompiledIn;
    // Refuses a test bundle identifier even when the environment shows no sign of a test host, a
    // case that resolve() alone would treat as production.
    if (!allowOverrides && bundleIdentifier.starts_with(testBundlePrefix))
        fatal(ResolutionError::testOverridesUnavailableInRelease().description());
    try {
        const CorvaneStorageContext resolved = resolve(environment, allowOverrides);
        // The home folder checks inside prepare() use the real process environment, even when the
        // caller passed a different one for resolving.
        return prepare(resolved, fileManager, processEnvironment());
    } catch (const std::exception& error) {
        fatal(describe(error));
    }
}

// The first call fixes the context from the environment and bundle identifier of that moment;
// later changes to either are not seen. Threads that arrive during that first call wait for it,
// and a failure ends the process instead of being retried.
const CorvaneStorageContext& CorvaneStorageContext::current() {
    // Never destroyed: the shared stores' save queues are not either, and one
    // may still write while the process's static objects go at exit.
    static const CorvaneStorageContext* const context = new CorvaneStorageContext(
        resolveCurrent(processEnvironment(), bundleIdentifier(), FileManager::defaultManager()));
    return *context;
}

// The order matters: current() may create the test session folder, so the mask must already be in
// force. The mask applies to the whole process, including its other threads.
void CorvaneStorageContext::bootstrap() {
    // Whatever the program or a library it uses creates is the user's alone:
    // files 0600, folders 0700, unless a writer asks otherwise.
    ::umask(077);
    (void)current();
}

// ---- validation ----

Path CorvaneStorageContext::validatedStorageURLForIO(const Path& url, const Canonicalize& canonicalize) const {
    // Production paths pass through unchecked. In test mode the result is the path with its links
    // followed, and callers should use that result and not the url they passed in.
    if (mode_ != Mode::test) return url;
    // A caller may supply its own resolver; an empty one means resolveSymlinks(). When one is
    // supplied, the shortcut in the loop is off and every step goes through it.
    const Canonicalize& resolveFn = canonicalize ? canonicalize : Canonicalize(&resolveSymlinks);
    if (!testSessionRootURL_)
        throw ResolutionError::unsafeTestStorageURL("resolved XCTest context has no session root");
    const Path root = standardized(*testSessionRootURL_);
    const Path candidate = standardized(url);
    // A first test on the text alone: with root /t/S, "/t/S/../x" becomes "/t/x" and is refused
    // before the disk is read.
    if (!liesInside(candidate, root))
        throw ResolutionError::unsafeTestStorageURL("the requested URL is outside the XCTest session root");
    // prepare() stored the root in resolved form, so a different answer now means that some part
    // of it has since become a link.
    if (standardized(resolveFn(root)) != root)
        throw ResolutionError::unsafeTestStorageURL("the XCTest session root changed through a symlink");

    // Follows the path one component at a time. For root /t/S and url /t/S/a/b, a plain folder "a"
    // moves walked to /t/S/a; if "b" links to /t/S/c, the result is /t/S/c, and if it links to
    // /etc the call throws. A request for the root itself gives the relative path ".", which is
    // skipped, so the root is returned.
    Path walked = root;
    const Path relative = candidate.lexically_relative(root);
    for (const auto& component : relative) {
        if (component.empty() || component == ".") continue;
        // `walked` is resolved already, so with the usual resolver only a link
        // in the last step can move it: a plain entry (or none) stays where it is,
        // and the whole path is not resolved again at every step.
        if (!canonicalize) {
            std::error_code error;
            const auto kind = fs::symlink_status(walked / component, error).type();
            // symlink_status() looks at the entry and not at what it points to. A missing entry
            // has the type not_found and takes this quick path; none and unknown mean that the
            // type could not be read, so the resolver decides instead.
            if (kind != fs::file_type::symlink && kind != fs::file_type::none && kind != fs::file_type::unknown) {
                walked = standardized(walked / component);
                continue;
            }
        }
        // Containment is tested after each step and not just at the end, so a path that leaves the
        // root through one link and returns through another is refused as well.
        walked = standardized(resolveFn(walked / component));
        if (!liesInside(walked, root))
            throw ResolutionError::unsafeTestStorageURL("a persistence URL component escapes the XCTest session root");
    }
    return walked;
}

Path CorvaneStorageContext::validatedEntryURLForIO(const Path& url, const Canonicalize& canonicalize) const {
    // For work on a directory entry itself, such as a file that is to be replaced. The parent is
    // resolved and checked, then the name is added without following it, so a link keeps its own
    // path. The session root is refused here, because its parent lies outside.
    if (mode_ != Mode::test) return url;
    const Path name = standardized(url).filename();
    if (name.empty()) throw ResolutionError::unsafeTestStorageURL("the requested URL names no entry");
    return validatedStorageURLForIO(standardized(url).parent_path(), canonicalize) / name;
}

bool CorvaneStorageContext::containsInTestRoot(const Path& url, const Canonicalize& canonicalize) const {
    // In production there is no test root, so the answer is no for every path. In test mode a
    // refused path becomes false, while exceptions of other types still reach the caller.
    if (mode_ != Mode::test) return false;
    try {
        (void)validatedStorageURLForIO(url, canonicalize);
        return true;
    } catch (const ResolutionError&) {
        return false;
    }
}

// ---- folders and files ----

Path CorvaneStorageContext::productionApplicationSupport(const FileManager& fileManager) const {
    auto folder = fileManager.applicationSupportDirectory();
    if (!folder) noHomeFatal("XDG_DATA_HOME");
    return *folder;
}

Path CorvaneStorageContext::applicationSupportDirectory(const FileManager& fileManager) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!testSessionRootURL_) fatal("resolved XCTest context has no session root");
        try {
            // Returns the path without creating the folder. The return type has no room for a
            // failure, so a path that leaves the session root ends the process.
            return validatedStorageURLForIO(*testSessionRootURL_ / "Application Support");
        } catch (const ResolutionError& error) {
            fatal("unsafe isolated Application Support directory: " + error.description());
        }
    }
#endif
    return productionApplicationSupport(fileManager);
}

// Joins the components below the application-support folder without creating anything. In test
// mode each component is checked before it is joined, because an absolute one would replace the
// path built so far, and the finished path is then validated for links.
Path CorvaneStorageContext::applicationSupportURL(const std::vector<std::string>& components,
                                                  const FileManager& fileManager) const {
    Path url = applicationSupportDirectory(fileManager);
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        for (const std::string& component : components) {
            if (!isSafePathComponent(component)) fatal("unsafe Application Support path component: " + component);
            url /= component;
        }
        try {
            return validatedStorageURLForIO(url);
        } catch (const ResolutionError& error) {
            fatal("unsafe Application Support URL: " + error.description());
        }
    }
#endif
    for (const std::string& component : components) url /= component;
    return url;
}

Path CorvaneStorageContext::providerStateURL(const FileManager& fileManager) const {
    const std::string folderName(programFolderName);
    const std::string fileName(providerStateFileName);
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        const Path url = applicationSupportDirectory(fileManager) / folderName / fileName;
        try {
            // The folder is validated before it is created, so no folders are made through a link
            // that leads out of the session root. The entry check that follows looks at the folder
            // again, now that it exists.
            fileManager.createDirectories(validatedStorageURLForIO(url.parent_path()));
            // The file itself, as in production: a link there is not followed.
            return validatedEntryURLForIO(url);
        } catch (const std::exception& error) {
            fatal("cannot prepare isolated provider URL: " + describe(error));
        }
    }
#endif
    const Path folder = applicationSupportURL({folderName}, fileManager);
    try {
        fileManager.createDirectories(folder);
    } catch (const std::exception&) {
        // The writer reports the failure when it tries to write the file.
    }
    return applicationSupportURL({folderName, fileName}, fileManager);
}

std::optional<Path> CorvaneStorageContext::cachesURL(const std::vector<std::string>& components,
                                                     const FileManager& fileManager) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!testSessionRootURL_) fatal("resolved XCTest context has no session root");
        Path url = *testSessionRootURL_ / "Caches";
        for (const std::string& component : components) {
            // An unusable component is treated as a programming error and ends the process. A path
            // that leaves the root through a link gives no value below, the same answer as a
            // missing caches folder in production.
            if (!isSafePathComponent(component)) fatal("unsafe Caches path component: " + component);
            url /= component;
        }
        try {
            return validatedStorageURLForIO(url);
        } catch (const ResolutionError&) {
            return std::nullopt;
        }
    }
#endif
    auto folder = fileManager.cachesDirectory();
    if (!folder) return std::nullopt;
    Path url = *folder;
    for (const std::string& component : components) url /= component;
    return url;
}

Path CorvaneStorageContext::scratchDirectory(const std::optional<std::string>& name,
                                             const FileManager& fileManager) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!testSessionRootURL_) fatal("resolved XCTest context has no session root");
        Path url = *testSessionRootURL_ / "Scratch";
        // The name may be free text, so it is rewritten and not refused: "run 1" uses the folder
        // "run_1". No name, or an empty one, means the Scratch folder itself.
        if (name && !name->empty()) url /= sanitizedComponent(*name);
        try {
            const Path validated = validatedStorageURLForIO(url);
            fileManager.createDirectories(validated);
            // Validated a second time because the first pass ran before the folder existed; a link
            // put there in between is caught here.
            return validatedStorageURLForIO(validated);
        } catch (const std::exception& error) {
            fatal("cannot prepare the isolated scratch directory: " + describe(error));
        }
    }
#endif
    // A private folder in the user's caches, never the shared temporary folder.
    auto caches = fileManager.cachesDirectory();
    if (!caches) noHomeFatal("XDG_CACHE_HOME");
    // Only the path is formed here. The test branch has created its folder by the time it returns,
    // so a production caller has to create this one itself.
    Path url = *caches / std::string(programFolderName) / "Scratch";
    if (name && !name->empty()) url /= *name;
    return url;
}

// App-group containers on Linux (no security application groups): the shared
// group "K7QX2ZR4PN.dev.fennory.corvane" is the folder
// "dev.fennory.corvane.mac.shared" in the application-support folder (the same
// folder the program uses when no container exists), and the legacy group
// "group.dev.fennory.corvane" is the folder "group.dev.fennory.corvane" there.
// Other groups have no container.
std::optional<Path> CorvaneStorageContext::appGroupContainerURL(const std::string& groupIdentifier,
                                                                const FileManager& fileManager) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        // In test mode every group identifier gets a container of its own below the session root,
        // whereas production knows just the two groups handled further down.
        const Path folder = appGroupStorageDirectory(groupIdentifier);
        try {
            const Path validated = validatedStorageURLForIO(folder);
            fileManager.createDirectories(validated);
            return validatedStorageURLForIO(validated);
        } catch (const std::exception& error) {
            fatal("cannot create isolated App Group directory: " + describe(error));
        }
    }
#endif
    if (groupIdentifier == sharedGroupIdentifier) {
        const Path folder = productionApplicationSupport(fileManager) / (std::string(programFolderName) + ".shared");
        try {
            // A folder that cannot be created counts as no container, so the caller gets no value
            // and the process goes on.
            fileManager.createDirectories(folder);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return folder;
    }
    // The legacy container is only read, so it is not created.
    if (groupIdentifier == legacyGroupIdentifier)
        return productionApplicationSupport(fileManager) / std::string(legacyGroupIdentifier);
    return std::nullopt;
}

// Builds the path without checking or creating it; appGroupContainerURL() does both with the
// result. Outside test mode the call ends the process, which is why no return follows fatal().
Path CorvaneStorageContext::appGroupStorageDirectory(const std::string& groupIdentifier) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test && testSessionRootURL_)
        return *testSessionRootURL_ / "App Groups" / sanitizedComponent(groupIdentifier);
#endif
    (void)groupIdentifier;
    fatal("isolated App Group storage is available only in test mode");
}

// ---- defaults suites ----

Path CorvaneStorageContext::defaultsDirectory(const FileManager& fileManager) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!testSessionRootURL_) fatal("resolved XCTest context has no session root");
        try {
            return validatedStorageURLForIO(*testSessionRootURL_ / "Preferences");
        } catch (const ResolutionError& error) {
            fatal("unsafe isolated Preferences directory: " + error.description());
        }
    }
#endif
    auto config = fileManager.configDirectory();
    if (!config) noHomeFatal("XDG_CONFIG_HOME");
    return *config / std::string(programFolderName);
}

// Opens a suite whose file lies below the session root. No value means that the name is invalid,
// that the file's path leaves the root, or that the suite could not be opened. The name must
// already carry the session's namespace, or tearDownIsolatedDefaults() will pass over it.
std::optional<platform::UserDefaults> CorvaneStorageContext::isolatedSuite(const std::string& suiteName) const {
    const QString name = QString::fromStdString(suiteName);
    if (!platform::UserDefaults::isValidSuiteName(name)) return std::nullopt;
    const Path folder = defaultsDirectory();
    // Checks the settings file itself and not just its folder, so a file that is a link out of the
    // session root is refused before it is opened.
    try {
        (void)validatedStorageURLForIO(folder / (suiteName + "." + platform::UserDefaults::fileExtension));
    } catch (const ResolutionError&) {
        return std::nullopt;
    }
    auto suite = platform::UserDefaults::open(name, toQString(folder));
    if (suite) {
        SuiteRegistry& registry = suiteRegistry();
        std::lock_guard lock(registry.mutex);
        // Recorded only after a successful open, so that the teardown knows which suites to empty.
        // Opening a suite again adds nothing, since this is a set.
        registry.names.insert(suiteName);
    }
    return suite;
}

platform::UserDefaults CorvaneStorageContext::standardDefaults() const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!defaultsSuiteNamespace_) fatal("cannot create the isolated XCTest defaults suite");
        // The ".standard" ending cannot meet the ".named." form made by defaultsSuiteName(), so a
        // suite that a caller names "standard" stays separate.
        auto suite = isolatedSuite(*defaultsSuiteNamespace_ + ".standard");
        if (!suite) fatal("cannot create the isolated XCTest defaults suite");
        return *suite;
    }
#endif
    auto suite = platform::UserDefaults::open(QString::fromUtf8(programFolderName.data(),
                                                                static_cast<qsizetype>(programFolderName.size())),
                                              toQString(defaultsDirectory()));
    if (!suite) fatal("cannot open the standard defaults suite");
    return *suite;
}

// In test mode the name is mapped into the session's namespace and a failure ends the process. In
// production an invalid name or a failed open gives no value, which callers must handle.
std::optional<platform::UserDefaults> CorvaneStorageContext::namedDefaults(const std::string& suiteName) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        auto suite = isolatedSuite(defaultsSuiteName(suiteName));
        if (!suite)
            fatal("cannot create isolated named defaults: " + ResolutionError::isolatedDefaultsUnavailable().description());
        return suite;
    }
#endif
    const QString name = QString::fromStdString(suiteName);
    if (!platform::UserDefaults::isValidSuiteName(name)) return std::nullopt;
    return platform::UserDefaults::open(name, toQString(defaultsDirectory()));
}

std::optional<platform::UserDefaults> CorvaneStorageContext::appGroupDefaults(const std::string& groupIdentifier) const {
    // A group's settings are an ordinary suite named after the group. They live in the defaults
    // folder and not in the group's container, and any group name that is valid as a suite name
    // works.
    return namedDefaults(groupIdentifier);
}

platform::UserDefaults CorvaneStorageContext::appStorageDefaults(const std::string& suiteName) const {
    // The fallback to the standard suite can happen only in production, because namedDefaults()
    // ends the process in test mode before it would return no value.
    if (auto suite = namedDefaults(suiteName)) return *suite;
    return standardDefaults();
}

std::string CorvaneStorageContext::defaultsSuiteName(const std::string& suiteName) const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ == Mode::test) {
        if (!defaultsSuiteNamespace_) fatal("resolved XCTest context has no defaults namespace");
        // "My Suite" becomes the namespace followed by ".named.My_Suite". The prefix ties the
        // suite to this session and is what the teardown looks for.
        return *defaultsSuiteNamespace_ + ".named." + sanitizedComponent(suiteName);
    }
#endif
    return suiteName;
}

void CorvaneStorageContext::removeDefaultsDomain(const std::string& suiteName) const {
    // A suite that cannot be opened in production is passed over silently. In test mode the name
    // is mapped first, so the session's own suite is emptied and not the user's suite of that
    // name.
    if (auto suite = namedDefaults(suiteName)) suite->removePersistentDomain();
}

void CorvaneStorageContext::tearDownIsolatedDefaults() const {
#ifdef CORVANE_TEST_BUILD
    if (mode_ != Mode::test || !defaultsSuiteNamespace_) return;
    std::set<std::string> taken;
    {
        SuiteRegistry& registry = suiteRegistry();
        std::lock_guard lock(registry.mutex);
        // Takes the whole list and leaves an empty one, so the lock is not held while suites are
        // opened and removed. A second call finds nothing more to do unless new suites were opened
        // since.
        taken.swap(registry.names);
    }
    // The closing dot matters: without it a namespace ending in "abc" would also match the suites
    // of one ending in "abcd".
    const std::string prefix = *defaultsSuiteNamespace_ + ".";
    const Path folder = defaultsDirectory();
    for (const std::string& name : taken) {
        if (!name.starts_with(prefix)) continue;
        // Opens the suite directly and not through isolatedSuite(), which would put the name back
        // on the list that was just emptied.
        if (auto suite = platform::UserDefaults::open(QString::fromStdString(name), toQString(folder)))
            suite->removePersistentDomain();
    }
#endif
}

}  // namespace corvane
