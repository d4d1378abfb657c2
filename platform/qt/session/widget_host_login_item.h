#pragma once
// The XDG autostart entry that starts the desktop widget host at sign-in
// while at least one widget is placed. The host keeps it in step with its
// widgets: present while any is shown, gone with the last one.

#include "platform/qt/session/login_items.h"

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::platform::widget_host_autostart {

inline constexpr const char* entryFileName = "dev.fennory.corvane.widget.desktop";
std::filesystem::path entryPath(const std::filesystem::path& configFolder);
// Absent when the executable path cannot be written safely.
std::optional<std::string> entryText(const std::string& executable);

enum class EntryState {
    absent,
    current,     // ours, on, and starting this executable
    outdated,    // ours and on, but another executable or older text
    turnedOff,   // the desktop's session settings switched it off (Hidden, X-GNOME-Autostart-enabled)
    unreadable,  // not a regular file, or cannot be read
};
EntryState state(const std::filesystem::path& configFolder, const std::string& executable);

// On: writes the entry when it is absent or outdated; one the user turned
// off in the desktop's settings stays as it is. Off: removes it.
LoginItemResult keep(bool placed, const std::optional<std::filesystem::path>& configFolder,
                     const std::string& executable);

}  // namespace corvane::platform::widget_host_autostart
