#pragma once
// What the Today screen decides itself: which sections one instance draws,
// the short provider and window labels every card uses, each wallet's
// timeline and advice, and the texts of its own two cards (recently changed
// and spend this month). Pure functions of a finished presentation model.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QLocale>
#include <QString>
#include <QTimeZone>

#include "shared/kit/VisualKit.h"
#include "shared/today/TodayPresentationModel.h"
#include "shared/wallet/QuotaWalletAdvisor.h"
#include "shared/wallet/QuotaWalletCardPresentation.h"
#include "shared/wallet/QuotaWalletTimeline.h"

namespace corvane {

namespace today_screen {

// The model's sections (already in order, empty ones dropped) that this
// instance may draw; "all providers" is never drawn.
std::vector<TodaySectionID> visibleSections(const TodayPresentationModel& model,
                                            const std::set<TodaySectionID>& allowed);
bool showsBanner(const TodayPresentationModel& model, bool showsDataStateBanner);

// Provider label and window label as one (WindowLabelTaxonomy::joinedLabel).
std::string joinedLabel(const std::string& providerLabel, const std::string& windowLabel);

// The labels the cards show, read from (a copy of) the model's input on
// every call; copies share that input, so label functions outlive the model.
class Labels {
public:
    explicit Labels(TodayInput input) : input_(std::make_shared<const TodayInput>(std::move(input))) {}

    std::string providerLabel(const std::string& providerKey) const;
    // "provider:window:seconds" to "Claude 5h"; an id without a colon stands as it is.
    std::string windowLabel(const std::string& stableWindowID) const;
    std::string capacityRowLabel(const TodayCapacityRow& row) const;

    TodayLabelFunction displayNameFunction() const;
    TodayLabelFunction windowLabelFunction() const;

private:
    std::shared_ptr<const TodayInput> input_;
};

struct WalletCardInput {
    CorvaneWalletState wallet;
    std::vector<QuotaWalletTimelineEvent> events;
    QuotaWalletAdvice advice;
    bool operator==(const WalletCardInput&) const = default;
};

// One per wallet, in model order, with its timeline and advice against the
// provider found in the input (unknown availability when none).
std::vector<WalletCardInput> walletCards(const TodayPresentationModel& model);

}  // namespace today_screen

namespace today_recently_changed_card {
inline constexpr const char* accessibilityIdentifier = "today-recently-changed";
inline constexpr const char* symbolName = "clock.arrow.circlepath";
QString title();
// "Claude · Claude 5h".
QString titleText(const CorvaneChangeEntry& entry, const TodayLabelFunction& displayName,
                  const TodayLabelFunction& windowLabel);
// "−1 pp", "+0 pp", "now 46%" or "no reading".
QString deltaText(const CorvaneChangeEntry& entry);
KitTint deltaTint(const CorvaneChangeEntry& entry);
QString kindText(CorvaneChangeEntry::Kind kind);
// Kind text and the local clock time of the observation.
QString detailText(const CorvaneChangeEntry& entry, const QLocale& locale = QLocale(),
                   const QTimeZone& timeZone = QTimeZone::systemTimeZone());
std::string rowIdentifier(const CorvaneChangeEntry& entry);
}  // namespace today_recently_changed_card

namespace today_spend_card {
inline constexpr const char* accessibilityIdentifier = "today-spend-this-month";
inline constexpr const char* symbolName = "creditcard";
QString title();
// Credit balances never show here.
const std::vector<CorvaneMoneySemantic>& semantics();

struct Group {
    CorvaneMoneySemantic semantic;
    std::vector<CorvaneMoneyEntry> entries;
    bool operator==(const Group&) const = default;
};
// The groups with entries, in the fixed order.
std::vector<Group> groups(const TodayPresentationModel& model);
}  // namespace today_spend_card

}  // namespace corvane
