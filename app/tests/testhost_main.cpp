// The program as the launch tests run it: the test storage variant, taking
// the leases although a test session is set, and reporting what the window
// shows on standard output, one line per event.
#include "app/LaunchEntry.h"
#include "app/MainWindow.h"
#include "app/MenuBarExtra.h"
#include "app/StoredFileNoticeBar.h"
#include "platform/qt/keychain/secret_service_keychain.h"
#include "shared/kitwidgets/KitPalette.h"
#include "shared/store/ProviderStore.h"
#include "testing/painted_texts.h"
#include "widget/host/TimelineProvider.h"
#include "widget/views/SpendWidgetView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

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

// "notice <title> | <body>" for each stored-file notice the window shows,
// then "notices end".
void reportNotices(corvane::MainWindow& window) {
    if (auto* bar = window.storedFileNotices(); bar && bar->isVisibleTo(&window))
        for (QString text : bar->shownTexts())
            std::printf("notice %s\n", text.replace(QLatin1Char('\n'), QStringLiteral(" | ")).toUtf8().constData());
    std::printf("notices end\n");
    std::fflush(stdout);
}

// "texts <object name>": one line for each shown widget of that name, with
// the texts of its shown labels and buttons in order, then "texts end".
void reportTexts(corvane::MainWindow& window, const QString& name) {
    for (QWidget* widget : window.findChildren<QWidget*>(name)) {
        if (!widget->isVisibleTo(&window)) continue;
        QStringList texts;
        for (QWidget* child : widget->findChildren<QWidget*>()) {
            if (!child->isVisibleTo(&window)) continue;
            QString text;
            if (auto* label = qobject_cast<QLabel*>(child)) text = label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(child)) text = button->text();
            text = text.simplified();
            if (!text.isEmpty()) texts << text;
        }
        std::printf("texts %s: %s\n", name.toUtf8().constData(), texts.join(QStringLiteral(" | ")).toUtf8().constData());
    }
    std::printf("texts end\n");
    std::fflush(stdout);
}

// "popup: <painted texts>" for the tray popup while it is shown, then "popup end".
void reportPopup() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<corvane::MenuBarPopup*>(top))
            std::printf("popup: %s\n",
                        corvane::testing::paintedTexts(top).join(QStringLiteral(" | ")).toUtf8().constData());
    std::printf("popup end\n");
    std::fflush(stdout);
}

// "widget <family>: <painted texts>": a budget widget of that family
// ("small", "medium", "large") drawn by the widget's own view from the
// snapshot file the program wrote, as the desktop's widget host draws it.
void reportWidget(const std::string& family) {
    using corvane::WidgetFamily;
    const WidgetFamily f = family == "small"   ? WidgetFamily::systemSmall
                           : family == "large" ? WidgetFamily::systemLarge
                                               : WidgetFamily::systemMedium;
    corvane::SpendTimelineProvider timeline;
    corvane::WidgetDisplayIntent intent;
    intent.mode = corvane::WidgetDisplayMode::budgetTotal;
    intent.style = corvane::WidgetStyle::rows;
    corvane::SpendWidgetView view(timeline.snapshot(intent, {f, false}), f, {});
    view.resize(corvane::SpendWidgetView::familySize(f));
    std::printf("widget %s: %s\n", family.c_str(),
                corvane::testing::paintedTexts(&view).join(QStringLiteral(" | ")).toUtf8().constData());
    std::fflush(stdout);
}

