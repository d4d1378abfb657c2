/*
 * Turns unexpected-shape notes into at most one error line per slug and run. The calls run in a
 * fixed order: the in-memory slug set is asked first, then a hash of slug, version and notes is
 * looked up in the stored defaults, and the log is written when both are new. The slug set lives
 * as long as the process, while the stored list outlasts it.
 */
#include "app/refresh/SchemaDrift.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <QStringList>

#include "shared/shell/AppLog.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane::refresh {

namespace {
std::set<std::string>& reportedSlugs() {
    static std::set<std::string> slugs;
    return slugs;
}
}  // namespace

void resetSchemaDriftSession() { reportedSlugs().clear(); }

// A missing part becomes "?", so "1.2" without a build gives "1.2+?".
std::string appVersionString(const std::optional<std::string>& shortVersion, const std::optional<std::string>& build) {
    return shortVersion.value_or("?") + "+" + build.value_or("?");
}

std::string schemaDriftFingerprint(const std::string& slug, const std::vector<std::string>& notes,
                                   const std::string& appVersion) {
    // Sorting a copy makes the fingerprint independent of note order; a repeated note still
    // changes it.
    auto sorted = notes;
    std::sort(sorted.begin(), sorted.end());
    // The separator keeps neighbouring fields apart: "a" with "bc" must not hash like "ab" with
    // "c".
    std::string joined = slug + '\x1f' + appVersion;
    for (const auto& note : sorted) joined += '\x1f' + note;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (unsigned char byte : joined) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    char text[17];
    // to_chars writes no terminator and no leading zeros, so the end pointer sets the length, at
    // most 16 digits.
    const auto end = std::to_chars(text, text + sizeof text, hash, 16).ptr;
    return std::string(text, end);
}

bool recordSchemaDriftFingerprint(const std::string& fingerprint, platform::UserDefaults& defaults) {
    const QString key = QString::fromUtf8(schemaDriftDefaultsKey);
    QStringList stored = defaults.stringListValue(key).value_or(QStringList{});
    const QString entry = QString::fromStdString(fingerprint);
    if (stored.contains(entry)) return false;
    // Newest entries go last, so trimming drops the oldest: a 65th entry pushes out the first,
    // which would then count as new again.
    stored.append(entry);
    while (stored.size() > int(schemaDriftFingerprintLimit)) stored.removeFirst();
    defaults.setStringList(key, stored);
    return true;
}

void reportSchemaDrift(const std::string& slug, const std::string& providerName, const std::vector<std::string>& notes,
                       const std::string& version) {
    if (notes.empty()) return;
    // The slug is used up here even if the fingerprint proves to be stored, so different notes for
    // it later in the run are ignored.
    if (!reportedSlugs().insert(slug).second) return;
    auto defaults = CorvaneStorageContext::current().standardDefaults();
    if (!recordSchemaDriftFingerprint(schemaDriftFingerprint(slug, notes, version), defaults)) return;
    std::string sample;
    for (std::size_t i = 0; i < notes.size() && i < 8; ++i) sample += (i ? "; " : "") + notes[i];
    AppLog::log(AppLogLevel::error,
                "schema_drift provider=" + providerName + " notes_count=" + std::to_string(notes.size()) +
                    " sample=" + sample,
                "refresh");
}

}  // namespace corvane::refresh
