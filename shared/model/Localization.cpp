/*
 * Decides whether the interface counts as Polish: an atomic override wins when set, otherwise the
 * system's user-interface languages are asked on every call.
 */
#include "shared/model/Localization.h"

#include <atomic>

#include <QLocale>
#include <QStringList>

namespace corvane {

namespace {
// 0: follow the system, 1: English, 2: Polish.
std::atomic<int> g_override{0};
}  // namespace

bool isPolishLanguage() {
    int forced = g_override.load(std::memory_order_relaxed);
    if (forced != 0) return forced == 2;
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty()) return QLocale::system().language() == QLocale::Polish;
    // A prefix test that ignores case, so "pl", "pl-PL" and "PL" all match.
    return languages.first().startsWith(QStringLiteral("pl"), Qt::CaseInsensitive);
}

void setPolishLanguageOverride(std::optional<bool> polish) {
    g_override.store(polish ? (*polish ? 2 : 1) : 0, std::memory_order_relaxed);
}

}  // namespace corvane
