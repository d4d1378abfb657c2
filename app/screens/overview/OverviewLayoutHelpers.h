#pragma once
// Small helpers the Overview's widgets share: text from model strings and
// margin-less box layouts.

#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>

#include <string>

namespace corvane::overview_detail {

inline QString q(const std::string& s) { return QString::fromStdString(s); }

inline QVBoxLayout* column(QWidget* host, int spacing) {
    auto* v = new QVBoxLayout(host);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(spacing);
    return v;
}

inline QHBoxLayout* row(QWidget* host, int spacing) {
    auto* h = new QHBoxLayout(host);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    return h;
}

}  // namespace corvane::overview_detail
