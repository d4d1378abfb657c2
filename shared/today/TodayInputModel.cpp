/*
 * Answers questions about a Today input that is already built, by walking its providers and their
 * windows without changing them. Hashes are built from the bottom up, a provider's taking in those
 * of its windows, wallet and money. Lookups by key scan the list in source order, and names and
 * labels fall back step by step until there is something to show.
 */
#include "shared/today/TodayInputModel.h"

#include <limits>

#include "shared/model/UsageTypes.h"
#include "shared/naming/WindowLabelTaxonomy.h"

namespace corvane {

namespace today_value_state {

std::vector<TodayValueState> allCases() {
    return {TodayValueState::known, TodayValueState::unknown, TodayValueState::stale, TodayValueState::error};
}

std::string rawValue(TodayValueState state) {
    switch (state) {
        case TodayValueState::known: return "known";
        case TodayValueState::unknown: return "unknown";
        case TodayValueState::stale: return "stale";
        case TodayValueState::error: return "error";
    }
    return "unknown";
}

// Searches allCases, so a new state must be added there as well as in rawValue to be readable from
// text. The match is case-sensitive.
std::optional<TodayValueState> fromRawValue(const std::string& text) {
    for (auto state : allCases())
        if (rawValue(state) == text) return state;
    return std::nullopt;
}

TodayValueState fromV3Spelling(const std::string& text) { return fromRawValue(text).value_or(TodayValueState::unknown); }

}  // namespace today_value_state

// 8550 used leaves 1450, 10400 leaves 0 and -200 leaves 10200. Both limits are tested before the
// subtraction because signed overflow is undefined.
std::optional<std::int64_t> TodayInputWindow::remainingBasisPoints() const {
    if (!usedBasisPoints) return std::nullopt;
    if (*usedBasisPoints > 10'000) return 0;
    // A figure far below zero saturates rather than overflow.
    constexpr auto most = std::numeric_limits<std::int64_t>::max();
    if (*usedBasisPoints < 10'000 - most) return most;
    return 10'000 - *usedBasisPoints;
}

// Covers every field that the defaulted comparison covers. A new field joins the comparison by
// itself but has to be added here by hand.
std::size_t TodayInputWindow::hash() const {
    std::size_t h = hashOf(stableWindowID);
    hashCombine(h, hashOf(windowKey));
    hashCombine(h, hashOfOpt(durationSeconds));
    hashCombine(h, hashOfOpt(usedBasisPoints));
    hashCombine(h, std::size_t(usedState));
    hashCombine(h, hashOfOpt(resetsAt));
    hashCombine(h, hashOfOpt(providerReadAt));
    hashCombine(h, hashOfOpt(rawLabel));
    return h;
}

std::optional<Date> TodayInputProvider::soonestReset() const {
    std::optional<Date> soonest;
    for (const auto& w : windows)
        if (w.resetsAt && (!soonest || *w.resetsAt < *soonest)) soonest = w.resetsAt;
    return soonest;
}

// Empty, not 0, when no window is known. With 4000 known and 9000 stale the answer is 4000.
std::optional<std::int64_t> TodayInputProvider::highestKnownUsedBasisPoints() const {
    std::optional<std::int64_t> highest;
    for (const auto& w : windows)
        if (w.usedState == TodayValueState::known && w.usedBasisPoints && (!highest || *w.usedBasisPoints > *highest))
            highest = w.usedBasisPoints;
    return highest;
}

std::size_t TodayInputProvider::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOf(displayName));
    hashCombine(h, std::size_t(availability));
    hashCombine(h, windows.size());
    for (const auto& w : windows) hashCombine(h, w.hash());
    // Adding 1 keeps a wallet whose own hash is 0 apart from no wallet at all.
    hashCombine(h, wallet ? wallet->hash() * 31 + 1 : 0);
    hashCombine(h, money.size());
    for (const auto& m : money) hashCombine(h, m.hash());
    hashCombine(h, hashOfOpt(readAt));
    hashCombine(h, hashOfOpt(failure));
    return h;
}

// Built on the first call and shared afterwards, so the reference stays valid after the caller
// returns.
const TodayInput& TodayInput::empty() {
    static const TodayInput value;
    return value;
}

std::map<std::string, ProviderDataAvailability> TodayInput::availabilityByProviderKey() const {
    std::map<std::string, ProviderDataAvailability> out;
    for (const auto& p : providers) out[p.providerKey] = p.availability;
    return out;
}

// The pointer leads into this input's own vector: it must not outlive the input or a change to the
// list.
const TodayInputProvider* TodayInput::provider(const std::string& providerKey) const {
    for (const auto& p : providers)
        if (p.providerKey == providerKey) return &p;
    return nullptr;
}

std::string TodayInput::displayName(const std::string& providerKey) const {
    // A provider with an empty name is treated like an unknown key, and both get the derived
    // label.
    if (const auto* p = provider(providerKey); p && !p->displayName.empty()) return p->displayName;
    return WindowLabelTaxonomy::providerLabel("", providerKey);
}

std::vector<WindowDisplayCatalogEntry> TodayInput::windowDisplayCatalog() const {
    std::vector<WindowDisplayCatalogEntry> out;
    // A window without a label of its own is listed under its window key.
    for (const auto& p : providers)
        for (const auto& w : p.windows)
            out.push_back({w.stableWindowID, p.providerKey, w.rawLabel.value_or(w.windowKey), w.windowKey,
                           w.durationSeconds});
    return out;
}

}  // namespace corvane
