#pragma once
// The parts of the popover's column (MenuBarContentView.h), shared by the
// files that draw them: the kit every part draws with, and one builder per
// part. A builder draws the values of shared/menubar/PopoverModel and takes
// from the column only the handlers its controls run. Only those files
// include it.

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "shared/menubar/PopoverModel.h"

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QWidget;

namespace corvane::popover_parts {

// ---- the kit (PopoverParts.cpp) ----

inline QString q(const std::string& text) { return QString::fromStdString(text); }
QString trText(const char* english);
QColor withAlpha(QColor colour, double alpha);

enum class Lines { wrap, one };
// Provider texts are shown as written, never as rich text. One line ends in
// "…" when it has less room than its text.
QLabel* textLabel(const QString& text, qreal points, QFont::Weight weight, const QColor& colour,
                  Lines lines = Lines::wrap);
// Monospaced digits: the fonts we ship with draw their digits at one width;
// Qt 6.4 has no per-label font feature switch.
inline QLabel* digits(QLabel* label) { return label; }
// Text glyphs for a symbol without a bundled image.
QString fallbackGlyph(const QString& symbol);
QLabel* symbolLabel(const std::string& name, const QColor& colour, int pixels, QWidget* parent = nullptr);
// A rounded panel of one fill and hairline.
QFrame* panel(const QString& name, const QColor& fill, const QColor& stroke, int radius, QWidget* parent = nullptr);
// A faint 1-px separator line.
QFrame* hairline(const QPalette& pal, bool vertical);
QPushButton* plainButton(const QString& text, const std::string& symbol, const QColor& colour, qreal points,
                         const QString& name);
// A null entry is a spacer.
QWidget* hbox(int spacing, std::initializer_list<QWidget*> widgets, bool stretchAfter = false);

// Around each control of a strip: room for the keyboard focus ring.
inline constexpr int ringRoom = 3;
// A strip that scrolls sideways, without a bar, under the mouse's wheel too.
QScrollArea* horizontalScroller(const QString& name, QWidget* content, const QString& accessible);

// ---- chips (PopoverChips.cpp) ----

using ChooseProviders = std::function<void(const MenuBarProviderSelection&)>;
QWidget* filterStrip(const std::vector<PopoverFilterChip>& chips, const QPalette& pal, const ChooseProviders& choose);

// ---- lists (PopoverLists.cpp) ----

using TogglePin = std::function<void(const std::string& slug, const std::string& label)>;
QWidget* budgetSummary(const PopoverBudgetSummary& summary, const QPalette& pal);
// The provider list wraps a long name onto a second line; the bento tile keeps one.
QWidget* rowHeader(const PopoverProviderRow& row, int iconSize, int spacing, QFont::Weight weight, const QPalette& pal,
                   int lines);
QWidget* providerRows(const std::vector<PopoverProviderRow>& rows, const QString& name, const QPalette& pal,
                      const TogglePin& togglePin);
QWidget* providerList(const PopoverProviderList& list, const QPalette& pal, const TogglePin& togglePin);

// ---- tiles (PopoverTiles.cpp) ----

QWidget* quotaRail(const std::vector<PopoverRailTile>& tiles, const QPalette& pal);
QWidget* bento(const std::vector<PopoverBentoTile>& tiles, const QPalette& pal);

// ---- expired sign-ins (PopoverBurnRateLine.cpp) ----

using SignInAgain = std::function<void(const std::string& slug)>;
QWidget* signInLines(const std::vector<PopoverSignInLine>& lines, const QPalette& pal, const SignInAgain& signIn);

// ---- the burn-rate line (PopoverBurnRateLine.cpp) ----

QWidget* burnRateLine(const PopoverBurnRateLine& line, const QPalette& pal);

// ---- risk rows (PopoverGauge.cpp, with the ring) ----

QWidget* gaugeView(const PopoverGauge& gauge, const QPalette& pal);

}  // namespace corvane::popover_parts
