// The desktop widget host: shows each placed widget in a window of its
// family's size, reloading timelines when the program says so. One host runs
// per user; started again (--add-widget, a desktop entry's action, the
// program's "Add Widget"), it places the new widget's file, which the
// running host then shows, and ends.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/base/descriptor_limit.h"
#include "platform/base/number_text.h"
#include "platform/base/system_log.h"
#include "platform/qt/kit/appearance.h"
#include "platform/qt/widgethost/widget_host_display.h"
#include "platform/qt/widgethost/url_opener.h"
#include "platform/qt/widgethost/widget_reload_listener.h"
#include "platform/qt/windowfit/window_fit.h"
#include "shared/icon/AppIcon.h"
#include "shared/kitwidgets/KeyboardFocus.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "translations/Translations.h"
#include "widget/host/WidgetDeclaration.h"
#include "widget/host/WidgetHostController.h"
#include "widget/host/WidgetHostLease.h"
#include "widget/host/WidgetHostSession.h"

namespace {

std::string executablePath() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.string();
    return QCoreApplication::applicationFilePath().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace corvane;
    // The desktop's soft limit of 1,024 descriptors is only a default: the host takes the hard one, as the program does.
    platform::raiseOpenFileLimit();
    // Through XWayland where the Wayland session has it: widgets keep their places.
    const auto display = platform::useWidgetHostDisplay();
    QApplication app(argc, argv);
    // The application object set the user's LC_NUMERIC; numbers stay C-library "C".
    platform::useCNumericLocale();
    QApplication::setApplicationName(QStringLiteral("Corvane Widget"));
    // The installed desktop entry: taskbars and docks match the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("dev.fennory.corvane.widget"));
    QGuiApplication::setWindowIcon(appIcon());
    // The widgets are tool windows and the editor a dialog: closing the
    // editor must not end the host.
    QApplication::setQuitOnLastWindowClosed(false);
    // The editor and the notices open inside the screen; the widgets keep
    // their own places.
    platform::keepWindowsOnScreen();
    installTranslations(app);
    CorvaneStorageContext::bootstrap();
    platform::SystemLog::write(platform::LogLevel::Info, "dev.fennory.corvane", "widget-host", display.logLine);

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(MacSpendWidget::description));
    parser.addHelpOption();
    QCommandLineOption add(QStringLiteral("add-widget"),
                           QStringLiteral("Place a new widget of this family (small, medium, large)."),
                           QStringLiteral("family"));
    QCommandLineOption ensure(QStringLiteral("ensure-widget"),
                              QStringLiteral("Place one widget of this family (small, medium, large) when none is."),
                              QStringLiteral("family"));
    parser.addOption(add);
    parser.addOption(ensure);
    parser.process(app);

    const auto folder = WidgetInstance::standardFolder();
    for (const auto& [option, always] : {std::pair{&add, true}, std::pair{&ensure, false}}) {
        if (!parser.isSet(*option)) continue;
        const auto family = WidgetInstance::familyFromRawValue(parser.value(*option).toStdString());
        if (!family) {
            std::fprintf(stderr, "corvane-widget: unknown widget family \"%s\" (small, medium or large)\n",
                         qPrintable(parser.value(*option)));
            return 2;
        }
        if (!always && !WidgetInstance::loadAll(folder, SpendSnapshot::load()).empty()) continue;
        if (!WidgetInstance::createNew(folder, *family)) {
            std::fprintf(stderr, "corvane-widget: cannot write a widget file in %s\n", folder.c_str());
            return 1;
        }
    }

    WidgetHostLease lease;
    const auto leasePath = WidgetHostLease::standardPath();
    std::string leaseError;
    switch (lease.acquire(leasePath, &leaseError)) {
        case WidgetHostLease::Outcome::taken: break;
        case WidgetHostLease::Outcome::heldElsewhere:
            // The running host sees the new file and shows its widget.
            std::printf("corvane-widget: the widget host runs already and shows the placed widgets\n");
            return 0;
        case WidgetHostLease::Outcome::unusable:
            std::fprintf(stderr, "corvane-widget: running without the one-host lock: %s\n", leaseError.c_str());
            break;
    }

    // The widgets are as dark or light as the desktop prefers, also when the
    // preference changes while they are shown.
    platform::Appearance appearance;
    platform::AppearancePalette appearancePalette(appearance);
    // A focus ring for keyboard use and Return on focused buttons.
    kit::KeyboardFocus keyboardFocus;

    SpendTimelineProvider provider;
    platform::DesktopUrlOpener opener;
    WidgetHostController host({.provider = provider,
                               .opener = opener,
                               .configFolder = folder,
                               .snapshotFile = SpendSnapshot::snapshotURL(),
                               .sharedDefaults = [] { return SpendEntries::sharedDefaults(); }});
    platform::WidgetReloadListener listener;
    QObject::connect(&listener, &platform::WidgetReloadListener::reloadRequested, &host,
                     &WidgetHostController::scheduleReload);

    WidgetHostSession session({.host = host,
                               .lease = lease,
                               .leasePath = leasePath,
                               .configFolder = CorvaneStorageContext::FileManager::defaultManager().configDirectory(),
                               .executable = executablePath(),
                               .quit = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); }});
    QObject::connect(&host, &WidgetHostController::widgetsChanged, &session, &WidgetHostSession::widgetsChanged,
                     Qt::QueuedConnection);
    // Every widget file, also one placed while this host was starting.
    host.reloadConfigurations();
    session.widgetsChanged();
    return app.exec();
}
