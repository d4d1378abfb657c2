#pragma once
// Small pieces the connection sheets are built from: palette colours for the
// view models' tints, symbols, dividers, panels, collapsed disclosure groups
// and tinted bands.

#include <QColor>
#include <QString>

#include "shared/connect/ConnectTint.h"

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;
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
QWidget* disclosureGroup(const QString& title, QWidget* content, QWidget* parent);

// The text colour of a label (or button); holds also under styled parents.
void setTextColor(QWidget* widget, const QColor& color);

// A button titled `title` shown as it is (an ampersand stays an ampersand),
// its accessible name equal to the title.
void setTitle(QPushButton* button, const QString& title);

// A small busy indicator: an arc turning while visible.
QWidget* spinner(QWidget* parent, int size = 16);

}  // namespace corvane::connect_ui
