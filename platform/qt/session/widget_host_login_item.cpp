/*
 * Builds, inspects and writes the per-user autostart entry, with keep() as the driver. Turning off
 * removes the file; turning on asks state() what is on disk and writes only over an absent or
 * outdated entry. entryText() supplies both the bytes that are written and the bytes state()
 * compares with, so a change to that text makes existing entries outdated and the next keep(true)
 * rewrites them. Nothing is cached between calls.
 */
#include "platform/qt/session/widget_host_login_item.h"

#include "platform/base/atomic_file.h"

#include <string_view>
#include <system_error>

namespace corvane::platform::widget_host_autostart {

namespace fs = std::filesystem;

namespace {

// Whether one line of the entry is exactly `line` (a trailing CR allowed).
bool autostartEntryHasLine(const std::string& body, std::string_view line) {
    std::size_t start = 0;
    // start may equal the size, so the empty piece after a final newline is looked at too: for
    // "a\n" (size 2) the passes start at 0 and 2, and the second moves start to 3, which ends the
    // loop.
    while (start <= body.size()) {
        std::size_t end = body.find('\n', start);
        if (end == std::string::npos) end = body.size();
        std::string_view current(body.data() + start, end - start);
        if (!current.empty() && current.back() == '\r') current.remove_suffix(1);
        if (current == line) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

fs::path entryPath(const fs::path& configFolder) { return configFolder / "autostart" / entryFileName; }

std::optional<std::string> entryText(const std::string& executable) {
    // A relative path would be resolved by the session that reads the entry, not by this process.
    if (executable.empty() || !fs::path(executable).is_absolute()) return std::nullopt;
    // The path is encoded twice because Exec has argument quoting of its own, while TryExec is a
    // plain string value.
    const auto exec = quotedDesktopExecArgument(executable);
    const auto tryExec = desktopEntryStringValue(executable);
    if (!exec || !tryExec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Corvane Widgets\n"
           "Name[pl]=Widżety Corvane\n"
           "Comment=Shows the Corvane widgets placed on the desktop\n"
           "Comment[pl]=Pokazuje widżety Corvane umieszczone na pulpicie\n"
           "Exec=" + *exec + "\n"
           // A removed program leaves no entry that fails at every sign-in.
           "TryExec=" + *tryExec + "\n"
           "Icon=dev.fennory.corvane\n"
           "Terminal=false\n"
           "NoDisplay=true\n"
           "X-GNOME-Autostart-enabled=true\n";
}

EntryState state(const fs::path& configFolder, const std::string& executable) {
    const fs::path path = entryPath(configFolder);
    std::error_code ec;
    // Links are not followed, so a symlink at this path counts as unreadable even when its target
    // is a regular file.
    const auto status = fs::symlink_status(path, ec);
    // Tested before ec, which a missing file may set as well.
    if (status.type() == fs::file_type::not_found) return EntryState::absent;
    if (ec || status.type() != fs::file_type::regular) return EntryState::unreadable;
    const ReadResult text = readFile(path, 64 * 1024);
    if (!text) return EntryState::unreadable;
    const std::string& body = text.value();
    // Checked before the text comparison: a switched-off entry for another executable is
    // turnedOff, not outdated, and keep() leaves it alone.
    if (autostartEntryHasLine(body, "Hidden=true") || autostartEntryHasLine(body, "X-GNOME-Autostart-enabled=false")) return EntryState::turnedOff;
    const auto wanted = entryText(executable);
    // Compared byte for byte. An unusable executable path also ends as outdated, and keep() then
    // reports it through its own entryText() call.
    return wanted && body == *wanted ? EntryState::current : EntryState::outdated;
}

LoginItemResult keep(bool placed, const std::optional<fs::path>& configFolder, const std::string& executable) {
    if (!configFolder) return LoginItemError{LoginItemError::Kind::noConfigFolder, "no configuration folder"};
    const fs::path path = entryPath(*configFolder);
    std::error_code ec;
    if (!placed) {
        // Runs without asking state(), so a turned-off or unreadable entry goes too. A file that
        // is already missing sets no error.
        fs::remove(path, ec);
        if (ec) return LoginItemError{LoginItemError::Kind::fileSystem, "remove " + path.string() + ": " + ec.message()};
        return std::nullopt;
    }
    const EntryState now = state(*configFolder, executable);
    if (now == EntryState::current || now == EntryState::turnedOff) return std::nullopt;
    if (now == EntryState::unreadable)
        return LoginItemError{LoginItemError::Kind::fileSystem, path.string() + " is not a readable regular file"};
    const auto text = entryText(executable);
    if (!text) return LoginItemError{LoginItemError::Kind::unsafeExecutablePath, "unusable executable path"};
    // Succeeds without an error when the folder already exists.
    fs::create_directories(path.parent_path(), ec);
    if (ec) return LoginItemError{LoginItemError::Kind::fileSystem, "create " + path.parent_path().string() + ": " + ec.message()};
    // Readable by the desktop's session tools, like any other entry there.
    const WriteResult written = writeFileAtomically(path, *text, 0644);
    if (!written) return LoginItemError{LoginItemError::Kind::fileSystem, written.error().message};
    return std::nullopt;
}

}  // namespace corvane::platform::widget_host_autostart
