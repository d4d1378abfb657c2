// Every symbol the program names has a drawing of its own: the names its
// models hand to the screens, every case of each, and the names written at
// the places that draw a symbol. A name without a drawing shows nothing, a
// text in place of an icon-only button, or the icon theme's look-alike (the
// theme's colour warning sign for "exclamationmark.triangle").
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

#include <cstdlib>
#include <map>

#include "platform/qt/kit/symbols.h"
#include "shared/kit/DataAvailability.h"
#include "shared/menubar/MenuBarTypes.h"
#include "shared/menubar/PopoverModel.h"
#include "shared/menubar/StatusLabelModel.h"
#include "shared/model/ProviderTypes.h"
#include "shared/providers/ProviderRowModel.h"
#include "shared/surfaces/ProviderSort.h"
#include "shared/today/TodayCardsPresentation.h"
#include "shared/today/TodayScreenPresentation.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"
#include "shared/wallet/QuotaWalletTimeline.h"
#include "testing/build_paths.h"

namespace corvane {
namespace {

namespace Symbols = platform::Symbols;

// Hands back the application object that the test runner already made, or makes one on first use.
// Qt keeps references to argc and argv for as long as the application lives, so both are static
// here. The object is never deleted.
QGuiApplication& guiApplication() {
    static int argc = 1;
    static char name[] = "symbols-in-use";
    static char* argv[] = {name, nullptr};
    static auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           ? qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                           : new QGuiApplication(argc, argv);
    return *app;
}

using Names = std::map<QString, QString>;  // symbol name -> where it came from

// An empty name means no symbol and is left out. emplace doesn't overwrite, so a name that several
// places use keeps the first origin it was given.
void add(Names& names, const std::string& name, const QString& where) {
    if (!name.empty()) names.emplace(QString::fromStdString(name), where);
}

// Every case of every model that names a symbol.
Names modelSymbols() {
    Names n;
    for (auto order : provider_sort_order::allCases())
        add(n, provider_sort_order::systemImage(order), QStringLiteral("sort order ") +
                                                            QString::fromStdString(provider_sort_order::rawValue(order)));
    // Written out by hand, like the connection states below: a new enum case is tested only once
    // it is listed here, unlike the loops over allCases() and allKinds().
    for (auto kind : {ProviderKind::api, ProviderKind::subscription}) {
        add(n, provider_kind::icon(kind), QStringLiteral("provider kind icon"));
        add(n, provider_row::kindSymbol(kind).toStdString(), QStringLiteral("provider row kind"));
    }
    for (auto state : {ProviderConnectionState::connect, ProviderConnectionState::reconnect,
                       ProviderConnectionState::connected, ProviderConnectionState::signInExpired})
        add(n, provider_row::connectionSymbol(state).toStdString(), QStringLiteral("provider row connection"));
    for (auto chip : menubar_system_chip::allCases())
        add(n, menubar_system_chip::symbol(chip), QStringLiteral("menu-bar chip"));
    // These functions take a slug as text, so there is no list of cases to walk; a slug with a
    // symbol of its own has to be added here.
    for (const char* slug : {"claude-subscription", "chatgpt-subscription", "openai", "anthropic", "gemini", "x-api"}) {
        add(n, MenuBarLabel::symbolName(slug), QStringLiteral("menu-bar provider symbol"));
        add(n, MenuBarPopover::railSymbolName(slug), QStringLiteral("popover quota rail"));
    }
    for (auto kind : CorvaneDataStateBanner::allKinds()) {
        CorvaneDataStateBanner banner;
        banner.kind = kind;
        add(n, banner.symbolName(), QStringLiteral("data-state banner"));
    }
    for (auto kind : QuotaWalletTimelineEvent::allKinds())
        add(n, QuotaWalletTimelineEvent::symbolName(kind), QStringLiteral("quota wallet timeline"));
    add(n, QuotaWalletCardPresentation::symbolName, QStringLiteral("quota wallet card"));
    add(n, today_attention_card::symbolName, QStringLiteral("Today attention card"));
    add(n, today_capacity_card::symbolName, QStringLiteral("Today capacity card"));
    return n;
}

// The names written in the program's sources where a symbol is drawn: a
// dotted name anywhere ("chevron.up"), a one-word name on a line that draws
// or names a symbol (symbolLabel("flame", ...), setSymbol(..., "key")).
Names sourceSymbols(const QString& root) {
    // The quotes belong to the pattern, so the whole literal must be a name: "chevron.up" matches,
    // while a text with a space, a capital or a hyphen doesn't. The pattern holds a parenthesis
    // followed by a quote, which would end a plain raw string, hence the re delimiter.
    static const QRegularExpression literal(QStringLiteral(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re"));
    static const QRegularExpression drawsSymbol(QStringLiteral(
        R"re(Symbols::|[sS]ymbol\w*\s*[({=]|SymbolView\s*\(|SectionHeader\s*\(|smallButton\s*\(|stepCard\s*\(|\bcard\s*\(|systemImage)re"));
    // Dotted texts that are no symbol: host names, preference keys, bus
    // names, file names (libc.so).
    static const QRegularExpression notSymbol(QStringLiteral(
        R"re(^(corvane|halvorin|dev|org|group|www|api|docs|console|platform|status|chat|auth|accounts|dashboard|copilot|gemini|aistudio|ai|device|usage|connect)\.|\.(com|ai|dev|co|io|org|net|json|pem|lock|txt|service|desktop|v1|v2|so)$)re"));
    Names n;
    for (const char* folder : {"app", "shared", "widget", "platform"}) {
        QDirIterator files(root + QLatin1Char('/') + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            // Tests may name symbols that the program never draws.
            if (path.contains(QLatin1String("/tests/"))) continue;
            QFile file(path);
            // An unreadable file is passed over without a failure; the check for
            // "square.and.pencil" in the test catches a scan that read nothing.
            if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
            int lineNumber = 0;
            while (!file.atEnd()) {
                const QString line = QString::fromUtf8(file.readLine());
                ++lineNumber;
                // Judged on this one line, so a one-word name counts only when it stands on the
                // same line as the call that draws it.
                const bool drawing = drawsSymbol.match(line).hasMatch();
                for (auto it = literal.globalMatch(line); it.hasNext();) {
                    const QString name = it.next().captured(1);
                    if (notSymbol.match(name).hasMatch()) continue;
                    // "key" alone is dropped unless the line draws a symbol; "chevron.up" passes
                    // on its dot alone.
                    if (!name.contains(QLatin1Char('.')) && !drawing) continue;
                    n.emplace(name, path.mid(root.size() + 1) + QLatin1Char(':') + QString::number(lineNumber));
                }
            }
        }
    }
    return n;
}

// Joins both sources of names, then renders each one and checks its pixels. A missing drawing ends
// the test at that name, before the sheet is written; a wrong colour or a faint drawing is
// recorded and the loop goes on.
TEST(SymbolsInUse, EverySymbolTheProgramNamesHasADrawingInOneColour) {
    // Pixmaps need a QGuiApplication, so this comes before any drawing.
    guiApplication();
    Names names = modelSymbols();
    const Names written = sourceSymbols(QString::fromUtf8(testing::buildPath("source_root")));
    // The scan must see the places it is meant for.
    ASSERT_TRUE(written.count(QStringLiteral("square.and.pencil"))) << "no source read";
    // insert keeps entries that exist, so a name found both ways is reported with its model
    // origin.
    names.insert(written.begin(), written.end());
    // Three unlike channels, so that black, grey or a theme's own colour stands out: a black pixel
    // is off by 200 + 40 + 10 = 250.
    const QColor tint(200, 40, 10);
    for (const auto& [name, where] : names) {
        ASSERT_TRUE(Symbols::hasBundledGlyph(name)) << name.toStdString() << " (" << where.toStdString() << ")";
        const QImage image = Symbols::tintedIcon(name, tint, QSize(32, 32)).pixmap(QSize(32, 32)).toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                // Skips the background and soft edges, where a low alpha makes the colour read
                // back imprecise.
                if (pixel.alpha() < 200) continue;
                ++inked;
                const int off = std::abs(pixel.red() - tint.red()) + std::abs(pixel.green() - tint.green()) +
                                std::abs(pixel.blue() - tint.blue());
                // Leaves room for rounding: (198, 41, 11) is off by 4 and passes.
                EXPECT_LE(off, 6) << name.toStdString() << " at " << x << "," << y;
            }
        EXPECT_GT(inked, 20) << name.toStdString() << " draws (almost) nothing";
    }
    // A floor that fails if the scan or the model lists shrink badly.
    EXPECT_GT(names.size(), 60u);
    // A sheet of every drawing, for a person to look at.
    if (const char* out = std::getenv("CORVANE_SYMBOL_SHEET")) {
        // Fits the 32-pixel icon with 20 on either side, and the name from 44 down to 70.
        const int cell = 72;
        const int columns = 8;
        // Rounds the row count up: 61 names give (61 + 7) / 8 = 8 rows, the last one partly
        // filled.
        QImage sheet(columns * cell, int((names.size() + columns - 1) / columns) * cell, QImage::Format_ARGB32);
        sheet.fill(Qt::white);
        QPainter painter(&sheet);
        QFont font = painter.font();
        font.setPixelSize(8);
        painter.setFont(font);
        int i = 0;
        for (const auto& [name, where] : names) {
            // Fills row by row: i = 10 lands in column 2 of row 1, at (144, 72).
            const QPoint at((i % columns) * cell, (i / columns) * cell);
            Symbols::tintedIcon(name, Qt::black, QSize(32, 32)).paint(&painter, QRect(at + QPoint(20, 6), QSize(32, 32)));
            // Dotted names have no spaces to break at, so they may wrap at any character.
            painter.drawText(QRect(at + QPoint(0, 44), QSize(cell, 26)), Qt::AlignHCenter | Qt::TextWrapAnywhere, name);
            ++i;
        }
        // Finishes painting on the image before it is saved.
        painter.end();
        sheet.save(QString::fromUtf8(out));
    }
}

}  // namespace
}  // namespace corvane