// Commands on standard input, one a line. "budget-edits N": sets the
// monthly budget to 1, 2, ... N, each a save of its own, and quits at once.
// "budget N": monitoring on with a monthly budget of N dollars.
// "notices": reports the stored-file notices. "show <section>": selects that
// section of the window (its raw name, "providers"). "texts <name>": above.
// "click <name>": clicks the window's shown button of that name ("refreshButton"),
// or the first shown button inside a control of that name (a settings switch),
// or presses Return on a control of that name with no button (a settings row).
// "pick <list> <identifier>": selects the row of that list whose item carries
// the identifier ("pick settings-sidebar settings-section-alerts").
// "trigger <name>": triggers the window's menu action of that name
// ("showMenuBarPopover"). "popup": above. "widget <family>": above.
// "connect <name>": clicks the connect button of the Providers row of that
// name ("Claude Subscription"). "open <name>": opens that row's details.
void listenForCommands(corvane::MainWindow& owner) {
    auto* notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &owner);
    auto* pending = new std::string;
    QObject::connect(&owner, &QObject::destroyed, [pending] { delete pending; });
    QObject::connect(notifier, &QSocketNotifier::activated, [notifier, pending, &owner] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            notifier->setEnabled(false);
            return;
        }
        pending->append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending->find('\n')) != std::string::npos;) {
            const std::string line = pending->substr(0, end);
            pending->erase(0, end + 1);
            if (line.rfind("budget-edits ", 0) == 0) {
                const int edits = std::stoi(line.substr(13));
                for (int i = 1; i <= edits; ++i) corvane::ProviderStore::shared().setMonthlyBudgetUSD(i);
                QCoreApplication::quit();
            } else if (line == "notices") {
                reportNotices(owner);
            } else if (line.rfind("show ", 0) == 0) {
                owner.setSelection(QString::fromStdString(line.substr(5)));
            } else if (line.rfind("texts ", 0) == 0) {
                reportTexts(owner, QString::fromStdString(line.substr(6)));
            } else if (line.rfind("budget ", 0) == 0) {
                auto& store = corvane::ProviderStore::shared();
                store.setMonthlyBudgetUSD(std::stod(line.substr(7)));
                store.setBudgetMonitoringEnabled(true);
            } else if (line.rfind("click ", 0) == 0) {
                // Only one that is shown, as a person clicks: a closed dialog's button stays behind.
                for (auto* control : owner.findChildren<QWidget*>(QString::fromStdString(line.substr(6)))) {
                    if (!control->isVisible()) continue;
                    auto* button = qobject_cast<QAbstractButton*>(control);
                    if (!button)
                        for (auto* inner : control->findChildren<QAbstractButton*>())
                            if (inner->isVisible()) {
                                button = inner;
                                break;
                            }
                    if (button) {
                        button->click();
                        break;
                    }
                    // A row that is a control of its own (a settings row): Return, as from the keyboard.
                    if (control->focusPolicy() & Qt::TabFocus) {
                        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                        QCoreApplication::sendEvent(control, &press);
                        break;
                    }
                }
            } else if (line.rfind("pick ", 0) == 0) {
                const std::string rest = line.substr(5);
                const auto space = rest.find(' ');
                if (space == std::string::npos) continue;
                const QString id = QString::fromStdString(rest.substr(space + 1));
                for (auto* list : owner.findChildren<QListWidget*>(QString::fromStdString(rest.substr(0, space))))
                    for (int row = 0; list->isVisible() && row < list->count(); ++row)
                        for (int role = Qt::UserRole; role < Qt::UserRole + 16; ++role)
                            if (list->item(row)->data(role).toString() == id) list->setCurrentRow(row);
            } else if (line.rfind("trigger ", 0) == 0) {
                if (auto* action = owner.findChild<QAction*>(QString::fromStdString(line.substr(8)))) action->trigger();
            } else if (line.rfind("connect ", 0) == 0) {
                const QString name = QString::fromStdString(line.substr(8));
                for (QWidget* row : owner.findChildren<QWidget*>(QStringLiteral("providerRow"))) {
                    auto* label = row->findChild<QLabel*>(QStringLiteral("providerName"));
                    auto* button = row->findChild<QAbstractButton*>(QStringLiteral("connectButton"));
                    if (label && button && label->text() == name) button->click();
                }
            } else if (line.rfind("open ", 0) == 0) {
                // Return on the Providers row of that name, as a person opens its details.
                const QString name = QString::fromStdString(line.substr(5));
                for (QWidget* row : owner.findChildren<QWidget*>(QStringLiteral("providerRow"))) {
                    auto* label = row->findChild<QLabel*>(QStringLiteral("providerName"));
                    if (!label || label->text() != name || !row->isVisible()) continue;
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                    QCoreApplication::sendEvent(row, &press);
                    break;
                }
            } else if (line == "popup") {
                reportPopup();
            } else if (line.rfind("widget ", 0) == 0) {
                reportWidget(line.substr(7));
            }
        }
    });
}

}  // namespace

// CORVANE_TESTHOST_CONNECTED="slug ...": the providers a person connected
// in an earlier run, switched on as their saved state would have them, before
// the first refresh. A refresh takes up no offer by itself.
void switchOnConnectedEarlier() {
    const char* slugs = std::getenv("CORVANE_TESTHOST_CONNECTED");
    if (!slugs) return;
    auto& store = corvane::ProviderStore::shared();
    for (const QString& slug : QString::fromUtf8(slugs).split(QLatin1Char(' '), Qt::SkipEmptyParts))
        // A copy: a toggle replaces the store's list under the loop.
        for (const corvane::Provider& provider : std::vector(store.providers()))
            if (QString::fromStdString(provider.slug) == slug && !provider.enabled) store.toggle(provider);
}

// CORVANE_TESTHOST_UNLOCK_PROMPT_MS: how long a call waits for the person at
// the keyring's unlock prompt, so a check that leaves it open need not wait
// the program's two minutes.
void takeUnlockPromptLimit() {
    const char* ms = std::getenv("CORVANE_TESTHOST_UNLOCK_PROMPT_MS");
    if (!ms) return;
    using corvane::platform::SecretServiceKeychain;
    auto limits = SecretServiceKeychain::timeLimits();
    limits.prompt = std::chrono::milliseconds(std::atoll(ms));
    SecretServiceKeychain::setTimeLimits(limits);
}

int main(int argc, char** argv) {
    takeUnlockPromptLimit();
    corvane::EntryOptions options;
    options.takeLeasesUnderTestHost = true;
    options.mainWindowCreated = [](corvane::MainWindow& window) {
        switchOnConnectedEarlier();
        QObject::connect(&window, &corvane::MainWindow::sectionShown, [](const QString& raw) {
            std::printf("section %s\n", raw.toUtf8().constData());
            std::fflush(stdout);
        });
        // The store takes the refresh's time as its very last step, after
        // the commit: a click after this line starts a new refresh.
        QObject::connect(&corvane::ProviderStore::shared(), &corvane::ProviderStore::lastRefreshedAtChanged, &window, [] {
            std::printf("refreshed\n");
            std::fflush(stdout);
        });
        auto* kit = new KitReporter(window);
        listenForCommands(window);
        QTimer::singleShot(0, [kit] {
            kit->report();
            std::printf("ready\n");
            std::fflush(stdout);
        });
    };
    return corvane::corvaneMain(argc, argv, options);
}
