// The desktop widget host: shows each placed widget in a window of its
// family's size, reloading timelines when the program says so.
#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>

#include "platform/qt/kit/appearance.h"
#include "platform/qt/widgethost/url_opener.h"
#include "platform/qt/widgethost/widget_reload_listener.h"
#include "shared/storage/CorvaneStorageContext.h"
#include "shared/widgetmodel/SpendEntries.h"
#include "translations/Translations.h"
#include "widget/host/WidgetDeclaration.h"
#include "widget/host/WidgetHostController.h"

int main(int argc, char** argv) {
    using namespace corvane;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvane Widget"));
    // The widgets are tool windows and the editor a dialog: closing the
    // editor must not end the host.
    QApplication::setQuitOnLastWindowClosed(false);
    installTranslations(app);
    CorvaneStorageContext::bootstrap();

    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(MacSpendWidget::description));
    parser.addHelpOption();
    QCommandLineOption ensure(QStringLiteral("ensure-widget"),
                              QStringLiteral("Place one widget of this family (small, medium, large) when none is."),
                              QStringLiteral("family"));
    parser.addOption(ensure);
    parser.process(app);

    const auto folder = WidgetInstance::standardFolder();
    auto instances = WidgetInstance::loadAll(folder, SpendSnapshot::load());
    if (instances.empty() && parser.isSet(ensure)) {
        if (auto family = WidgetInstance::familyFromRawValue(parser.value(ensure).toStdString())) {
            WidgetInstance first;
            first.id = WidgetInstance::newID(folder, *family);
            first.family = *family;
            first.save(folder);
            instances.push_back(std::move(first));
        }
    }

    // The widgets are as dark or light as the desktop prefers, also when the
    // preference changes while they are shown.
    platform::Appearance appearance;
    platform::AppearancePalette appearancePalette(appearance);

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

    // Widgets without a stored place go down the right edge of the screen.
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    int y = screen.top() + 24;
    for (auto& instance : instances) {
        const QSize size = SpendWidgetView::familySize(instance.family);
        if (!instance.position) {
            instance.position = QPoint(screen.right() - 24 - size.width(), y);
            y += size.height() + 16;
        }
        host.addWidget(std::move(instance));
    }
    return app.exec();
}
