#pragma once

// A stored file that cannot be used is never written over and never simply
// dropped: it is kept aside beside itself under a name that says when
// ("state.json.unreadable-20260105T120304Z"), the store starts fresh or from
// another copy, and the person is told once.
//
//   auto reset = keepAsideAndReport("hourly-usage", file, "does not decode",
//                                   "recording starts again from now");
//
// keepAsideAndReport() writes one line to the system log and posts
// kStoredFileResetNotification (payload: StoredFileReset) on the calling
// thread; the program's diagnostics log and its window take it from there.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/atomic_file.h"

namespace corvane::platform {

using KeptAsideClock = std::chrono::system_clock;

inline constexpr const char* kKeptAsideMarker = ".unreadable-";
inline constexpr const char* kStoredFileResetNotification = "corvane.storedFileReset";

// "<file>.unreadable-YYYYMMDDTHHMMSSZ" (UTC, whole seconds) beside `file`.
std::filesystem::path keptAsideCopyPath(const std::filesystem::path& file, KeptAsideClock::time_point at);

// The original's file name and the time read back from a copy's file name
// ("-2", "-3"… after the time allowed); none for any other name.
struct KeptAsideCopyName {
    std::string original;
    KeptAsideClock::time_point at;
};
std::optional<KeptAsideCopyName> parseKeptAsideCopyName(std::string_view fileName);

// Moves whatever is at `file` (a file, a folder or a link, which is never
// followed) to its kept-aside name, adding "-2", "-3"… when that is taken;
// an existing entry is never replaced. What is kept is made private: a file
// 0600, a folder 0700; a link still points where it did. NotFound when
// nothing is at `file`. The bytes are never copied, so a file of any size
// moves at once.
FileResult<std::filesystem::path> keepAside(const std::filesystem::path& file,
                                            KeptAsideClock::time_point at = KeptAsideClock::now());

// What a store tells when it could not use its file.
struct StoredFileReset {
    std::string store;          // which store: "state", "settings", "hourly-usage"…
    std::filesystem::path file;
    // Where the unusable file is kept; none when there was nothing to keep
    // or it could not be moved (`keepFailure` says why).
    std::optional<std::filesystem::path> copy;
    std::string problem;        // why the file could not be used
    std::string outcome;        // what the store does instead
    std::string keepFailure;    // empty unless the move failed
    KeptAsideClock::time_point at{};
    std::string logCategory = "storage";  // of the system log line

    // "<store> file <file> could not be used (<problem>); kept as <copy>;
    // <outcome>" — the log line, its paths as loggedPath() writes them.
    std::string logLine() const;
};

// A path for a log line: under the home folder as "~/…", so the line names
// the file without the user's name (and the log's path rule leaves it).
std::string loggedPath(const std::filesystem::path& path);

// A short problem text for a read failure ("permission denied", "is a
// directory", "larger than 33554432 bytes"…).
std::string problemText(const FileError& error);

// A read failure no later read gets past while the entry stays as it is (too
// large, a folder, a link or device, not readable by us): what a store keeps
// aside, where an i/o error is only tried again.
bool isUnusableFile(const FileError& error);

// Keeps `file` aside and reports it. When nothing is at `file` the report
// carries no copy and no failure.
StoredFileReset keepAsideAndReport(std::string store, const std::filesystem::path& file, std::string problem,
                                   std::string outcome, KeptAsideClock::time_point at = KeptAsideClock::now());
// The same for a report the caller has filled (store, file, problem,
// outcome, time, log category); copy and keepFailure are set here.
StoredFileReset keepAsideAndReport(StoredFileReset reset);

// The system log line and the notification, for a reset decided elsewhere.
void reportStoredFileReset(const StoredFileReset& reset);

// Creates `folder` and its missing parents, new ones 0700, and narrows
// `folder` itself (never its parents) to the user alone. False when a
// component is not a folder or cannot be made.
bool ensurePrivateFolder(const std::filesystem::path& folder, std::string* failure = nullptr);

}  // namespace corvane::platform
