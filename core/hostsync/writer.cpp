/*
 * Turns a state into JSON text in memory, makes sure its private folder exists, then hands the
 * bytes to the platform's atomic file writer. The first step that fails ends the write and its
 * text comes back as an Io error; an empty result means success. The path helpers only compute
 * names and touch no file.
 */
#include "core/hostsync/writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "platform/base/atomic_file.h"
#include "platform/base/system_error_text.h"
#include "platform/base/kept_aside.h"

namespace corvane_hostsync::writer {

namespace {

std::string valid_utf8_name(const std::filesystem::path& path) {
    // Invalid sequences become U+FFFD, the way the name is shown anywhere else.
    const std::string raw = path.filename().string();
    std::string out;
    for (std::size_t i = 0; i < raw.size();) {
        const unsigned char c = static_cast<unsigned char>(raw[i]);
        // The lead byte gives the sequence length; 0 marks a byte that cannot start one, such as a
        // stray continuation byte.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The bounds test comes first, so the loop below never reads past the end of a cut-off
        // sequence.
        bool ok = len != 0 && i + len <= raw.size();
        for (std::size_t j = 1; ok && j < len; ++j) ok = (static_cast<unsigned char>(raw[i + j]) >> 6) == 0x2;
        if (ok) {
            out.append(raw, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            // Skips one byte only, so valid text after a bad byte survives: E2 82 41 becomes two
            // U+FFFD and then "A".
            ++i;
        }
    }
    return out;
}

}  // namespace

std::optional<std::filesystem::path> default_macos_state_path() {
    const char* home = std::getenv("HOME");
    if (!home) return std::nullopt;
    return std::filesystem::path(home) / "Library/Application Support/dev.fennory.corvane.mac" / "state.json";
}

std::filesystem::path tmp_path_for(const std::filesystem::path& path) {
    std::string name = path.has_filename() ? valid_utf8_name(path) : std::string("state.json");
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    // A clock set before 1970 counts as 0, since a negative value would wrap in the unsigned cast
    // below.
    const auto nanos = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
    const std::string tmpName =
        "." + name + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(static_cast<unsigned long long>(nanos));
    return path.parent_path() / tmpName;
}

std::optional<SnapshotIoError> write_snapshot_atomic_sync(const std::filesystem::path& path,
                                                          const model::PersistedState& state) {
    const std::string bytes = state.to_json_text();
    const std::filesystem::path parent = path.parent_path();
    // A bare "state.json" has an empty parent, so there is no folder to create.
    if (!parent.empty()) {
        std::string failure;
        if (!corvane::platform::ensurePrivateFolder(parent, &failure))
            return SnapshotIoError{SnapshotIoError::Kind::Io, failure};
    }
    auto written = corvane::platform::writeFileAtomically(path, bytes, corvane::platform::kPrivateFileMode);
    if (!written) return SnapshotIoError{SnapshotIoError::Kind::Io, written.error().message};
    return std::nullopt;
}

}  // namespace corvane_hostsync::writer
