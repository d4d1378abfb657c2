#pragma once
// Small pieces the connection and paste sheets are built from: palette
// colours for the view models' tints, symbols, dividers, panels, collapsed
// disclosure groups and tinted bands, and the blocks the sheets share (the
// title bar, the intro band, the status band, the browser area and the
// footer).

#include <QColor>
#include <QString>

#include <initializer_list>

#include "shared/connect/ConnectTint.h"

class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace corvane::connect_ui {

QColor color(ConnectTint tint, const QWidget* widget);
bool isDark(const QWidget* widget);

// A symbol drawn in one colour, `size` pixels square.
QLabel* symbol(const QString& name, const QColor& color, int size, QWidget* parent);
void setSymbol(QLabel* label, const QString& name, const QColor& color, int size);

QFrame* divider(QWidget* parent);
// A rounded panel on the control background with a faint outline.
QFrame* panel(QWidget* parent);
// Fills the widget's own background; `radius` rounds its corners.
void fill(QWidget* widget, const QColor& color, int radius = 0);

// A label; texts with backtick spans render them in code style.
QLabel* text(const QString& text, QWidget* parent, bool small = false, bool secondary = false);

// A collapsed disclosure group: a toggle titled `title` over `content`.
// `spokenTitle`: what a screen reader hears instead, where another group on
// the sheet has the same title.
QWidget* disclosureGroup(const QString& title, QWidget* content, QWidget* parent, const QString& spokenTitle = {});

// The text colour of a label (or button); holds also under styled parents.
void setTextColor(QWidget* widget, const QColor& color);

// A button titled `title` shown as it is (an ampersand stays an ampersand),
// its accessible name equal to the title.
void setTitle(QPushButton* button, const QString& title);

// A small busy indicator: an arc turning while visible.
QWidget* spinner(QWidget* parent, int size = 16);

// The label's font in bold, `scale` times its size.
QLabel* bold(QLabel* label, double scale = 1.0);

// The 48-pixel title bar on the control background: `title` in bold on one
// line and a Close button titled `closeTitle` that rejects `sheet`.
QWidget* titleBar(const QString& title, const QString& closeTitle, QDialog* sheet, QWidget* parent);

// The intro band on the control background: `symbolName` in the accent
// colour beside a bold title over a small secondary line, and a Cancel
// button titled `cancelTitle` that rejects `sheet` (none with an empty
// title: a sheet whose title bar closes it has one way out).
QWidget* introBand(const QString& symbolName, const QString& title, const QString& subtitle,
                   const QString& cancelTitle, QDialog* sheet, QWidget* parent);

// A status band: a spinner or a symbol, then a wrapping text, on a tint.
struct StatusBand {
    QWidget* row = nullptr;
    QLabel* icon = nullptr;
    QWidget* progress = nullptr;  // none: the band always shows a symbol
    QLabel* text = nullptr;

    // `iconName` empty: the spinner instead of a symbol.
    void show(const QString& iconName, ConnectTint iconColor, const QString& text, ConnectTint textColor,
              ConnectTint background) const;
    template <class Row>
    void show(const Row& r) const {
        show(r.icon, r.iconColor, r.text, r.textColor, r.background);
    }
};
// The band as the sign-in sheets show it: small text, a spinner while busy.
StatusBand statusBand(QWidget* parent);
// The paste sheets' banner: always a symbol, the text at full size.
StatusBand bannerBand(QWidget* parent);

// The embedded browser's place ("webArea"), at least 260 pixels high: the
// sheet adds its view to the returned layout and the layout's widget to its
// column.
QVBoxLayout* browserArea(QWidget* parent);

// The footer band on the control background: `lines` stacked.
QWidget* footer(QWidget* parent, std::initializer_list<QWidget*> lines);

}  // namespace corvane::connect_ui
