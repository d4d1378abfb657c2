#pragma once
// Login items on a Linux desktop: the XDG autostart entry that starts the
// program at sign-in, and the systemd user unit that runs the background
// sync mode and is restarted a minute after it exits (it exits when a window
// instance takes over; while one runs it waits instead of starting).

#include <QDBusConnection>

#include <filesystem>
#include <optional>
#include <string>

namespace corvane::platform {

// Same order and meaning as the platform's login-item states.
enum class LoginItemStatus { notRegistered = 0, enabled = 1, requiresApproval = 2, notFound = 3 };
const char* toString(LoginItemStatus status);

struct LoginItemError {
    enum class Kind {
        noConfigFolder,             // neither $XDG_CONFIG_HOME nor a home folder
        unsafeExecutablePath,       // not absolute, or holds control characters
        fileSystem,                 // writing or removing the file failed
        serviceManagerUnavailable,  // no systemd user manager on the session bus
        serviceManagerRefused,      // the manager answered with an error
        masked,                     // the unit is masked: it cannot start until unmasked
    };
    Kind kind;
    std::string message;
};
using LoginItemResult = std::optional<LoginItemError>;  // empty on success

// ---- start at login: XDG autostart ----
namespace xdg_autostart {
inline constexpr const char* entryFileName = "dev.fennory.corvane.desktop";
std::filesystem::path entryPath(const std::filesystem::path& configFolder);
// Throws nothing; absent when the executable path cannot be written safely.
std::optional<std::string> entryText(const std::string& executable);
LoginItemStatus status(const std::optional<std::filesystem::path>& configFolder);
LoginItemResult setEnabled(bool enabled, const std::optional<std::filesystem::path>& configFolder,
                           const std::string& executable);
}  // namespace xdg_autostart

// ---- background sync: systemd user unit ----
namespace background_agent {
inline constexpr const char* unitName = "dev.fennory.corvane.publisher.service";
inline constexpr const char* backgroundArgument = "--corvane-background-sync";
inline constexpr int restartDelaySeconds = 60;
std::filesystem::path unitPath(const std::filesystem::path& configFolder);
std::optional<std::string> unitText(const std::string& executable);
// `bus` reaches the systemd user manager (the session bus in the program).
// A masked unit (the user's mask link in place of the unit file, or a mask
// the manager reports) gives requiresApproval: it cannot start until the
// user unmasks it.
LoginItemStatus status(const std::optional<std::filesystem::path>& configFolder, QDBusConnection bus);
// Writes or removes the unit file and asks the manager to reload, enable and
// start it (or stop and disable it). A failed enable removes the file again.
// A mask is never overwritten or removed here: enabling a masked unit fails
// with Kind::masked; disabling one leaves the mask.
LoginItemResult setEnabled(bool enabled, const std::optional<std::filesystem::path>& configFolder,
                           const std::string& executable, QDBusConnection bus, int timeoutMs = 10000);
// Asks the manager to lift the unit's masks (persistent and runtime), only
// when the user asks for it.
LoginItemResult unmask(const std::optional<std::filesystem::path>& configFolder, QDBusConnection bus,
                       int timeoutMs = 10000);
}  // namespace background_agent

// Quoting for a desktop entry's Exec key and a systemd ExecStart line.
std::optional<std::string> quotedDesktopExecArgument(const std::string& argument);
std::optional<std::string> quotedSystemdArgument(const std::string& argument);
// A desktop entry's plain string value (TryExec): absent with control characters.
std::optional<std::string> desktopEntryStringValue(const std::string& value);
// A path as a unit's condition takes it (unquoted, specifiers escaped):
// absent with control characters or trailing white space, which the unit
// parser would drop.
std::optional<std::string> systemdConditionPath(const std::string& path);

}  // namespace corvane::platform
