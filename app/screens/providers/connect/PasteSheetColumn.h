#pragma once
// The paste sheets' stack of widgets: one margin-less vertical column.

#include <QVBoxLayout>
#include <QWidget>

#include <initializer_list>

namespace corvane::paste_sheet_detail {

inline QWidget* column(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 6) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (auto* item : items) layout->addWidget(item);
    return box;
}

}  // namespace corvane::paste_sheet_detail
