/*
 * Turns a finished presentation model into what the Today screen draws: the sections it may show,
 * the provider and window labels, the timeline and advice of the wallets, and the texts and tints
 * of the recently-changed and spend cards. Labels reads a shared const copy of the input and sends
 * names through WindowLabelTaxonomy; the cards receive it as plain label functions. Wallet figures
 * are taken at model.now, so they agree with the rest of the same snapshot. No function changes
 * the model or keeps state between calls, so they may run in any order.
 */
#include "shared/today/TodayScreenPresentation.h"

#include <algorithm>
#include <charconv>

#include <QCoreApplication>

#include "shared/kit/WidgetTexts.h"
#include "shared/naming/WindowLabelTaxonomy.h"
#include "shared/today/TodayCardsPresentation.h"

namespace corvane {

namespace {
// The context is part of the lookup key: under another name the catalogue entries are not found
// and Qt returns the source text.
QString trTodayScreen(const char* text) { return QCoreApplication::translate("TodayScreen", text); }
QString screenUtf8(const std::string& text) { return QString::fromStdString(text); }

// Keeps empty parts and returns at least one: "a:b:" gives "a", "b" and "", while "no-colon" gives
// one part. windowLabel relies on that count to recognise an id.
std::vector<std::string> splitAtColons(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto colon = text.find(':', start);
        parts.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

// Accepts the text only as a whole. std::from_chars takes no plus sign, so one is skipped first:
// "+18000" gives 18000, while "", "+", "++5", "x1", "5s" and a number beyond 64 bits give none.
std::optional<std::int64_t> decimalInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first == '+') return std::nullopt;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec != std::errc() || end != last) return std::nullopt;
    return value;
}
}  // namespace

namespace today_screen {

// The set only filters: order comes from model.sections(), and an allowed section that the model
// dropped stays hidden.
std::vector<TodaySectionID> visibleSections(const TodayPresentationModel& model,
                                            const std::set<TodaySectionID>& allowed) {
    std::vector<TodaySectionID> out;
    for (auto section : model.sections())
        if (section != TodaySectionID::allProviders && allowed.count(section)) out.push_back(section);
    return out;
}

bool showsBanner(const TodayPresentationModel& model, bool showsDataStateBanner) {
    return showsDataStateBanner && model.banner.has_value();
}

std::string joinedLabel(const std::string& providerLabel, const std::string& windowLabel) {
    return WindowLabelTaxonomy::joinedLabel(providerLabel, windowLabel);
}

std::string Labels::providerLabel(const std::string& providerKey) const {
    return WindowLabelTaxonomy::providerLabel(input_->displayName(providerKey), providerKey);
}

// The length comes from the id's third part, not from the window found; a missing, empty or
// non-numeric part means no length. Parts after the third are ignored for the label, but the
// search below compares the whole id.
std::string Labels::windowLabel(const std::string& stableWindowID) const {
    const auto parts = splitAtColons(stableWindowID);
    if (parts.size() < 2) return stableWindowID;
    const std::string& providerKey = parts[0];
    const std::string& windowKey = parts[1];
    const std::optional<std::int64_t> length = parts.size() >= 3 ? decimalInteger(parts[2]) : std::nullopt;
    const auto p = WindowLabelTaxonomy::providerLabel(providerLabel(providerKey), providerKey);

    std::string rawLabel = windowKey;
    // The lambda lets one return leave both loops at the first match. A match without a raw label
    // ends the search too, and the window key stays.
    [&] {
        for (const auto& provider : input_->providers)
            for (const auto& window : provider.windows)
                if (window.stableWindowID == stableWindowID) {
                    if (window.rawLabel) rawLabel = *window.rawLabel;
                    return;
                }
    }();
    return joinedLabel(p, WindowLabelTaxonomy::windowLabel(rawLabel, windowKey, length));
}

// Needs no search, since the row carries its window. The length is that window's durationSeconds,
// where windowLabel parses it from the id.
std::string Labels::capacityRowLabel(const TodayCapacityRow& row) const {
    const auto p = WindowLabelTaxonomy::providerLabel(providerLabel(row.providerKey), row.providerKey);
    const auto& w = row.window;
    return joinedLabel(p, WindowLabelTaxonomy::windowLabel(w.rawLabel.value_or(w.windowKey), w.windowKey,
                                                           w.durationSeconds));
}

TodayLabelFunction Labels::displayNameFunction() const {
    // Captured by value: a captured this would dangle once a temporary Labels is destroyed. The
    // copy costs one shared pointer, not a copy of the input.
    return [labels = *this](const std::string& key) { return labels.providerLabel(key); };
}

TodayLabelFunction Labels::windowLabelFunction() const {
    return [labels = *this](const std::string& id) { return labels.windowLabel(id); };
}

std::vector<WalletCardInput> walletCards(const TodayPresentationModel& model) {
    std::vector<WalletCardInput> out;
    for (const auto& wallet : model.wallets) {
        const auto* provider = model.input.provider(wallet.providerKey);
        std::vector<QuotaWalletWindowReset> resets;
        // Windows without a reset time add nothing to the timeline; without a provider the list
        // stays empty.
        if (provider)
            for (const auto& window : provider->windows)
                if (window.resetsAt) resets.push_back({window.stableWindowID, *window.resetsAt});
        auto events = QuotaWalletTimeline::events(wallet, resets, model.input.changes, wallet.providerKey, model.now);
        // The advisor gets one usage figure, the provider's highest known one, so a single nearly
        // full window decides it even when the others are empty.
        auto advice = QuotaWalletAdvisor::advice(
            wallet, provider ? provider->availability : ProviderDataAvailability::unknown,
            provider ? provider->highestKnownUsedBasisPoints() : std::nullopt, model.now);
        out.push_back({wallet, std::move(events), advice});
    }
    return out;
}

}  // namespace today_screen

