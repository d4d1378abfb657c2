// The program as the launch tests run it: the test storage variant, taking
// the leases although a test session is set, and reporting what the window
// shows on standard output, one line per event.
#include "app/LaunchEntry.h"
#include "app/MainWindow.h"
#include "shared/kitwidgets/KitPalette.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>

namespace {

// "kit dark|light <accent>": what the kit makes of the main window's
// palette, at start and whenever it changes to something else.
class KitReporter : public QObject {
public:
    explicit KitReporter(QWidget& window) : QObject(&window), window_(window) {
        window.installEventFilter(this);
    }
    void report() {
        const QPalette palette = window_.palette();
        const QString line = QStringLiteral("kit %1 %2")
                                 .arg(corvane::kit::isDark(palette) ? QStringLiteral("dark") : QStringLiteral("light"),
                                      corvane::kit::color(corvane::KitColor::accent, palette).name());
        if (line == last_) return;
        last_ = line;
        std::printf("%s\n", line.toUtf8().constData());
        std::fflush(stdout);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &window_ && event->type() == QEvent::PaletteChange) report();
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget& window_;
    QString last_;
};

}  // namespace

int main(int argc, char** argv) {
    corvane::EntryOptions options;
    options.takeLeasesUnderTestHost = true;
    options.mainWindowCreated = [](corvane::MainWindow& window) {
        QObject::connect(&window, &corvane::MainWindow::sectionShown, [](const QString& raw) {
            std::printf("section %s\n", raw.toUtf8().constData());
            std::fflush(stdout);
        });
        auto* kit = new KitReporter(window);
        QTimer::singleShot(0, [kit] {
            kit->report();
            std::printf("ready\n");
            std::fflush(stdout);
        });
    };
    return corvane::corvaneMain(argc, argv, options);
}
