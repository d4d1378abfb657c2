// What a screen reader gets of every screen, sheet and desktop widget over
// the desktop's accessibility bus, read through D-Bus from Qt's bridge as a
// reader reads it (not through Qt's interface in process): every control
// named, with its role, a choice box with its current choice and its
// choices, a segment as a radio button, no Tab stop without a name, and no
// figure painted that the bus does not carry. In the desktop's language:
// English, and Polish in the suite's Polish run.
#include <QAbstractButton>
#include <QDialog>
#include <QScrollArea>
#include <QTest>

#include "app/tests/accessibility_surfaces.h"
#include "testing/atspi_bus.h"

namespace corvane {
namespace {

using testing::AtSpiBus;
using testing::BusNode;
using testing::Surface;

bool isControl(const QString& role) {
    static const QStringList controls = {
        QStringLiteral("push button"), QStringLiteral("toggle button"), QStringLiteral("check box"),
        QStringLiteral("radio button"), QStringLiteral("combo box"), QStringLiteral("spin button"), QStringLiteral("spin box"),
        QStringLiteral("slider"), QStringLiteral("link"), QStringLiteral("menu item"), QStringLiteral("page tab"),
        QStringLiteral("text"), QStringLiteral("password text"), QStringLiteral("entry"),
        QStringLiteral("list item"), QStringLiteral("table cell"), QStringLiteral("check menu item"),
        QStringLiteral("radio menu item")};
    return controls.contains(role);
}

// The faults a reader meets on the bus, one line each with where it is.
QStringList busFaults(const std::vector<BusNode>& nodes, QWidget* root) {
    QStringList faults;
    QStringList readable;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const BusNode& n = nodes[i];
        auto fault = [&](const QString& what) { faults << n.path + QStringLiteral(": ") + what; };
        readable << testing::figureText(n.name) << testing::figureText(n.description) << testing::figureText(n.text);
        if (n.value) readable << QString::number(*n.value);
        const bool named = !(n.labelledBy.join(QString()) + n.name).trimmed().isEmpty();
        if (isControl(n.role) && !named) fault(QStringLiteral("a control without a name"));
        if (n.has("focusable") && !isControl(n.role) && !named)
            fault(QStringLiteral("a Tab stop without a name"));
        if (n.has("focusable") && (n.role == QLatin1String("scroll pane") || n.role == QLatin1String("filler")))
            fault(QStringLiteral("a Tab stop that only holds others"));
        if (n.role == QLatin1String("combo box")) {
            if (n.text.isEmpty()) fault(QStringLiteral("a choice box without its current choice"));
            // Its choices follow it, the current one selected.
            bool current = false;
            for (std::size_t j = i + 1; j < nodes.size() && j <= i + std::size_t(n.childCount); ++j)
                current |= nodes[j].has("selected") && nodes[j].name == n.text;
            if (n.childCount == 0) fault(QStringLiteral("a choice box without its choices"));
            else if (!current && n.text != QCoreApplication::translate("SettingsKit", "Select"))
                fault(QStringLiteral("no choice of \"%1\" is selected").arg(n.text));
        }
    }
    // Every figure painted as text reaches the bus.
    static const QRegularExpression digit(QStringLiteral("[0-9]"));
    for (QString painted : testing::paintedTexts(root)) {
        painted = testing::figureText(painted);
        if (!painted.contains(digit)) continue;
        if (painted.endsWith(QChar(0x2026))) painted.chop(1);
        const bool found = std::any_of(readable.begin(), readable.end(), [&](const QString& r) {
            return r.contains(painted) || testing::readsNumbersOf(r, painted);
        });
        if (!found) faults << QStringLiteral("painted, but not on the bus: \"%1\"").arg(painted);
    }
    faults.removeDuplicates();
    return faults;
}

class AccessibilityBusTest : public testing::AccessibilitySurfaces {
protected:
    void SetUp() override {
        AccessibilitySurfaces::SetUp();
        spinUntil([] { return QAccessible::isActive(); });
        ASSERT_TRUE(QAccessible::isActive()) << "no accessibility bus on this display";
        bus_ = AtSpiBus::open();
        ASSERT_TRUE(bus_) << "this process is not on the accessibility bus";
    }
    std::optional<AtSpiBus> bus_;
};

TEST_F(AccessibilityBusTest, EverySurfaceReadsOverTheBusAsItShows) {
    const bool dump = qEnvironmentVariableIsSet("CORVANE_DUMP_BUS");
    for (const Surface& s : everySurface()) {
        SCOPED_TRACE(s.name.toStdString());
        auto root = s.open();
        ASSERT_NE(root, nullptr);
        AtSpiBus::spin(30);
        const std::vector<BusNode> nodes = bus_->walk(root.get());
        ASSERT_FALSE(nodes.empty()) << "the bus does not serve " << s.name.toStdString();
        // A sheet or window is named when it opens.
        if (root->isWindow() && (nodes.front().role == QLatin1String("dialog") || nodes.front().role == QLatin1String("frame")))
            EXPECT_FALSE(nodes.front().name.trimmed().isEmpty()) << s.name.toStdString() << " opens as an unnamed window";
        if (dump) {
            fprintf(stderr, "=== %s\n", qPrintable(s.name));
            for (const auto& n : nodes)
                fprintf(stderr, "%s | text=%s value=%s desc=%s states=%s n=%d\n", qPrintable(n.path), qPrintable(n.text),
                        n.value ? qPrintable(QString::number(*n.value)) : "-", qPrintable(n.description),
                        qPrintable(n.states.join(',')), n.childCount);
        }
        const QStringList faults = busFaults(nodes, root.get());
        EXPECT_TRUE(faults.isEmpty()) << s.name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
        QStringList heard;
        for (const auto& n : nodes) heard << (n.labelledBy + QStringList{n.name}).join(QLatin1Char(' ')).trimmed();
        for (const QString& name : s.heard)
            EXPECT_TRUE(heard.contains(name)) << s.name.toStdString() << " lacks \"" << name.toStdString() << "\"";
        // A sheet or window of its own is put away with Escape, wherever the focus is in it.
        if (qobject_cast<QDialog*>(root.get())) {
            root->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(root.get(), 5000)) << s.name.toStdString();
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at && at->window() == root.get() ? at : root.get(), Qt::Key_Escape);
            QTest::qWaitFor([&] { return !root->isVisible(); }, 2000);
            EXPECT_FALSE(root->isVisible()) << s.name.toStdString() << " stays open on Escape";
        }
    }
}

