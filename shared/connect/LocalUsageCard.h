#pragma once
// What the local coding-assistant card shows of the core's roll-up of the
// assistant's session logs: pure texts, no drawing.

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "shared/bindings/BridgeMirrors.h"

namespace corvane {

namespace local_usage_card {

inline constexpr std::uint32_t days = 30;
inline constexpr std::size_t maxRows = 5;

// 999, "1.5K" ("1,5K" with a decimal comma), "2M", "1000K".
QString formatTokens(std::uint64_t count, const QLocale& locale = QLocale());
// Dollars as the core reports them: no decimals from 100 up, else up to 2.
QString money(double usd, const QLocale& locale = QLocale());

struct Row {
    QString model;  // "claude-" removed
    QString tokens;
    std::optional<QString> cost;
};
struct Card {
    QString total;
    QString subtitle;
    std::vector<Row> rows;
};
// None: the card draws nothing.
std::optional<Card> present(const std::optional<ClaudeCodeLocalUsage>& usage, const QLocale& locale = QLocale());

}  // namespace local_usage_card

}  // namespace corvane
