/*
 * Looks up Overview texts in the translation catalogue under one context.
 */
#pragma once

#include <QCoreApplication>
#include <QString>

namespace corvane::detail {

inline QString trOverview(const char* text) { return QCoreApplication::translate("Overview", text); }

}  // namespace corvane::detail
