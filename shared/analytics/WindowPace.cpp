/*
 * Compares the used share of a window's limit with the share of its time that has passed, and
 * words the outcome. evaluate takes the elapsed share from elapsedFraction and sorts the
 * difference into a Result, which riskTone and displayText then read without any other input.
 * evaluate never guesses a length from a label: a caller without a stated one has to ask
 * windowLength first and pass the answer in.
 */
#include "shared/analytics/WindowPace.h"

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "shared/kit/WidgetTexts.h"

namespace corvane {
namespace {

// Used and elapsed shares that differ by exactly 0.1 (0.6 used at half time)
// subtract to a hair below it in binary; the band's edge allows for that
// rounding, far below any difference a reading can show.
constexpr double bandEdgeRounding = 1e-9;

// One of the words of `text`, split at any white space, is exactly `word`.
bool hasWord(const QString& text, const QString& word) {
    qsizetype start = -1;
    // Runs one step past the last character, so that the end of the text closes the last word as a
    // space would. The size test comes first and keeps at() within bounds.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool space = i == text.size() || text.at(i).isSpace();
        if (!space && start < 0) start = i;
        if (space && start >= 0) {
            if (QStringView(text).mid(start, i - start) == word) return true;
            start = -1;
        }
    }
    return false;
}

}  // namespace

WindowPace::RiskTone WindowPace::Result::riskTone() const {
    if (kind != Kind::ahead) return RiskTone::calm;
    // The lead was already rounded to three decimals by evaluate, so 0.3996 arrives as 0.4 and is
    // critical.
    return deltaPercent >= 0.4 ? RiskTone::critical : RiskTone::warning;
}

QString WindowPace::paceLead() { return QCoreApplication::translate("WindowPace", "Pace: "); }

std::optional<std::string> WindowPace::Result::displayText() const {
    const long long percent = shownPercent(deltaPercent);
    const QString lead = paceLead();
    switch (kind) {
    case Kind::ahead:
        return (lead + QCoreApplication::translate("WindowPace", "+%1% ahead").arg(percent)).toStdString();
    case Kind::behind:
        // "behind" already says which way: the amount is said without its sign.
        return (lead + QCoreApplication::translate("WindowPace", "%1% behind").arg(std::labs(percent))).toStdString();
    case Kind::onPace:
        return (lead + QCoreApplication::translate("WindowPace", "on track")).toStdString();
    case Kind::unavailable:
        break;
    }
    return std::nullopt;
}

std::optional<double> WindowPace::elapsedFraction(std::optional<Date> resetAt, Date now,
                                                  std::optional<double> windowLength) {
    if (!resetAt || !windowLength || !std::isfinite(*windowLength) || *windowLength <= 0) return std::nullopt;
    const double length = *windowLength;
    const double remaining = std::chrono::duration<double>(*resetAt - now).count();
    // A reset already past gives the whole length, one further away than the length gives 0. With
    // 18000 s and 7200 s remaining, 10800 s have passed: 0.6.
    const double elapsed = std::clamp(length - remaining, 0.0, length);
    return elapsed / length;
}

WindowPace::Result WindowPace::evaluate(std::optional<double> currentPercent, std::optional<Date> resetAt, Date now,
                                        std::optional<double> windowLength) {
    if (!currentPercent || !std::isfinite(*currentPercent)) return Result::unavailable();
    const auto elapsed = elapsedFraction(resetAt, now, windowLength);
    if (!elapsed) return Result::unavailable();
    const double difference = std::clamp(*currentPercent, 0.0, 1.0) - *elapsed;
    if (std::fabs(difference) < onPaceBand - bandEdgeRounding) return Result::onPace();
    // Rounding also removes binary residue, so results compare equal to plain decimals: 0.6 used
    // at half time becomes exactly 0.1.
    const double rounded = std::round(difference * 1000) / 1000;
    return difference > 0 ? Result::ahead(rounded) : Result::behind(rounded);
}

std::optional<double> WindowPace::windowLength(const std::string& label) {
    const QString lower = QString::fromUtf8(label.data(), qsizetype(label.size())).toLower();
    auto has = [&](const char* text) { return lower.contains(QLatin1String(text)); };
    // The first match wins, so the order matters: "3h session" is 10800 s, not the 18000 s that
    // "session" alone would give.
    if (has("3h") || has("3 h")) return 10800;
    if (has("5h") || has("5 h")) return 18000;
    // Any 7 in the label counts as a week, while "wk" has to stand as a word of its own.
    if (has("weekly") || has("7") || hasWord(lower, QStringLiteral("wk"))) return 604800;
    if (has("daily") || has("24h")) return 86400;
    if (has("session")) return 18000;
    return std::nullopt;
}

}  // namespace corvane