namespace today_recently_changed_card {

QString title() { return today_section::title(TodaySectionID::recentlyChanged); }

QString titleText(const CorvaneChangeEntry& entry, const TodayLabelFunction& displayName,
                  const TodayLabelFunction& windowLabel) {
    return screenUtf8(displayName(entry.providerKey)) + QStringLiteral(" · ") + screenUtf8(windowLabel(entry.stableWindowID));
}

// A missing current reading is tested first, so an entry with neither reading says "no reading"
// and not "now".
QString deltaText(const CorvaneChangeEntry& entry) {
    const auto& previous = entry.previousBasisPoints;
    const auto& current = entry.currentBasisPoints;
    if (!current) return trTodayScreen("no reading");
    if (!previous) return trTodayScreen("now %1%").arg(roundedPercent(*current));
    // Widened so that no pair of readings can overflow.
    const __int128 d = __int128(*current) - __int128(*previous);
    const __int128 magnitude = d < 0 ? -d : d;
    // Rounds the magnitude, halves up, so a rise and a fall of equal size show the same number: 51
    // basis points give 1, 49 give 0.
    __int128 points = magnitude / 100 + (magnitude % 100 >= 50 ? 1 : 0);
    // The sign follows the unrounded difference: 5000 to 4951 shows a minus before 0, and no
    // change shows a plus.
    const QString sign = d < 0 ? QStringLiteral("\u2212") : QStringLiteral("+");
    // The cast cannot truncate: two 64-bit readings differ by less than 2^64, and that is already
    // divided by 100.
    return sign + QString::number(qulonglong(points)) + QStringLiteral(" pp");
}

KitTint deltaTint(const CorvaneChangeEntry& entry) {
    // Tested before the readings, so a reset that lacks one still gets the accent tint.
    if (entry.kind == CorvaneChangeEntry::Kind::reset) return {KitColor::accent, 1};
    if (!entry.previousBasisPoints || !entry.currentBasisPoints) return {KitColor::secondary, 1};
    // Compares raw readings: 5000 to 5049 is a warning although its text is "+0 pp"; equal
    // readings take the accent.
    return *entry.currentBasisPoints > *entry.previousBasisPoints ? KitTint{KitColor::warning, 1}
                                                                  : KitTint{KitColor::accent, 1};
}

QString kindText(CorvaneChangeEntry::Kind kind) {
    return kind == CorvaneChangeEntry::Kind::reset ? trTodayScreen("Window reset") : trTodayScreen("Usage changed");
}

QString detailText(const CorvaneChangeEntry& entry, const QLocale& locale, const QTimeZone& timeZone) {
    return trTodayScreen("%1 · %2").arg(kindText(entry.kind), resetClockLabel(ResetClockKind::time, entry.observedAt, locale, timeZone));
}

std::string rowIdentifier(const CorvaneChangeEntry& entry) { return "today-changed-" + entry.providerKey; }

}  // namespace today_recently_changed_card

namespace today_spend_card {

QString title() { return today_section::title(TodaySectionID::spendThisMonth); }

const std::vector<CorvaneMoneySemantic>& semantics() {
    static const std::vector<CorvaneMoneySemantic> list{CorvaneMoneySemantic::subscriptionPrice,
                                                        CorvaneMoneySemantic::spendMonthToDate,
                                                        CorvaneMoneySemantic::extraUsage};
    return list;
}

// Walks semantics(), so groups keep that order whatever the order of model.money; inside a group
// the entries stay in model order.
std::vector<Group> groups(const TodayPresentationModel& model) {
    std::vector<Group> out;
    for (auto semantic : semantics())
        if (auto entries = model.moneyOf(semantic); !entries.empty()) out.push_back({semantic, std::move(entries)});
    return out;
}

}  // namespace today_spend_card

}  // namespace corvane
