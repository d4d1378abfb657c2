/*
 * Turns privacy log entries into the texts and rows of a connection log. Entries are sorted first
 * and then folded in one pass, so the folding depends on that order; the line helpers afterwards
 * format a single entry or count.
 */
#include "shared/settings/ConnectionLogPresentation.h"

#include "shared/model/Localization.h"

#include <algorithm>

namespace corvane::ConnectionLogPresentation {

Texts texts() {
    // The language is asked on each call. Both lists must follow the field order of Texts.
    if (isPolishLanguage())
        return {QStringLiteral("Dziennik połączeń"),
                QStringLiteral("Corvane zapisuje tylko że połączenie nastąpiło — nigdy Twoich danych, kluczy ani "
                               "odpowiedzi."),
                QStringLiteral("Brak zapisanych połączeń."), QStringLiteral("Gotowe"), QStringLiteral("Wyczyść")};
    return {QStringLiteral("Connection log"),
            QStringLiteral("Corvane logs only that a connection happened — never your data, keys, or responses."),
            QStringLiteral("No connections recorded yet."), QStringLiteral("Done"), QStringLiteral("Clear log")};
}

namespace {
QString idText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

std::string keyOf(const PrivacyAuditLog::Entry& e) {
    // A missing status code leaves the last part empty, so it does not match a code of 0.
    return e.purpose + '|' + e.host + '|' + e.outcome + '|' + (e.statusCode ? std::to_string(*e.statusCode) : std::string());
}
}  // namespace

std::vector<Group> groupedEntries(std::vector<PrivacyAuditLog::Entry> entries) {
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.timestamp != b.timestamp) return a.timestamp > b.timestamp;
        // std::sort is not stable, so the identifier settles equal times and keeps the order
        // repeatable.
        return idText(a.id) > idText(b.id);
    });
    std::vector<Group> groups;
    for (auto& e : entries) {
        // Only the last group is compared, so A, A, B, A gives A twice, B, then A again.
        if (!groups.empty() && keyOf(groups.back().entry) == keyOf(e)) {
            ++groups.back().count;
            continue;
        }
        // The identifier is read before the entry is moved, since braced initializers run left to
        // right.
        groups.push_back({idText(e.id), std::move(e), 1});
    }
    return groups;
}

QString titleLine(const PrivacyAuditLog::Entry& entry,
                  const std::function<std::string(std::string_view)>& displayHostName) {
    return QString::fromStdString(entry.purpose) + QStringLiteral(" · ") +
           QString::fromStdString(displayHostName(entry.host));
}

QString badge(int count) { return count >= 2 ? QStringLiteral("×%1").arg(count) : QString(); }

QString outcomeText(const PrivacyAuditLog::Entry& entry) {
    QString text = QString::fromStdString(entry.outcome);
    if (entry.statusCode) text += QStringLiteral(" · ") + QString::number(*entry.statusCode);
    return text;
}

}  // namespace corvane::ConnectionLogPresentation
