/*
 * Switches starting at login on and off in two independent ways, an XDG autostart entry and a
 * systemd user unit, and reports the state of each. Both check the executable's path, escape it
 * for the file format and write the text through one helper; the unit then also needs blocking
 * D-Bus calls to the user's service manager. Nothing is cached: each query looks at the disk again
 * and, for the unit, usually asks the manager too. An empty LoginItemResult means success,
 * otherwise it holds the kind of failure and the step that failed.
 */
#include "platform/qt/session/login_items.h"

#include "platform/base/atomic_file.h"

#include <QDBusMessage>
#include <QStringList>

#include <system_error>

namespace corvane::platform {

namespace fs = std::filesystem;

namespace {

// Service, object path and interface of systemd's manager. The system bus knows the same names for
// the machine-wide manager, so the connection the caller passes decides which one is asked.
constexpr const char* kSystemdService = "org.freedesktop.systemd1";
constexpr const char* kSystemdPath = "/org/freedesktop/systemd1";
constexpr const char* kSystemdManager = "org.freedesktop.systemd1.Manager";

// A newline in a path would begin a new line in the generated file, and with it a new key. The
// bytes are read as unsigned because plain char may be signed: the 0xC3 that starts "é" would then
// be negative, count as below 0x20 and get the path refused.
bool hasControlCharacter(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return true;
    }
    return false;
}

// Looks at the text of the path alone, not at the disk. Whether the program is still there is
// tested at each start, by TryExec in the entry and by the condition in the unit.
bool isUsableExecutable(const std::string& executable) {
    return !executable.empty() && fs::path(executable).is_absolute() && !hasControlCharacter(executable);
}

LoginItemResult writeEntry(const fs::path& path, const std::string& text) {
    std::error_code ec;
    // Folders that exist already are no error here, so this works on a fresh account as well as on
    // a used one.
    fs::create_directories(path.parent_path(), ec);
    if (ec) return LoginItemError{LoginItemError::Kind::fileSystem, "create " + path.parent_path().string() + ": " + ec.message()};
    // Private like every file the program writes: the session tools that read
    // it run as the user.
    const WriteResult written = writeFileAtomically(path, text, kPrivateFileMode);
    if (!written) return LoginItemError{LoginItemError::Kind::fileSystem, written.error().message};
    return std::nullopt;
}

// A file that is already missing sets no error code, so switching off twice succeeds both times.
LoginItemResult removeEntry(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) return LoginItemError{LoginItemError::Kind::fileSystem, "remove " + path.string() + ": " + ec.message()};
    return std::nullopt;
}

// Does not follow links: a symlink at the path, a mask included, counts as no file of ours, and so
// does a path that cannot be examined.
bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(path, ec));
}

// What `systemctl --user mask` leaves in place of the unit file.
bool isMaskLink(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return false;
    // Reads the link's stored target without resolving it, so a link that reaches /dev/null
    // through another link is not taken for a mask.
    const fs::path target = fs::read_symlink(path, ec);
    return !ec && target == "/dev/null";
}

// Blocks the calling thread for up to `timeoutMs`. Callers make several of these in a row, so
// their longest wait is a multiple of it: three calls for switching the unit on, four for
// unmask(). A time-out comes back as an error reply, which managerError() sorts.
QDBusMessage callManager(QDBusConnection& bus, const char* method, const QVariantList& args, int timeoutMs) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kSystemdService),
                                                       QString::fromLatin1(kSystemdPath),
                                                       QString::fromLatin1(kSystemdManager),
                                                       QString::fromLatin1(method));
    call.setArguments(args);
    return bus.call(call, QDBus::Block, timeoutMs);
}

// Empty for a reply that is no error. For example, org.freedesktop.DBus.Error.NoReply becomes
// serviceManagerUnavailable, while org.freedesktop.systemd1.UnitMasked becomes
// serviceManagerRefused. setEnabled() relies on this split when switching off, where a refusal
// alone stops it.
std::optional<LoginItemError> managerError(const QDBusMessage& reply, const char* step) {
    if (reply.type() != QDBusMessage::ErrorMessage) return std::nullopt;
    const QString name = reply.errorName();
    // Errors of the bus itself (no owner, failed activation, time-out) mean
    // there is no manager to ask; the manager's own errors are refusals.
    const bool unreachable = name.startsWith(QLatin1String("org.freedesktop.DBus.Error."));
    return LoginItemError{unreachable ? LoginItemError::Kind::serviceManagerUnavailable
                                      : LoginItemError::Kind::serviceManagerRefused,
                          std::string(step) + ": " + (name + QStringLiteral(" ") + reply.errorMessage()).toStdString()};
}

}  // namespace

