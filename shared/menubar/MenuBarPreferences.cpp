/*
 * Loads the menu bar settings from user defaults into memory once, in the constructor, and serves
 * readers from memory after that. The setters follow one pattern: set the field, emit changed(),
 * write the value back. Enums are stored as raw text, the usage maps as JSON bytes. Changes to
 * pins, chips or the cycling settings also go out as a cycling notification. recordRefresh
 * compares the figures of a refresh with those of the one before and dates what moved, while
 * applyConditionalSwitch points the label at the fullest window over the threshold.
 */
#include "shared/menubar/MenuBarPreferences.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/base/notification_center.h"
#include "shared/storage/CorvaneStorageContext.h"

namespace corvane {

namespace {

QString key(const char* k) { return QString::fromUtf8(k); }
QString qtext(const std::string& s) { return QString::fromStdString(s); }

// A stored JSON object whose every member `decode` accepts; anything else
// reads as nothing.
template <typename T, typename F>
std::optional<std::map<std::string, T>> decodeStoredMap(const QByteArray& bytes, F decode) {
    // With exceptions turned off, malformed JSON comes back as a discarded value instead of
    // throwing, so corrupt bytes end as nullopt here. An empty object is valid and gives an empty
    // map.
    const auto parsed = nlohmann::json::parse(bytes.toStdString(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    std::map<std::string, T> out;
    for (auto it = parsed.begin(); it != parsed.end(); ++it) {
        std::optional<T> value = decode(*it);
        // One bad member rejects the whole map instead of leaving a partial one: {"a": 0.5, "b":
        // "x"} read as numbers gives nothing, not just a.
        if (!value) return std::nullopt;
        out[it.key()] = *value;
    }
    return out;
}

std::optional<std::map<std::string, double>> decodeNumberMap(const QByteArray& bytes) {
    return decodeStoredMap<double>(bytes, [](const nlohmann::json& v) -> std::optional<double> {
        // Integers pass too, so a stored 1 reads as 1.0.
        if (!v.is_number()) return std::nullopt;
        return v.get<double>();
    });
}

std::optional<std::map<std::string, Date>> decodeDateMap(const QByteArray& bytes) {
    return decodeStoredMap<Date>(bytes, [](const nlohmann::json& v) -> std::optional<Date> {
        if (!v.is_string()) return std::nullopt;
        return parseIsoDate(v.get<std::string>());
    });
}

// Text that cannot be coded (e.g. not UTF-8) leaves the stored value alone.
template <typename Encode>
void storeEncoded(platform::UserDefaults& defaults, const char* k, Encode encode) {
    // encode() finishes before setData is entered, so a throw from dump() means nothing is
    // written. The field in memory has already changed by then and stays ahead of the stored value
    // until a later write succeeds. Other exception types pass through.
    try {
        defaults.setData(key(k), QByteArray::fromStdString(encode()));
    } catch (const nlohmann::json::exception&) {
    }
}

}  // namespace

MenuBarPreferences& MenuBarPreferences::shared() {
    // Allocated once and never deleted, so the object outlives static destruction at exit. The
    // storage context is consulted on the first call only; a context that changes later has no
    // effect on this instance.
    static MenuBarPreferences* instance = new MenuBarPreferences(CorvaneStorageContext::current().standardDefaults());
    return *instance;
}

MenuBarPreferences::MenuBarPreferences(platform::UserDefaults defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)) {
    // Absent keys leave the in-class initialisers in force, and unknown enum text falls back to
    // the same values. The two places must be kept in step, or a damaged setting would behave
    // differently from a missing one.
    auto& d = defaults_;
    if (auto raw = d.stringValue(key(Keys::displayMode)))
        displayMode_ = menubar_display_mode::fromRawValue(raw->toStdString()).value_or(MenuBarDisplayMode::budgetTotal);
    if (auto raw = d.stringValue(key(Keys::specificProviderSlug))) specificProviderSlug_ = raw->toStdString();
    if (auto raw = d.stringValue(key(Keys::specificWindowLabel))) specificWindowLabel_ = raw->toStdString();
    if (auto raw = d.stringValue(key(Keys::format)))
        format_ = menubar_format::fromRawValue(raw->toStdString()).value_or(MenuBarFormat::shortLabel);
    if (auto raw = d.stringValue(key(Keys::customTemplate))) customTemplate_ = raw->toStdString();
    // Hidden slugs are loaded before the pins because pinnedWindowsDidChange, called further down,
    // already filters by them.
    if (auto list = d.stringListValue(key(Keys::hiddenProviderSlugs)))
        for (const auto& slug : *list) hiddenProviderSlugs_.insert(slug.toStdString());
    compactDotsEnabled_ = d.boolValue(key(Keys::compactDotsEnabled)).value_or(false);
    if (auto raw = d.stringValue(key(Keys::colorTheme)))
        colorTheme_ = menubar_color_theme::fromRawValue(raw->toStdString()).value_or(MenuBarColorTheme::trafficLight);
    if (auto raw = d.stringValue(key(Keys::contentStyle)))
        contentStyle_ = menubar_content_style::fromRawValue(raw->toStdString()).value_or(MenuBarContentStyle::compact);

    // A stored object of another kind reads as 0, as a stored 0 does.
    auto doubleOr = [&](const char* k, double fallback) {
        return d.contains(key(k)) ? d.doubleValue(key(k)).value_or(0) : fallback;
    };
    cyclingEnabled_ = d.boolValue(key(Keys::cyclingEnabled)).value_or(false);
    // For an absent key these fallbacks win over the initialisers in the class, so change both
    // together.
    cyclingIntervalSec_ = doubleOr(Keys::cyclingIntervalSec, 10);
    conditionalAutoSwitch_ = d.boolValue(key(Keys::conditionalAutoSwitch)).value_or(false);
    conditionalThreshold_ = doubleOr(Keys::conditionalThreshold, 0.8);
    coloringGreenUntil_ = doubleOr(Keys::coloringGreenUntil, 0.5);
    coloringOrangeUntil_ = doubleOr(Keys::coloringOrangeUntil, 0.8);

    // The three maps are decoded independently: one that cannot be read stays empty without
    // costing the others.
    if (auto data = d.dataValue(key(Keys::previousPercents)))
        if (auto map = decodeNumberMap(*data)) previousPercents_ = std::move(*map);
    if (auto data = d.dataValue(key(Keys::usageValues)))
        if (auto map = decodeNumberMap(*data)) usageValues_ = std::move(*map);
    if (auto data = d.dataValue(key(Keys::usageChangedAt)))
        if (auto map = decodeDateMap(*data)) usageChangedAt_ = std::move(*map);

    if (auto data = d.dataValue(key(Keys::pinnedWindows))) {
        if (auto pins = decodePinnedWindows(data->toStdString())) {
            // Trimmed before it is published: five stored pins become the first three, and
            // pinnedWindowsDidChange writes the shortened list back.
            if (pins->size() > maximumPinnedWindows) pins->resize(maximumPinnedWindows);
            pinnedWindows_ = std::move(*pins);
            pinnedWindowsDidChange();
        }
    }
    if (auto list = d.stringListValue(key(Keys::systemChips))) {
        std::vector<MenuBarSystemChip> chips;
        // Raw names that match no chip are dropped. Three stored names with one unknown give two
        // chips, and systemChipsDidChange then stores just those two.
        for (const auto& raw : *list)
            if (auto chip = menubar_system_chip::fromRawValue(raw.toStdString())) chips.push_back(*chip);
        systemChips_ = std::move(chips);
        systemChipsDidChange();
    }
    // Covers the case where no pins were loaded. With loaded pins it is a second pass, so the
    // recompute count starts at 1 or 2.
    recomputeVisiblePinnedWindows();
}

// ---- writes ----

void MenuBarPreferences::writeText(const char* k, const std::string& value) { defaults_.setString(key(k), qtext(value)); }

void MenuBarPreferences::writeMap(const char* k, const std::map<std::string, double>& map) {
    // The JSON library writes NaN and infinity as null, and decodeNumberMap would then reject the
    // entire map at the next start. One such value therefore skips the whole write.
    for (const auto& entry : map)
        if (!std::isfinite(entry.second)) return;  // not representable: keep what is stored
    storeEncoded(defaults_, k, [&] { return nlohmann::json(map).dump(); });
}

void MenuBarPreferences::writeDates(const char* k, const std::map<std::string, Date>& map) {
    // Made an object explicitly: a default json value dumps as null when the map is empty, which
    // decodeStoredMap does not accept.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [name, value] : map) object[name] = isoDateString(value);
    storeEncoded(defaults_, k, [&] { return object.dump(); });
}

void MenuBarPreferences::assignText(std::string& field, const char* k, std::string value) {
    // The write below uses the field because value has been moved from. changed() is emitted
    // before that write, so a directly connected slot sees the new field while defaults still hold
    // the old text.
    field = std::move(value);
    emit changed();
    writeText(k, field);
}

void MenuBarPreferences::assignBool(bool& field, const char* k, bool value) {
    field = value;
    emit changed();
    defaults_.setBool(key(k), value);
}

void MenuBarPreferences::assignDouble(double& field, const char* k, double value) {
    field = value;
    emit changed();
    defaults_.setDouble(key(k), value);
}

void MenuBarPreferences::postCyclingChanged() {
    // Observers may read this object back during the call, so the caller must have its new state
    // in place first.
    platform::NotificationCenter::defaultCenter().post(menuBarCyclingChangedNotification);
    emit cyclingChanged();
}

void MenuBarPreferences::recomputeVisiblePinnedWindows() {
    // Rebuilds the visible list from scratch in pin order, leaving out pins of hidden providers.
    // It has to run after a change to either pinnedWindows_ or hiddenProviderSlugs_. The counter
    // and changed() fire even when the result is the same as before.
    ++visiblePinnedWindowsRecomputeCount_;
    std::vector<PinnedWindow> visible;
    for (const auto& pin : pinnedWindows_)
        if (!hiddenProviderSlugs_.count(pin.slug)) visible.push_back(pin);
    visiblePinnedWindows_ = std::move(visible);
    emit changed();
}

void MenuBarPreferences::pinnedWindowsDidChange() {
    // A shorter list can leave the index past its end: index 2 with two pins left goes back to 0.
    if (cyclingIndex_ >= int(pinnedWindows_.size())) cyclingIndex_ = 0;
    storeEncoded(defaults_, Keys::pinnedWindows, [&] { return encodePinnedWindows(pinnedWindows_); });
    // Goes out before the visible list is rebuilt, so an observer of this notification should read
    // pinnedWindows(); the changed() that follows announces the new visiblePinnedWindows().
    postCyclingChanged();
    recomputeVisiblePinnedWindows();
}

void MenuBarPreferences::systemChipsDidChange() {
    QStringList raw;
    // Stored in display order as raw names, the form the constructor maps back to chips.
    for (auto chip : systemChips_) raw << qtext(menubar_system_chip::rawValue(chip));
    defaults_.setStringList(key(Keys::systemChips), raw);
    postCyclingChanged();
}

// ---- setters ----

void MenuBarPreferences::setDisplayMode(MenuBarDisplayMode value) {
    // No setter compares with the old value first, so assigning an equal value still publishes and
    // writes again.
    assignRaw(displayMode_, Keys::displayMode, value, menubar_display_mode::rawValue);
}
void MenuBarPreferences::setSpecificProviderSlug(std::string value) {
    assignText(specificProviderSlug_, Keys::specificProviderSlug, std::move(value));
}
void MenuBarPreferences::setSpecificWindowLabel(std::string value) {
    assignText(specificWindowLabel_, Keys::specificWindowLabel, std::move(value));
}
void MenuBarPreferences::setFormat(MenuBarFormat value) { assignRaw(format_, Keys::format, value, menubar_format::rawValue); }
void MenuBarPreferences::setCustomTemplate(std::string value) {
    assignText(customTemplate_, Keys::customTemplate, std::move(value));
}
void MenuBarPreferences::setHiddenProviderSlugs(std::set<std::string> value) {
    hiddenProviderSlugs_ = std::move(value);
    emit changed();
    QStringList sorted;  // std::set iterates in ascending byte order
    for (const auto& slug : hiddenProviderSlugs_) sorted << qtext(slug);
    defaults_.setStringList(key(Keys::hiddenProviderSlugs), sorted);
    // The first changed() went out with the old visible pins still in place; this call filters
    // them by the new set and emits changed() a second time.
    recomputeVisiblePinnedWindows();
}
void MenuBarPreferences::setCompactDotsEnabled(bool value) {
    assignBool(compactDotsEnabled_, Keys::compactDotsEnabled, value);
}
void MenuBarPreferences::setColorTheme(MenuBarColorTheme value) {
    assignRaw(colorTheme_, Keys::colorTheme, value, menubar_color_theme::rawValue);
}
void MenuBarPreferences::setContentStyle(MenuBarContentStyle value) {
    assignRaw(contentStyle_, Keys::contentStyle, value, menubar_content_style::rawValue);
}
void MenuBarPreferences::setSystemChips(std::vector<MenuBarSystemChip> value) {
    systemChips_ = std::move(value);
    // Announces the list itself; systemChipsDidChange then stores it and tells the cycling
    // observers.
    emit changed();
    systemChipsDidChange();
}
void MenuBarPreferences::setPinnedWindows(std::vector<PinnedWindow> value) {
    pinnedWindows_ = std::move(value);
    emit changed();
    pinnedWindowsDidChange();
}
void MenuBarPreferences::setCyclingEnabled(bool value) {
    assignBool(cyclingEnabled_, Keys::cyclingEnabled, value);
    // Posted after the assignment, so an observer that reads cyclingEnabled() gets the new state.
    postCyclingChanged();
}
void MenuBarPreferences::setCyclingIntervalSec(double value) {
    assignDouble(cyclingIntervalSec_, Keys::cyclingIntervalSec, value);
    postCyclingChanged();
}
void MenuBarPreferences::setConditionalAutoSwitch(bool value) {
    // Assigning the flag switches nothing by itself; applyConditionalSwitch tests it on its next
    // call.
    assignBool(conditionalAutoSwitch_, Keys::conditionalAutoSwitch, value);
}
void MenuBarPreferences::setConditionalThreshold(double value) {
    assignDouble(conditionalThreshold_, Keys::conditionalThreshold, value);
}
void MenuBarPreferences::setColoringGreenUntil(double value) {
    assignDouble(coloringGreenUntil_, Keys::coloringGreenUntil, value);
}
void MenuBarPreferences::setColoringOrangeUntil(double value) {
    assignDouble(coloringOrangeUntil_, Keys::coloringOrangeUntil, value);
}

// ---- operations ----

void MenuBarPreferences::updateGlobalWindowPins(const std::vector<PinnedWindow>& pins) {
    // An unset optional differs from an empty list, so a first call with no pins still publishes.
    // Later calls with an equal list stop here and cause no notification. These pins are held in
    // memory and not written to defaults.
    if (globalWindowPins_ && *globalWindowPins_ == pins) return;
    globalWindowPins_ = pins;
    emit changed();
    postCyclingChanged();
}

void MenuBarPreferences::toggleProviderVisibility(const std::string& slug) {
    auto hidden = hiddenProviderSlugs_;
    // erase returns 0 when the slug was not hidden, and only then is it inserted. The edit is made
    // on a copy so that the setter does the publishing, storing and filtering.
    if (!hidden.erase(slug)) hidden.insert(slug);
    setHiddenProviderSlugs(std::move(hidden));
}

void MenuBarPreferences::togglePin(const std::string& slug, const std::string& window) {
    auto pins = pinnedWindows_;
    const PinnedWindow pin{slug, window};
    auto found = std::find(pins.begin(), pins.end(), pin);
    // Unpinning works at any length, while pinning needs a free place. With three pins, toggling a
    // fourth returns without a signal or a write, and toggling one of the three leaves two.
    if (found != pins.end()) {
        pins.erase(found);
    } else if (pins.size() < maximumPinnedWindows) {
        pins.push_back(pin);
    } else {
        return;
    }
    setPinnedWindows(std::move(pins));
}

void MenuBarPreferences::movePinnedWindow(int from, int to) {
    const int count = int(pinnedWindows_.size());
    // Equal or out-of-range positions are ignored, which also covers an empty list.
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
    auto pins = pinnedWindows_;
    // Copied, not referenced, because the erase shifts the elements behind it.
    const PinnedWindow moved = pins[std::size_t(from)];
    pins.erase(pins.begin() + from);
    setPinnedWindows(pins);
    // The target position counts in the list after the removal. Moving 0 to 2 in A, B, C first
    // gives B, C and then inserts at the end: B, C, A. For that reason to may equal the shortened
    // size but not exceed it.
    pins.insert(pins.begin() + to, moved);
    setPinnedWindows(std::move(pins));
}

void MenuBarPreferences::toggleSystemChip(MenuBarSystemChip chip) {
    auto chips = systemChips_;
    auto found = std::find(chips.begin(), chips.end(), chip);
    // A chip that is switched off and on again loses its old place and goes to the end.
    if (found != chips.end())
        chips.erase(found);
    else
        chips.push_back(chip);
    setSystemChips(std::move(chips));
}

// ---- change tracking ----

double MenuBarPreferences::clampedFraction(double value) {
    // std::clamp would hand NaN back, since both of its comparisons fail. Infinity needs no such
    // case and becomes 1.
    if (std::isnan(value)) return 0;
    return std::clamp(value, 0.0, 1.0);
}

void MenuBarPreferences::recordRefresh(const std::vector<Provider>& providers, Date at) {
    std::map<std::string, double> newPercents;
    std::map<std::string, double> newValues;
    std::optional<MenuBarUsageChange> best;

    for (const auto& provider : providers) {
        if (provider.kind != ProviderKind::subscription || !provider.enabled) continue;
        for (const auto& [label, state] : provider.windowStates) {
            if (!state.directPercent) continue;
            // Percentages are limited before comparison, so a rise from 1.1 to 1.3 counts as 1 to
            // 1, no move.
            const double fraction = clampedFraction(*state.directPercent);
            const std::string changeKey = provider.slug + "|" + label;
            newPercents[changeKey] = fraction;
            newValues[changeKey] = fraction;
            auto previous = previousPercents_.find(changeKey);
            // A window seen for the first time has nothing to compare with: it is recorded now and
            // can show a move at the next refresh.
            if (previous == previousPercents_.end()) continue;
            const double change = fraction - previous->second;
            const double bestSize = best ? std::fabs(best->deltaPct) : 0;
            // Compares sizes without sign, so a drop from 0.90 to 0.40 beats a rise from 0.10 to
            // 0.30. On a tie the earlier window stays, and a change of 0 never qualifies.
            if (std::fabs(change) > bestSize) best = MenuBarUsageChange{provider.slug, label, change, fraction};
        }
    }
    // Spending is tracked for enabled providers of every kind. It goes into newValues only, so it
    // can date a change but never become mostRecentlyChanged_.
    for (const auto& provider : providers) {
        if (!provider.enabled) continue;
        if (provider.apiSpendMTD) newValues[provider.slug + apiSpendKeySuffix] = *provider.apiSpendMTD;
        if (provider.extraUsage) newValues[provider.slug + extraUsageKeySuffix] = provider.extraUsage->spentMonthToDateUSD;
    }

    // With no usage values yet, the older percentages serve as the baseline so window changes can
    // still be dated. This is a reference to a member, so the comparison must finish before the
    // maps are replaced below.
    const auto& baseline = usageValues_.empty() ? previousPercents_ : usageValues_;
    std::map<std::string, Date> newChangedAt;
    // Dates survive only for keys present in this refresh; a window or spend figure that
    // disappears loses its date.
    for (const auto& [changeKey, when] : usageChangedAt_)
        if (newValues.count(changeKey)) newChangedAt[changeKey] = when;
    for (const auto& [changeKey, value] : newValues) {
        auto before = baseline.find(changeKey);
        if (before == baseline.end()) continue;
        const double difference = std::fabs(value - before->second);
        // The tolerance hides rounding noise: 0.5 to 0.5000001 keeps the old date, 0.5 to 0.51
        // takes the time of this refresh.
        if (!std::isnan(difference) && difference > 0.000001) newChangedAt[changeKey] = at;
    }

    previousPercents_ = std::move(newPercents);
    usageValues_ = std::move(newValues);
    usageChangedAt_ = std::move(newChangedAt);
    writeMap(Keys::previousPercents, previousPercents_);
    writeMap(Keys::usageValues, usageValues_);
    writeDates(Keys::usageChangedAt, usageChangedAt_);

    // Without a move the earlier result stays, so this can describe a refresh further back.
    if (best && best->deltaPct != 0 && !std::isnan(best->deltaPct)) mostRecentlyChanged_ = best;
    emit changed();
}

std::map<std::string, Date> MenuBarPreferences::recentUsageChangeDatesByProvider() const {
    std::map<std::string, Date> latest;
    for (const auto& [changeKey, when] : usageChangedAt_) {
        // The slug is the part before the first bar, for window and spend keys alike. If "a|x"
        // changed at 10:00 and "a|__api_spend_mtd" at 12:00, a gets 12:00.
        const auto bar = changeKey.find('|');
        if (bar == std::string::npos) continue;
        const std::string slug = changeKey.substr(0, bar);
        auto found = latest.find(slug);
        if (found == latest.end() || when > found->second) latest[slug] = when;
    }
    return latest;
}

void MenuBarPreferences::loadPreviousPercents(const std::map<std::string, double>& percents) {
    // Replaces the percentages only. usageValues_ stays, and while it is not empty recordRefresh
    // keeps dating changes against it.
    previousPercents_ = percents;
    emit changed();
    writeMap(Keys::previousPercents, previousPercents_);
}

void MenuBarPreferences::applyConditionalSwitch(const std::vector<Provider>& providers) {
    if (!conditionalAutoSwitch_ || providers.empty()) return;
    std::optional<std::pair<std::string, std::string>> candidate;
    double candidatePercent = 0;
    for (const auto& provider : providers) {
        if (provider.kind != ProviderKind::subscription || !provider.enabled) continue;
        for (const auto& [label, state] : provider.windowStates) {
            if (!state.directPercent) continue;
            // Taken unclamped, so 1.2 ranks above 1.0.
            const double p = *state.directPercent;
            // NaN fails both comparisons and never qualifies.
            if (!(p >= conditionalThreshold_)) continue;
            // The threshold itself qualifies, and the highest value wins. With 0.8 as threshold,
            // windows at 0.8 and 0.95 select the second; equal values keep the one found first.
            if (!candidate || p > candidatePercent) {
                candidate = {provider.slug, label};
                candidatePercent = p;
            }
        }
    }
    // Below the threshold the display is left as it is: an earlier switch is not undone here.
    if (!candidate) return;
    setDisplayMode(MenuBarDisplayMode::specificWindow);
    setSpecificProviderSlug(candidate->first);
    setSpecificWindowLabel(candidate->second);
}

int MenuBarPreferences::cyclingItemCount() const {
    // Global pins replace the user's pins once they have been set, even when that list is empty.
    const std::size_t windows = globalWindowPins_ ? globalWindowPins_->size() : pinnedWindows_.size();
    return int(windows + systemChips_.size());
}

void MenuBarPreferences::advanceCyclingIndex() {
    const int count = cyclingItemCount();
    if (!cyclingEnabled_ || count == 0) return;
    // The modulo wraps at the end and also brings back an index left over from a longer list:
    // index 5 with three items goes to 0. The zero check above keeps it from dividing by 0.
    cyclingIndex_ = (cyclingIndex_ + 1) % count;
    emit changed();
}

}  // namespace corvane

#include "moc_MenuBarPreferences.cpp"
