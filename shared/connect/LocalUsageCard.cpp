#include "shared/connect/LocalUsageCard.h"

#include "shared/model/CurrencyFX.h"

namespace corvane::local_usage_card {

QString formatTokens(std::uint64_t n, const QLocale& locale) {
    if (n < 1000) return QString::number(n);
    if (n < 1000000)
        return QString::fromStdString(CurrencyFX::formatNumber(static_cast<double>(n) / 1000.0, 1, locale)) + "K";
    return QString::fromStdString(CurrencyFX::formatNumber(static_cast<double>(n) / 1e6, 1, locale)) + "M";
}

QString money(double usd, const QLocale& locale) {
    return QString::fromStdString(CurrencyFX::format(usd, "USD", usd >= 100 ? 0 : 2, locale));
}

std::optional<Card> present(const std::optional<ClaudeCodeLocalUsage>& usage, const QLocale& locale) {
    if (!usage || !usage->available || usage->perModel.empty()) return std::nullopt;
    Card c;
    c.total = money(usage->totalApiEquivalentUsd, locale);
    c.subtitle = QStringLiteral("at API rates · last 30 days · ") +
                 formatTokens(usage->totalInputTokens + usage->totalOutputTokens, locale) + QStringLiteral(" tokens");
    for (std::size_t i = 0; i < usage->perModel.size() && i < maxRows; ++i) {
        const auto& m = usage->perModel[i];
        Row r;
        r.model = QString::fromStdString(m.model).remove(QStringLiteral("claude-"));
        r.tokens = formatTokens(m.inputTokens + m.outputTokens, locale) + QStringLiteral(" tok");
        if (m.apiEquivalentUsd) r.cost = money(*m.apiEquivalentUsd, locale);
        c.rows.push_back(std::move(r));
    }
    return c;
}

}  // namespace corvane::local_usage_card