const char* toString(LoginItemStatus status) {
    switch (status) {
        case LoginItemStatus::notRegistered: return "notRegistered";
        case LoginItemStatus::enabled: return "enabled";
        case LoginItemStatus::requiresApproval: return "requiresApproval";
        case LoginItemStatus::notFound: return "notFound";
    }
    // Reached just for a value outside the enumeration; the switch has no default, so compilers
    // can warn when a new status is not handled.
    return "notFound";
}

// The quotes keep a path with spaces one argument, and a doubled percent sign stands for a literal
// one: /opt/my app%1 becomes "/opt/my app%%1". Empty when the argument holds a control character.
std::optional<std::string> quotedDesktopExecArgument(const std::string& argument) {
    if (hasControlCharacter(argument)) return std::nullopt;
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
        if (c == '%') out += '%';  // field codes start with %
        out += c;
    }
    out += '"';
    return out;
}

// The same idea under systemd's own rules, so the two functions are not interchangeable. A quote
// inside the argument gets a backslash: /opt/a"b becomes "/opt/a\"b".
std::optional<std::string> quotedSystemdArgument(const std::string& argument) {
    if (hasControlCharacter(argument)) return std::nullopt;
    std::string out = "\"";
    for (char c : argument) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '%') out += '%';  // specifiers
        if (c == '$') out += '$';  // variable expansion
        out += c;
    }
    out += '"';
    return out;
}

