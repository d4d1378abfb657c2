#pragma once
// Pace of a usage window: how far the used share of its limit runs ahead of
// or behind the share of its time that has passed. Also the window length
// guessed from a label when the provider does not state one. Pure.
//
// Usage values are fractions of the limit (0.6 = 60 % used); lengths and
// times are seconds.

#include <QString>

#include <optional>
#include <string>

#include "shared/model/JsonCoding.h"

namespace corvane {

struct WindowPace {
    enum class RiskTone { calm, warning, critical };

    struct Result {
        enum class Kind { ahead, behind, onPace, unavailable };
        Kind kind = Kind::unavailable;
        // Used minus elapsed fraction, rounded to three decimals; positive
        // for ahead, negative for behind, 0 otherwise.
        double deltaPercent = 0;

        static Result ahead(double deltaPercent) { return {Kind::ahead, deltaPercent}; }
        static Result behind(double deltaPercent) { return {Kind::behind, deltaPercent}; }
        static Result onPace() { return {Kind::onPace, 0}; }
        static Result unavailable() { return {Kind::unavailable, 0}; }

        bool isAhead() const { return kind == Kind::ahead; }
        // Critical from 0.4 ahead, warning for any other lead, calm otherwise.
        RiskTone riskTone() const;
        // "Pace: +25% ahead", "Pace: -15% behind", "Pace: on track"; none
        // when unavailable.
        std::optional<std::string> displayText() const;

        bool operator==(const Result&) const = default;
    };

    // Differences below 0.1 either way count as on pace; 0.1 itself is ahead
    // (or behind).
    static constexpr double onPaceBand = 0.1;

    // The one pace rule: every surface that shows or sorts by pace asks here.
    static Result evaluate(std::optional<double> currentPercent, std::optional<Date> resetAt, Date now,
                           std::optional<double> windowLength);
    // Share of the window's time already passed, 0…1; none without a reset
    // time or a finite positive length.
    static std::optional<double> elapsedFraction(std::optional<Date> resetAt, Date now,
                                                 std::optional<double> windowLength);
    // "5h" → 18000, "weekly" → 604800, "daily" → 86400...; none when the
    // label names no known length.
    static std::optional<double> windowLength(const std::string& label);
    // "Pace: " in the interface language, which a badge leaves out.
    static QString paceLead();
};

}  // namespace corvane
