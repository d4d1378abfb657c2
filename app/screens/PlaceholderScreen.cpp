/*
 * Stacks an enlarged bold title over a grey note, pushed to the top by a trailing stretch, in a
 * widget owned by the given parent.
 */
#include "app/screens/PlaceholderScreen.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace corvane {

QWidget* makePlaceholderScreen(const QString& title, const QString& rawValue, QWidget* parent) {
    auto* screen = new QWidget(parent);
    auto* layout = new QVBoxLayout(screen);
    auto* heading = new QLabel(title, screen);
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    auto* note = new QLabel(QCoreApplication::translate("PlaceholderScreen", "Nothing to show here yet."), screen);
    note->setStyleSheet(QStringLiteral("color: rgb(128,128,128);"));
    layout->addWidget(heading);
    layout->addWidget(note);
    layout->addStretch(1);
    // Built from the raw value, not the title, so it does not change with the language: "history"
    // gives "placeholder-history".
    screen->setObjectName(QStringLiteral("placeholder-") + rawValue);
    return screen;
}

}  // namespace corvane
