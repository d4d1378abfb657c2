#pragma once
// One provider's row of the credits and reset-wallet section: extra-usage
// amount against its cap, the cap bar, banked resets, credit balance and the
// origin pill. Missing data reads as missing, never as zero.

#include <optional>

#include <QString>

#include "shared/kit/VisualKit.h"
#include "shared/model/Provider.h"

namespace corvane {

struct OverviewExtraCreditsRow {
    QString amountText;
    KitColor amountColor = KitColor::secondary;
    std::optional<double> capBar;  // 0…1
    KitColor capBarColor = KitColor::accent;
    bool showsWallet = false;
    // Each wallet figure is drawn behind its symbol.
    static constexpr const char* bankedSymbol = "arrow.counterclockwise.circle";
    static constexpr const char* creditSymbol = "creditcard";
    QString bankedText;  // "Resets unknown" or "2 banked"
    KitColor bankedColor = KitColor::secondary;
    std::optional<QString> creditBalanceText;
    std::optional<QString> originPill;
    std::optional<QString> sourceNote;

    static OverviewExtraCreditsRow make(const Provider& provider, bool hideMoney);
};

}  // namespace corvane