// For plain string keys such as TryExec, which take the rest of the line as it stands. Quotes
// would become part of the value, and a percent sign has no meaning here, so /opt/a%b stays
// unchanged while Exec needs /opt/a%%b.
std::optional<std::string> desktopEntryStringValue(const std::string& value) {
    if (hasControlCharacter(value)) return std::nullopt;
    std::string out;
    for (char c : value) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::optional<std::string> systemdConditionPath(const std::string& path) {
    // The unit parser strips blanks at the end of a line, so a path ending in a space would make
    // the condition test another file. The empty check has to come before back(), which is
    // undefined on an empty string.
    if (hasControlCharacter(path) || path.empty() || path.back() == ' ') return std::nullopt;
    std::string out;
    for (char c : path) {
        if (c == '%') out += '%';  // specifiers
        out += c;
    }
    return out;
}

// ---- XDG autostart ----

namespace xdg_autostart {

fs::path entryPath(const fs::path& configFolder) { return configFolder / "autostart" / entryFileName; }

std::optional<std::string> entryText(const std::string& executable) {
    if (!isUsableExecutable(executable)) return std::nullopt;
    // One path, written under two rules: quoted for Exec, bare for TryExec. Both helpers refuse
    // nothing but control characters, which isUsableExecutable() has already ruled out.
    const auto exec = quotedDesktopExecArgument(executable);
    const auto tryExec = desktopEntryStringValue(executable);
    if (!exec || !tryExec) return std::nullopt;
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Corvane\n"
           "Comment=AI usage and cost monitor\n"
           "Exec=" + *exec + "\n"
           // Once the program is removed, the session starts nothing here.
           "TryExec=" + *tryExec + "\n"
           "Icon=dev.fennory.corvane\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

// notFound stands for "cannot tell" (no configuration folder, or an entry that cannot be read),
// notRegistered for an entry that is absent or switched off.
LoginItemStatus status(const std::optional<fs::path>& configFolder) {
    if (!configFolder) return LoginItemStatus::notFound;
    const fs::path path = entryPath(*configFolder);
    if (!isRegularFile(path)) return LoginItemStatus::notRegistered;
    const ReadResult text = readFile(path, 64 * 1024);
    if (!text) return LoginItemStatus::notFound;
    // A desktop that switched the entry off marks it hidden or disabled.
    const std::string& body = text.value();
    // The leading newline ties the match to the start of a line, so a comment line "#Hidden=true"
    // does not count. setEnabled(true) rewrites the whole entry and thereby drops such a mark.
    if (body.find("\nHidden=true") != std::string::npos ||
        body.find("\nX-GNOME-Autostart-enabled=false") != std::string::npos) {
        return LoginItemStatus::notRegistered;
    }
    return LoginItemStatus::enabled;
}

LoginItemResult setEnabled(bool enabled, const std::optional<fs::path>& configFolder, const std::string& executable) {
    if (!configFolder) return LoginItemError{LoginItemError::Kind::noConfigFolder, "no configuration folder"};
    const fs::path path = entryPath(*configFolder);
    // Comes before the executable is looked at, so the entry can be removed even when the current
    // path would be refused.
    if (!enabled) return removeEntry(path);
    const auto text = entryText(executable);
    if (!text) return LoginItemError{LoginItemError::Kind::unsafeExecutablePath, "unusable executable path"};
    return writeEntry(path, *text);
}

}  // namespace xdg_autostart

// ---- systemd user unit ----

namespace background_agent {

fs::path unitPath(const fs::path& configFolder) { return configFolder / "systemd" / "user" / unitName; }

std::optional<std::string> unitText(const std::string& executable) {
    if (!isUsableExecutable(executable)) return std::nullopt;
    const auto exec = quotedSystemdArgument(executable);
    // Unlike the autostart entry, the unit can still be refused after isUsableExecutable():
    // /opt/app followed by a space passes there and fails here.
    const auto condition = systemdConditionPath(executable);
    if (!exec || !condition) return std::nullopt;
    return "[Unit]\n"
           "Description=Corvane background sync\n"
           "After=graphical-session.target\n"
           // Restarts are spaced a minute apart, so no start-rate limit applies.
           "StartLimitIntervalSec=0\n"
           // A removed program is skipped (also by the restarts), not started
           // and failed every minute.
           "ConditionFileIsExecutable=" + *condition + "\n"
           "\n"
           "[Service]\n"
           "Type=simple\n"
           "ExecStart=" + *exec + " " + backgroundArgument + "\n"
           "Restart=always\n"
           "RestartSec=" + std::to_string(restartDelaySeconds) + "\n"
           "\n"
           "[Install]\n"
           "WantedBy=default.target\n";
}

LoginItemStatus status(const std::optional<fs::path>& configFolder, QDBusConnection bus) {
    if (!configFolder) return LoginItemStatus::notFound;
    // Goes first because it needs no bus, and because isRegularFile() is false for a mask link,
    // which would otherwise look like a missing unit.
    if (isMaskLink(unitPath(*configFolder))) return LoginItemStatus::requiresApproval;
    const bool hasFile = isRegularFile(unitPath(*configFolder));
    // With nobody to ask, a unit file on disk proves nothing about being enabled, so the answer is
    // notFound; without a file it is plainly notRegistered.
    if (!bus.isConnected()) return hasFile ? LoginItemStatus::notFound : LoginItemStatus::notRegistered;
    const QDBusMessage reply =
        callManager(bus, "GetUnitFileState", {QString::fromLatin1(unitName)}, 5000);
    const bool answered = reply.type() != QDBusMessage::ErrorMessage && !reply.arguments().isEmpty();
    const QString state = answered ? reply.arguments().first().toString() : QString();
    // Without our file, only a mask placed elsewhere (a runtime one, or one
    // set for all users) is worth telling: enabling would be refused.
    if (!hasFile) {
        // The prefix also covers "masked-runtime", the state of a mask that lasts until the next
        // reboot.
        return state.startsWith(QLatin1String("masked")) ? LoginItemStatus::requiresApproval
                                                          : LoginItemStatus::notRegistered;
    }
    if (!answered) return LoginItemStatus::notFound;
    if (state == QLatin1String("enabled") || state == QLatin1String("enabled-runtime") ||
        state == QLatin1String("linked") || state == QLatin1String("linked-runtime")) {
        return LoginItemStatus::enabled;
    }
    // A masked unit cannot start until the user unmasks it.
    if (state.startsWith(QLatin1String("masked"))) return LoginItemStatus::requiresApproval;
    // Other states end here, for example "disabled": the file exists but nothing starts it at
    // login.
    return LoginItemStatus::notRegistered;
}

LoginItemResult setEnabled(bool enabled, const std::optional<fs::path>& configFolder, const std::string& executable,
                           QDBusConnection bus, int timeoutMs) {
    if (!configFolder) return LoginItemError{LoginItemError::Kind::noConfigFolder, "no configuration folder"};
    const fs::path path = unitPath(*configFolder);
    const QStringList units{QString::fromLatin1(unitName)};
    // Switching on needs the manager. Switching off goes on without a bus, since removing the file
    // is still possible.
    if (!bus.isConnected() && enabled) {
        return LoginItemError{LoginItemError::Kind::serviceManagerUnavailable, "no session bus"};
    }

    if (!enabled) {
        if (isMaskLink(path)) return std::nullopt;  // cannot start: off already, and the mask is the user's
        if (bus.isConnected() && isRegularFile(path)) {
            // Stop first so the running instance is not restarted; an unknown
            // unit or missing manager leaves only the file to remove.
            (void)callManager(bus, "StopUnit", {QString::fromLatin1(unitName), QStringLiteral("replace")}, timeoutMs);
            // The `false` selects the lasting links, not the runtime ones. A refusal ends the call
            // with the unit file still in place; an unreachable manager does not, and the file is
            // removed below.
            const QDBusMessage disabled = callManager(bus, "DisableUnitFiles", {units, false}, timeoutMs);
            if (auto error = managerError(disabled, "disable");
                error && error->kind == LoginItemError::Kind::serviceManagerRefused) {
                return error;
            }
        }
        if (auto error = removeEntry(path)) return error;
        // Makes the manager forget the removed unit. The result is ignored because the file is
        // gone either way.
        if (bus.isConnected()) (void)callManager(bus, "Reload", {}, timeoutMs);
        return std::nullopt;
    }

    // Tested before anything is written, so the user's mask stays in place. unmask() is the way to
    // lift it.
    if (isMaskLink(path)) return LoginItemError{LoginItemError::Kind::masked, "the unit is masked"};
    const auto text = unitText(executable);
    if (!text) return LoginItemError{LoginItemError::Kind::unsafeExecutablePath, "unusable executable path"};
    // Has to be read before writeEntry(), after which a file is there in any case. It tells
    // rollBack() whether this call created the unit: a new file is removed on failure, an earlier
    // one stays with the text just written.
    const bool hadFile = isRegularFile(path);
    if (auto error = writeEntry(path, *text)) return error;
    auto rollBack = [&](LoginItemError error) -> LoginItemResult {
        if (!hadFile) (void)removeEntry(path);
        return error;
    };
    // The manager must read the new text before it is asked to enable and start the unit, or it
    // would work from what it loaded earlier.
    if (auto error = managerError(callManager(bus, "Reload", {}, timeoutMs), "reload")) return rollBack(*error);
    // The flags are runtime, then force: `false` makes the links outlast a reboot, and `true`
    // replaces conflicting links left by an earlier setup.
    const QDBusMessage enabledReply = callManager(bus, "EnableUnitFiles", {units, false, true}, timeoutMs);
    if (auto error = managerError(enabledReply, "enable")) {
        // A mask elsewhere (runtime, or set for all users) refuses the enable.
        if (enabledReply.errorName() == QLatin1String("org.freedesktop.systemd1.UnitMasked"))
            error->kind = LoginItemError::Kind::masked;
        return rollBack(*error);
    }
    // Started now, it waits while a window instance runs and takes over as
    // soon as that quits; after yielding to a window it comes back a minute
    // later and waits again.
    if (auto error = managerError(
            callManager(bus, "StartUnit", {QString::fromLatin1(unitName), QStringLiteral("replace")}, timeoutMs),
            "start")) {
        (void)error;  // enabled all the same; it starts at the next login
    }
    // Says that the unit is written and enabled, not that the program runs: StartUnit answers once
    // the job is queued, and its failure is dropped.
    return std::nullopt;
}

// Lifts the masks without enabling anything; setEnabled(true) has to follow. It then checks the
// result twice, on disk and with the manager, since an unmask call can succeed and still leave a
// mask elsewhere.
LoginItemResult unmask(const std::optional<fs::path>& configFolder, QDBusConnection bus, int timeoutMs) {
    if (!configFolder) return LoginItemError{LoginItemError::Kind::noConfigFolder, "no configuration folder"};
    if (!bus.isConnected()) return LoginItemError{LoginItemError::Kind::serviceManagerUnavailable, "no session bus"};
    const QStringList units{QString::fromLatin1(unitName)};
    // Lasting and runtime masks are kept in separate places, and one call lifts one sort. The
    // first error ends the loop, so the runtime mask may then be untouched.
    for (const bool runtime : {false, true}) {
        if (auto error = managerError(callManager(bus, "UnmaskUnitFiles", {units, runtime}, timeoutMs), "unmask"))
            return error;
    }
    if (auto error = managerError(callManager(bus, "Reload", {}, timeoutMs), "reload")) return error;
    // A mask the manager could not lift (one set for all users) stays.
    if (isMaskLink(unitPath(*configFolder))) return LoginItemError{LoginItemError::Kind::masked, "still masked"};
    // Finds masks outside the configuration folder, which the link test above cannot see. If this
    // query itself fails, the result is still success, because the unmask and reload calls went
    // through.
    const QDBusMessage state = callManager(bus, "GetUnitFileState", {QString::fromLatin1(unitName)}, timeoutMs);
    if (state.type() != QDBusMessage::ErrorMessage && !state.arguments().isEmpty() &&
        state.arguments().first().toString().startsWith(QLatin1String("masked"))) {
        return LoginItemError{LoginItemError::Kind::masked, "still masked"};
    }
    return std::nullopt;
}

}  // namespace background_agent

}  // namespace corvane::platform