// The page a control is on: the scrolled content that holds it, else its window.
QWidget* pageOf(QWidget* w) {
    for (QWidget* up = w->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(w))
            return area->widget();
    return w->window();
}

QRect placeIn(QWidget* w, QWidget* page) { return QRect(w->mapTo(page, QPoint(0, 0)), w->size()); }

// Tab round every surface that takes the keyboard: each stop named on the
// bus and focused there, and the stops in the order they are shown (down the
// page, a row from its start), the page's own scroll areas never a stop.
TEST_F(AccessibilityBusTest, TabGoesRoundEverySurfaceInTheOrderItShows) {
    for (const Surface& s : everySurface()) {
        SCOPED_TRACE(s.name.toStdString());
        auto root = s.open();
        ASSERT_NE(root, nullptr);
        root->activateWindow();
        if (!QTest::qWaitForWindowActive(root.get(), 3000)) continue;  // a desktop widget takes no keyboard
        QStringList faults;
        QList<QWidget*> seen;
        if (QWidget* first = QApplication::focusWidget(); first && first->window() == root.get()) seen << first;
        bool wrapped = false;
        for (int i = 0; i < 120; ++i) {
            QWidget* at = QApplication::focusWidget();
            QTest::keyClick(at && at->window() == root.get() ? at : root.get(), Qt::Key_Tab);
            AtSpiBus::spin(5);
            at = QApplication::focusWidget();
            if (!at || at->window() != root.get()) {
                faults << QStringLiteral("Tab left the window");
                break;
            }
            if (seen.contains(at)) break;  // round
            const BusNode n = bus_->read(at);
            const QString where = n.role + QStringLiteral(" \"") + n.name + QStringLiteral("\"");
            if ((n.labelledBy.join(QString()) + n.name).trimmed().isEmpty()) faults << where + QStringLiteral(": no name");
            if (!n.has("focused")) faults << where + QStringLiteral(": not focused on the bus");
            if (n.role == QLatin1String("scroll pane")) faults << where + QStringLiteral(": a scroll area as a stop");
            if (!seen.isEmpty() && seen.back() && seen.back()->isVisible()) {
                // On one scrolled page by its place there, else where the window shows them now.
                QWidget* page = pageOf(at) == pageOf(seen.back()) ? pageOf(at) : root.get();
                const QRect was = placeIn(seen.back(), page), here = placeIn(at, page);
                // Along the same line from its start, or further down; a grid's
                // next column may start higher up.
                const bool sameLine = std::abs(here.center().y() - was.center().y()) * 2 < std::min(here.height(), was.height());
                const bool otherColumn = here.right() < was.left() || here.left() > was.right();
                const bool lower = here.top() > was.top() + 2;
                const bool inOrder = sameLine ? here.left() >= was.left() - 2 || lower : lower || otherColumn;
                // Once round from the end to the top (the focus may open further down).
                bool top = !wrapped;
                for (QWidget* w : seen)
                    top = top && (!w->isVisible() || placeIn(at, root.get()).top() <= placeIn(w, root.get()).top() + 2);
                if (!inOrder) {
                    if (top) wrapped = true;
                    else faults << QStringLiteral("Tab goes back from \"%1\" to %2").arg(seen.back()->accessibleName(), where);
                }
            }
            seen << at;
        }
        EXPECT_TRUE(faults.isEmpty()) << s.name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
    }
}

}  // namespace
}  // namespace corvane
