/*
 * Switches the login items on and off and keeps the small state that decides whether to offer
 * start at login. The service functions add the configuration folder, this executable's path and,
 * for the agent, the session bus, then leave the work to the platform layer. A LoginItemResult
 * holds an error, so an empty one means success. The prompt functions share two stored keys, and
 * shouldShow() is a pure rule over values its caller has gathered.
 */
#include "app/Autostart.h"

#include "platform/qt/session/widget_host_login_item.h"
#include "shared/storage/CorvaneStorageContext.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <filesystem>
#include <limits>
#include <system_error>

namespace corvane {

namespace {
std::optional<std::filesystem::path> configFolder() {
    return CorvaneStorageContext::FileManager::defaultManager().configDirectory();
}
// The prompt functions that read or write stored state go through here, so sync() runs before each
// access.
platform::UserDefaults defaults() {
    auto suite = CorvaneStorageContext::current().standardDefaults();
    suite.sync();
    return suite;
}
}  // namespace

std::string currentExecutablePath() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, so an unreadable link falls
    // through to Qt's own answer.
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    return QCoreApplication::applicationFilePath().toStdString();
}

LoginItemStatus AutostartService::status() { return platform::xdg_autostart::status(configFolder()); }
bool AutostartService::isEnabled() { return status() == LoginItemStatus::enabled; }
LoginItemResult AutostartService::setEnabled(bool enabled) {
    return platform::xdg_autostart::setEnabled(enabled, configFolder(), currentExecutablePath());
}

LoginItemStatus BackgroundPublisherAgent::status() {
    return platform::background_agent::status(configFolder(), QDBusConnection::sessionBus());
}
LoginItemResult BackgroundPublisherAgent::setEnabled(bool enabled) {
    return platform::background_agent::setEnabled(enabled, configFolder(), currentExecutablePath(),
                                                  QDBusConnection::sessionBus());
}

// Nothing is turned off here: each entry carries a translated name, the path of its file and a
// function that the caller runs later. That function returns true when the item was turned off
// without an error.
std::vector<settings::LocalDataWipePlan::LoginItemOff> loginItemsToTurnOff() {
    const auto folder = configFolder();
    // Applies a path function to the folder, or gives no path when there is no folder.
    auto in = [&folder](auto path) -> std::optional<std::filesystem::path> {
        if (!folder) return std::nullopt;
        return path(*folder);
    };
    auto named = [](const char* english) {
        return QCoreApplication::translate("LocalDataWipe", english).toStdString();
    };
    return {
        {named("Background sync after quitting"), in(platform::background_agent::unitPath),
         [] { return !BackgroundPublisherAgent::setEnabled(false).has_value(); }},
        {named("Start at login"), in(platform::xdg_autostart::entryPath),
         [] { return !AutostartService::setEnabled(false).has_value(); }},
        // A running widget host removes its entry when the widget files go;
        // one not running would still be started at the next login.
        {named("Desktop widgets at login"), in(platform::widget_host_autostart::entryPath),
         [folder] { return !platform::widget_host_autostart::keep(false, folder, {}).has_value(); }},
    };
}

LoginItemResult BackgroundPublisherAgent::unmaskAndEnable() {
    // A failed unmask is returned as it is, and enabling is not attempted.
    if (auto error = platform::background_agent::unmask(configFolder(), QDBusConnection::sessionBus())) return error;
    return setEnabled(true);
}

std::int64_t AutostartPromptState::launchCount() {
    return defaults().int64Value(QString::fromLatin1(launchCountKey), 0);
}

std::int64_t AutostartPromptState::recordLaunch() {
    auto suite = defaults();
    std::int64_t count = suite.int64Value(QString::fromLatin1(launchCountKey), 0);
    // The count stops at the largest value, since signed overflow is undefined.
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
    suite.setInt64(QString::fromLatin1(launchCountKey), count);
    return count;
}

bool AutostartPromptState::hasResponded() { return defaults().boolValue(QString::fromLatin1(respondedKey), false); }
void AutostartPromptState::markResponded() { defaults().setBool(QString::fromLatin1(respondedKey), true); }
// Removing both keys brings back the defaults, a count of 0 and no response, so the offer can
// appear again from the second recorded launch.
void AutostartPromptState::reset() {
    auto suite = defaults();
    suite.remove(QString::fromLatin1(launchCountKey));
    suite.remove(QString::fromLatin1(respondedKey));
}
bool AutostartPromptState::shouldShow(std::int64_t launchCount, bool hasResponded, bool isEnabled) {
    // The first recordLaunch() returns 1, which is too early; the second returns 2 and allows the
    // offer, unless it was answered or start at login is already on.
    return launchCount >= 2 && !hasResponded && !isEnabled;
}

}  // namespace corvane
