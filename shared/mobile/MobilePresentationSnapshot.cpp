/*
 * Turns the core's mobile snapshot into a flat presentation record, writes that record to JSON,
 * reads it back and hashes it. On the way in from the core, free functions flatten the variants
 * into state texts and optional fields; on the way to and from JSON, a Coder does the work with
 * one date form for the whole record. The two ways in treat bad data differently: from() drops a
 * single provider, wallet or change whose main date does not read, while fromJson() lets a
 * decoding error end the whole read. A new stored field needs its place in the conversion, in both
 * directions of the Coder, in the key allow-list and in the matching hash().
 */
#include "shared/mobile/MobilePresentationSnapshot.h"

#include <limits>

#include "shared/model/UsageTypes.h"
#include "shared/store/UsageTruthAdapter.h"

namespace corvane {

using json = nlohmann::json;
using Snapshot = MobilePresentationSnapshot;

namespace mobile_presentation {

// Looks only at the shape of the ending and leaves the rest to parseIsoDate. An ending of "+05:30"
// has its colon third from the end and goes on; "+0530" has a 5 there and is refused.
std::optional<Date> readWireDate(const std::string& text) {
    // The internet profile wants "±hh:mm"; the shared reader also takes "±hhmm".
    if (text.empty()) return std::nullopt;
    const char last = text.back();
    // The length test must come before the index: for a shorter text, size() - 3 could wrap round
    // and read out of bounds.
    if (last != 'Z' && last != 'z' && (text.size() < 6 || text[text.size() - 3] != ':')) return std::nullopt;
    return parseIsoDate(text);
}

}  // namespace mobile_presentation

namespace {

using mobile_presentation::readWireDate;

// An absent text and one that does not read both give none, so callers cannot tell the two apart.
std::optional<Date> readOptionalWireDate(const std::optional<std::string>& text) {
    return text ? readWireDate(*text) : std::nullopt;
}

// The texts from this and the next three functions go into the stored JSON and into the hashes.
// Renaming one would make a newly converted record differ from a saved one with the same content.
std::string periodText(UsageTruthV2AppleMoneyPeriod period) {
    using P = UsageTruthV2AppleMoneyPeriod;
    switch (period) {
        case P::oneTime: return "oneTime";
        case P::calendarDay: return "calendarDay";
        case P::calendarWeek: return "calendarWeek";
        case P::calendarMonth: return "calendarMonth";
        case P::billingCycle: return "billingCycle";
        case P::rolling: return "rolling";
        case P::unknown: return "unknown";
    }
    return "unknown";
}

std::string availabilityText(MobileSnapshotV3AppleAvailability availability) {
    using A = MobileSnapshotV3AppleAvailability;
    switch (availability) {
        case A::active: return "active";
        case A::neverFetched: return "neverFetched";
        case A::stale: return "stale";
        case A::needsReauth: return "needsReauth";
        case A::temporarilyUnavailable: return "temporarilyUnavailable";
    }
    return "active";
}

// Serves the used share, the reset, the banked count and the reset details alike, so a changed
// text shows up in all four places.
std::string reasonText(UsageTruthV2AppleUnknownReason reason) {
    using R = UsageTruthV2AppleUnknownReason;
    switch (reason) {
        case R::notReported: return "notReported";
        case R::notSupported: return "notSupported";
        case R::notConnected: return "notConnected";
        case R::notFetched: return "notFetched";
        case R::redacted: return "redacted";
        case R::providerDoesNotExposeDetails: return "providerDoesNotExposeDetails";
        case R::unknown: return "unknown";
    }
    return "unknown";
}

std::string errorClassText(UsageTruthV2AppleErrorClass errorClass) {
    using E = UsageTruthV2AppleErrorClass;
    switch (errorClass) {
        case E::auth: return "auth";
        case E::network: return "network";
        case E::rateLimited: return "rateLimited";
        case E::schema: return "schema";
        case E::parse: return "parse";
        case E::provider: return "provider";
        case E::unknown: return "unknown";
    }
    return "unknown";
}

Snapshot::Money money(const UsageTruthV2AppleMoneyValue& value) {
    return {value.amountMinor, value.currency, periodText(value.period)};
}

// Unwrapping the optional selects the overload above, so this does not call itself.
std::optional<Snapshot::Money> money(const std::optional<UsageTruthV2AppleMoneyValue>& value) {
    if (!value) return std::nullopt;
    return money(*value);
}

// Does not fail as a whole: a date that does not read, or a value its state does not carry, leaves
// that field empty and the window is kept.
Snapshot::Window window(const MobileSnapshotV3AppleQuotaWindow& source) {
    Snapshot::Window out;
    out.stableWindowID = source.stableWindowId;
    out.windowKey = source.windowKey;
    out.scopeModelDisplayName = source.scopeModelDisplayName;
    // The source is unsigned and the record signed. A duration of 18000 is copied; one above
    // 9223372036854775807 is left out, since the cast could not represent it.
    if (source.durationSeconds && *source.durationSeconds <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        out.durationSeconds = std::int64_t(*source.durationSeconds);

    using Used = UsageTruthV2AppleUsedPercentState;
    const auto& used = source.usedPercent;
    if (used.is<Used::Known>()) {
        const auto& k = used.as<Used::Known>();
        out.usedPercentState = "known";
        out.usedPercentBasisPoints = k.basisPoints;
        out.providerReadAt = readWireDate(k.providerReadAtIso);
    } else if (used.is<Used::Stale>()) {
        const auto& s = used.as<Used::Stale>();
        out.usedPercentState = "stale";
        out.usedPercentBasisPoints = s.basisPoints;
        out.providerReadAt = readWireDate(s.providerReadAtIso);
    } else if (used.is<Used::Unknown>()) {
        out.usedPercentState = "unknown";
        out.unknownReason = reasonText(used.as<Used::Unknown>().reason);
    } else {
        // This last branch takes whatever the tests above did not match and reads it as Error, so
        // a further alternative would need its own test before it.
        const auto& e = used.as<Used::Error>();
        out.usedPercentState = "error";
        // An error may still carry the last good reading. The percentage and its read time are
        // then filled in beside the state "error", so a reader must look at the state before
        // taking the number as current.
        if (e.lastKnown) {
            out.usedPercentBasisPoints = e.lastKnown->basisPoints;
            out.providerReadAt = readWireDate(e.lastKnown->providerReadAtIso);
        }
        out.errorClass = errorClassText(e.errorClass);
    }

    // The used share decides providerReadAt and, when both speak, the reason or class.
    using Reset = MobileSnapshotV3AppleResetState;
    const auto& reset = source.reset;
    if (reset.is<Reset::Known>()) {
        out.resetState = "known";
        out.resetAt = readOptionalWireDate(reset.as<Reset::Known>().value.resetsAtIso);
    } else if (reset.is<Reset::Stale>()) {
        out.resetState = "stale";
        // A stale reset keeps its time, so resetAt alone does not tell a current reset from an old
        // one; resetState does.
        out.resetAt = readOptionalWireDate(reset.as<Reset::Stale>().value.resetsAtIso);
    } else if (reset.is<Reset::Unknown>()) {
        out.resetState = "unknown";
        // If the used share is unknown with notFetched and the reset with notSupported, notFetched
        // stays. If the used share is known, the field is still empty here and takes the reset's
        // reason.
        if (!out.unknownReason) out.unknownReason = reasonText(reset.as<Reset::Unknown>().reason);
    } else {
        const auto& e = reset.as<Reset::Error>();
        out.resetState = "error";
        if (e.lastKnown) out.resetAt = readOptionalWireDate(e.lastKnown->value.resetsAtIso);
        // Reason and class are filled independently: an unknown used share with a failed reset
        // leaves both unknownReason and errorClass set.
        if (!out.errorClass) out.errorClass = errorClassText(e.errorClass);
    }
    return out;
}

// A wallet without a readable refresh date gives none. The provider that holds it is still kept,
// and then looks like one without a wallet.
std::optional<Snapshot::Wallet> wallet(const MobileSnapshotV3AppleWallet& source) {
    auto refreshedAt = readWireDate(source.refreshedAtIso);
    if (!refreshedAt) return std::nullopt;
    Snapshot::Wallet out;
    out.refreshedAt = *refreshedAt;

    using Count = UsageTruthV2AppleBankedResetCount;
    // At this step either the count or its reason is set. The details below may still add a reason
    // beside an observed count.
    if (source.bankedResetCount.is<Count::Observed>())
        out.bankedResetCount = source.bankedResetCount.as<Count::Observed>().count;
    else
        out.bankedResetUnknownReason = reasonText(source.bankedResetCount.as<Count::Unknown>().reason);

    using Details = MobileSnapshotV3AppleResetDetails;
    // A reset whose expiry is absent or does not read is skipped, so the length of resetExpiries
    // is not a count of the banked resets.
    auto expiries = [&](const std::vector<MobileSnapshotV3AppleBankedReset>& resets) {
        for (const auto& r : resets)
            if (auto date = readOptionalWireDate(r.expiresAtIso)) out.resetExpiries.push_back(*date);
    };
    const auto& details = source.resetDetails;
    if (details.is<Details::Unavailable>()) {
        // The count's own reason comes first. With an observed count of 2 and details unavailable
        // as notSupported, the record holds both 2 and "notSupported"; the reason then speaks of
        // the details, not of the count.
        if (!out.bankedResetUnknownReason)
            out.bankedResetUnknownReason = reasonText(details.as<Details::Unavailable>().reason);
    } else if (details.is<Details::Known>()) {
        expiries(details.as<Details::Known>().resets);
    } else {
        const auto& capped = details.as<Details::Capped>();
        expiries(capped.resets);
        // Only a capped list sets this total. Five resets listed out of 12 give a total of 12
        // beside at most five dates; for a full list the field stays empty.
        out.resetTotalCount = capped.totalCount;
    }

    // Keeps one balance for each pool in source order, without adding up pools that share a
    // currency.
    for (const auto& pool : source.creditPools) out.creditBalances.push_back(money(pool.balance));
    return out;
}

// The read date is the one thing a provider cannot do without. Anything else that does not read is
// dropped alone, inside the provider.
std::optional<Snapshot::Provider> provider(const MobileSnapshotV3AppleProvider& source) {
    auto readAt = readWireDate(source.readAtIso);
    if (!readAt) return std::nullopt;
    Snapshot::Provider out;
    out.readAt = *readAt;
    out.availability = availabilityText(source.availability);
    out.providerKey = source.providerKey;
    for (const auto& w : source.windows) out.windows.push_back(window(w));
    if (source.wallet) out.wallet = wallet(*source.wallet);
    if (source.costs) {
        out.spendMtd = money(source.costs->spendMtd);
        // If this date does not read, the spend stays in the record without a time.
        out.spendObservedAt = readWireDate(source.costs->observedAtIso);
    }
    return out;
}

// An entry whose observation date does not read is dropped whole, while a bad reset date only
// leaves resetAt empty.
std::optional<Snapshot::Change> change(const MobileSnapshotV3AppleLedgerEntry& source) {
    auto observedAt = readWireDate(source.observedAtIso);
    if (!observedAt) return std::nullopt;
    Snapshot::Change out;
    out.observedAt = *observedAt;
    out.providerKey = source.providerKey;
    out.stableWindowID = source.stableWindowId;
    // Any kind other than reset is recorded as "usageChanged", so a further kind in the core's
    // enum would be folded into it without notice.
    out.eventKind = source.eventKind == MobileSnapshotV3AppleLedgerEventKind::reset ? "reset" : "usageChanged";
    // Copied only when present, so that an absent share stays distinct from a share of 0.
    if (source.previousBasisPoints) out.previousBasisPoints = *source.previousBasisPoints;
    if (source.currentBasisPoints) out.currentBasisPoints = *source.currentBasisPoints;
    out.resetAt = readOptionalWireDate(source.resetAtIso);
    return out;
}

// ---- coded form ----

struct Coder {
    // Applies to the dates at every level of the record. The JSON does not say which form it was
    // written in, so fromJson() must be given the same DateCoding that toJson() had.
    Snapshot::DateCoding dates;

    json date(Date value) const {
        if (dates == Snapshot::DateCoding::secondsSince1970) return secondsSince1970(value);
        return UsageTruthV2LegacyAdapter::millisecondTimeText(value);
    }
    // Returns a plain Date, so a value that does not read can only be reported by an exception.
    // The key is there to name the field in that error.
    Date readDate(const json& value, const char* key) const {
        if (dates == Snapshot::DateCoding::secondsSince1970)
            return dateFromSecondsSince1970(json_coding::asDouble(value, key));
        return json_coding::asDate(value, key);
    }
    Date requireDate(const json& o, const char* key) const { return readDate(json_coding::require(o, key), key); }
    // Only an absent key gives none here; a value that is there is read as strictly as a required
    // date.
    std::optional<Date> optDate(const json& o, const char* key) const {
        if (!json_coding::has(o, key)) return std::nullopt;
        return readDate(o.at(key), key);
    }

    template <typename T>
    static void putOpt(json& o, const char* key, const std::optional<T>& value) {
        // An empty value leaves its key out instead of writing a null, and the readers take a
        // missing key as empty.
        if (value) o[key] = *value;
    }
    void putOptDate(json& o, const char* key, const std::optional<Date>& value) const {
        if (value) o[key] = date(*value);
    }

    json money(const Snapshot::Money& m) const {
        return json{{"amountMinor", m.amountMinor}, {"currency", m.currency}, {"period", m.period}};
    }
    // Turns the record into JSON first, so that putOpt can store it like a plain value. The
    // overload below with a key is its reading side.
    std::optional<json> optMoney(const std::optional<Snapshot::Money>& m) const {
        if (!m) return std::nullopt;
        return money(*m);
    }
    // Money holds no date and so needs no Coder state. Being static lets it be passed straight to
    // readList as the item reader.
    static Snapshot::Money readMoney(const json& o) {
        json_coding::requireObject(o, "money");
        return {json_coding::requireInt64(o, "amountMinor"), json_coding::requireString(o, "currency"),
                json_coding::requireString(o, "period")};
    }
    static std::optional<Snapshot::Money> optMoney(const json& o, const char* key) {
        if (!json_coding::has(o, key)) return std::nullopt;
        return readMoney(o.at(key));
    }

    // The key must be there and hold an array; an empty array gives an empty list. Items keep
    // their order, and an exception from one of them ends the whole read, unlike from(), which
    // skips a bad entry.
    template <typename T, typename F>
    static std::vector<T> readList(const json& o, const char* key, F&& read) {
        const json& list = json_coding::require(o, key);
        if (!list.is_array())
            throw DecodingError(DecodingError::Kind::typeMismatch, key, "Expected an array");
        std::vector<T> out;
        for (const auto& item : list) out.push_back(read(item));
        return out;
    }

    // The four fields set at once are those readWindow() requires; the others are written only
    // when present. A key moved from one group to the other has to move in the reader too.
    json window(const Snapshot::Window& w) const {
        json o{{"stableWindowID", w.stableWindowID}, {"windowKey", w.windowKey},
               {"usedPercentState", w.usedPercentState}, {"resetState", w.resetState}};
        putOpt(o, "scopeModelDisplayName", w.scopeModelDisplayName);
        putOpt(o, "durationSeconds", w.durationSeconds);
        putOpt(o, "usedPercentBasisPoints", w.usedPercentBasisPoints);
        putOptDate(o, "resetAt", w.resetAt);
        putOptDate(o, "providerReadAt", w.providerReadAt);
        putOpt(o, "errorClass", w.errorClass);
        putOpt(o, "unknownReason", w.unknownReason);
        return o;
    }
    // The state texts, reason and class are taken as plain strings and not compared with the known
    // ones, and the basis points are not held to a range here.
    Snapshot::Window readWindow(const json& o) const {
        json_coding::requireObject(o, "window");
        Snapshot::Window w;
        w.stableWindowID = json_coding::requireString(o, "stableWindowID");
        w.windowKey = json_coding::requireString(o, "windowKey");
        w.scopeModelDisplayName = json_coding::optString(o, "scopeModelDisplayName");
        w.durationSeconds = json_coding::optInt64(o, "durationSeconds");
        w.usedPercentState = json_coding::requireString(o, "usedPercentState");
        w.usedPercentBasisPoints = json_coding::optInt64(o, "usedPercentBasisPoints");
        w.resetState = json_coding::requireString(o, "resetState");
        w.resetAt = optDate(o, "resetAt");
        w.providerReadAt = optDate(o, "providerReadAt");
        w.errorClass = json_coding::optString(o, "errorClass");
        w.unknownReason = json_coding::optString(o, "unknownReason");
        return w;
    }

    json wallet(const Snapshot::Wallet& w) const {
        json expiries = json::array();
        for (const auto& d : w.resetExpiries) expiries.push_back(date(d));
        json balances = json::array();
        for (const auto& m : w.creditBalances) balances.push_back(money(m));
        // Both lists are written even when empty. For creditBalances this matters: the key's
        // presence tells readWallet() that this is the current form, so it does not look for the
        // loose keys.
        json o{{"resetExpiries", expiries}, {"creditBalances", balances}, {"refreshedAt", date(w.refreshedAt)}};
        putOpt(o, "bankedResetCount", w.bankedResetCount);
        putOpt(o, "bankedResetUnknownReason", w.bankedResetUnknownReason);
        putOpt(o, "resetTotalCount", w.resetTotalCount);
        return o;
    }
    Snapshot::Wallet readWallet(const json& o) const {
        json_coding::requireObject(o, "wallet");
        Snapshot::Wallet w;
        w.bankedResetCount = json_coding::optInt64(o, "bankedResetCount");
        w.bankedResetUnknownReason = json_coding::optString(o, "bankedResetUnknownReason");
        w.resetTotalCount = json_coding::optInt64(o, "resetTotalCount");
        // May be missing, which leaves the list empty; a key that is there must hold an array of
        // readable dates.
        if (json_coding::has(o, "resetExpiries"))
            w.resetExpiries = readList<Date>(o, "resetExpiries", [&](const json& d) { return readDate(d, "resetExpiries"); });
        w.refreshedAt = requireDate(o, "refreshedAt");
        if (json_coding::has(o, "creditBalances")) {
            w.creditBalances = readList<Snapshot::Money>(o, "creditBalances", readMoney);
        } else {
            // Older form: one balance in two loose keys.
            auto minor = json_coding::optInt64(o, "creditBalanceMinor");
            auto currency = json_coding::optString(o, "creditCurrency");
            // Both halves are needed: 1250 with "USD" becomes one balance of 1250 USD with the
            // period "oneTime", while either alone gives no balance. Saving the wallet again
            // writes it in the list form.
            if (minor && currency) w.creditBalances.push_back({*minor, *currency, "oneTime"});
        }
        return w;
    }

    json provider(const Snapshot::Provider& p) const {
        json windows = json::array();
        for (const auto& w : p.windows) windows.push_back(window(w));
        // The windows key is written even for an empty list, because readProvider() requires it.
        json o{{"providerKey", p.providerKey}, {"availability", p.availability}, {"readAt", date(p.readAt)},
               {"windows", windows}};
        if (p.wallet) o["wallet"] = wallet(*p.wallet);
        putOpt(o, "spendMtd", optMoney(p.spendMtd));
        putOptDate(o, "spendObservedAt", p.spendObservedAt);
        return o;
    }
    Snapshot::Provider readProvider(const json& o) const {
        json_coding::requireObject(o, "provider");
        Snapshot::Provider p;
        p.providerKey = json_coding::requireString(o, "providerKey");
        p.availability = json_coding::requireString(o, "availability");
        p.readAt = requireDate(o, "readAt");
        p.windows = readList<Snapshot::Window>(o, "windows", [&](const json& w) { return readWindow(w); });
        // The wallet itself may be missing, but one that is there must read in full, or the whole
        // snapshot fails.
        if (json_coding::has(o, "wallet")) p.wallet = readWallet(o.at("wallet"));
        p.spendMtd = optMoney(o, "spendMtd");
        p.spendObservedAt = optDate(o, "spendObservedAt");
        return p;
    }

    json change(const Snapshot::Change& c) const {
        json o{{"providerKey", c.providerKey}, {"stableWindowID", c.stableWindowID}, {"eventKind", c.eventKind},
               {"observedAt", date(c.observedAt)}};
        putOpt(o, "previousBasisPoints", c.previousBasisPoints);
        putOpt(o, "currentBasisPoints", c.currentBasisPoints);
        putOptDate(o, "resetAt", c.resetAt);
        return o;
    }
    // The event kind comes back as stored, so a text other than "reset" and "usageChanged" gets
    // through this reader.
    Snapshot::Change readChange(const json& o) const {
        json_coding::requireObject(o, "change");
        Snapshot::Change c;
        c.providerKey = json_coding::requireString(o, "providerKey");
        c.stableWindowID = json_coding::requireString(o, "stableWindowID");
        c.eventKind = json_coding::requireString(o, "eventKind");
        c.previousBasisPoints = json_coding::optInt64(o, "previousBasisPoints");
        c.currentBasisPoints = json_coding::optInt64(o, "currentBasisPoints");
        c.observedAt = requireDate(o, "observedAt");
        c.resetAt = optDate(o, "resetAt");
        return c;
    }
};

template <typename T>
void hashList(std::size_t& h, const std::vector<T>& items) {
    // The size goes in first to mark where one list ends and the next begins. Without it, two
    // adjacent lists could feed in the same sequence when an item moves from the end of one to the
    // start of the other.
    hashCombine(h, items.size());
    for (const auto& item : items) hashCombine(h, item.hash());
}

template <typename T>
void hashOptRecord(std::size_t& h, const std::optional<T>& value) {
    // The added 1 keeps a present record whose hash is 0 apart from an absent one: the first gives
    // 0 * 31 + 1 = 1, the second 0. A record hash of 2 gives 63.
    hashCombine(h, value ? value->hash() * 31 + 1 : 0);
}

}  // namespace

std::optional<MobilePresentationSnapshot> MobilePresentationSnapshot::from(const MobileSnapshotV3AppleSnapshot& source) {
    // The two snapshot dates are the only values that can make the whole conversion give none, so
    // both are read before anything is copied.
    auto contentAt = readWireDate(source.snapshotContentAtIso);
    if (!contentAt) return std::nullopt;
    auto transportAt = readWireDate(source.snapshotTransportAtIso);
    if (!transportAt) return std::nullopt;
    Snapshot out;
    out.snapshotContentAt = *contentAt;
    out.snapshotTransportAt = *transportAt;
    // Taken from this code, not from the source: it numbers the layout of the presentation record.
    out.schemaVersion = currentSchemaVersion;
    out.contentID = source.contentId;
    out.usageTruthContentID = source.usageTruthContentId;
    out.ledgerContentID = source.ledgerContentId;
    // Providers and changes that do not convert are left out and the rest keep their order, so the
    // record may hold fewer than the source, or none at all.
    for (const auto& p : source.providers)
        if (auto converted = provider(p)) out.providers.push_back(std::move(*converted));
    for (const auto& entry : source.ledgerEntries)
        if (auto converted = change(entry)) out.changes.push_back(std::move(*converted));
    out.budget = money(source.budget);
    return out;
}

// One flat set holds the key names of all nesting levels, including each key toJson() can write.
// The older loose credit keys are absent because they are only read. toJson() does not consult the
// set, so a new key must be added here by hand.
const std::set<std::string>& MobilePresentationSnapshot::persistedKeyAllowlist() {
    static const std::set<std::string> keys = {
        "schemaVersion", "contentID", "usageTruthContentID", "ledgerContentID", "snapshotContentAt",
        "snapshotTransportAt", "providers", "changes", "budget", "amountMinor", "currency", "period",
        "providerKey", "availability", "readAt", "windows", "wallet", "spendMtd", "spendObservedAt",
        "stableWindowID", "windowKey", "durationSeconds", "scopeModelDisplayName", "usedPercentState",
        "usedPercentBasisPoints", "resetState", "resetAt", "providerReadAt", "errorClass", "unknownReason",
        "bankedResetCount", "bankedResetUnknownReason", "resetExpiries", "resetTotalCount", "creditBalances",
        "refreshedAt", "eventKind", "previousBasisPoints", "currentBasisPoints", "observedAt",
    };
    return keys;
}

json MobilePresentationSnapshot::toJson(DateCoding dates) const {
    const Coder coder{dates};
    json providerList = json::array();
    for (const auto& p : providers) providerList.push_back(coder.provider(p));
    json changeList = json::array();
    for (const auto& c : changes) changeList.push_back(coder.change(c));
    json o{{"schemaVersion", schemaVersion},
           {"contentID", contentID},
           {"usageTruthContentID", usageTruthContentID},
           {"ledgerContentID", ledgerContentID},
           {"snapshotContentAt", coder.date(snapshotContentAt)},
           {"snapshotTransportAt", coder.date(snapshotTransportAt)},
           {"providers", providerList},
           {"changes", changeList}};
    // With no budget the key is left out, and fromJson() reads that back as none.
    if (budget) o["budget"] = coder.money(*budget);
    return o;
}

// Builds the record in a local and returns it only at the end, so a caller gets either a complete
// snapshot or an exception.
MobilePresentationSnapshot MobilePresentationSnapshot::fromJson(const json& o, DateCoding dates) {
    const Coder coder{dates};
    json_coding::requireObject(o, "snapshot");
    Snapshot s;
    // Kept as stored and not compared with currentSchemaVersion here; a caller that cares about
    // the version has to look at it.
    s.schemaVersion = json_coding::requireInt64(o, "schemaVersion");
    s.contentID = json_coding::requireString(o, "contentID");
    s.usageTruthContentID = json_coding::requireString(o, "usageTruthContentID");
    s.ledgerContentID = json_coding::requireString(o, "ledgerContentID");
    s.snapshotContentAt = coder.requireDate(o, "snapshotContentAt");
    s.snapshotTransportAt = coder.requireDate(o, "snapshotTransportAt");
    // Both lists are required, even if empty, as toJson() writes them in every case.
    s.providers = Coder::readList<Provider>(o, "providers", [&](const json& p) { return coder.readProvider(p); });
    s.changes = Coder::readList<Change>(o, "changes", [&](const json& c) { return coder.readChange(c); });
    s.budget = Coder::optMoney(o, "budget");
    return s;
}

// Takes in the same three fields that the Coder writes for money. Budget, spend and credit
// balances all get their hash from here.
std::size_t MobilePresentationSnapshot::Money::hash() const {
    std::size_t h = hashOf(amountMinor);
    hashCombine(h, hashOf(currency));
    hashCombine(h, hashOf(period));
    return h;
}

std::size_t MobilePresentationSnapshot::Window::hash() const {
    std::size_t h = hashOf(stableWindowID);
    hashCombine(h, hashOf(windowKey));
    hashCombine(h, hashOfOpt(scopeModelDisplayName));
    hashCombine(h, hashOfOpt(durationSeconds));
    hashCombine(h, hashOf(usedPercentState));
    hashCombine(h, hashOfOpt(usedPercentBasisPoints));
    hashCombine(h, hashOf(resetState));
    hashCombine(h, hashOfOpt(resetAt));
    hashCombine(h, hashOfOpt(providerReadAt));
    hashCombine(h, hashOfOpt(errorClass));
    // Reason and class are hashed as separate optionals, since one window can carry both.
    hashCombine(h, hashOfOpt(unknownReason));
    return h;
}

std::size_t MobilePresentationSnapshot::Wallet::hash() const {
    std::size_t h = hashOfOpt(bankedResetCount);
    hashCombine(h, hashOfOpt(bankedResetUnknownReason));
    // Dates are hashed through hashOf() and not through a hash() member, so hashList does not fit;
    // the loop does the same work by hand, size first.
    hashCombine(h, resetExpiries.size());
    for (const auto& d : resetExpiries) hashCombine(h, hashOf(d));
    hashCombine(h, hashOfOpt(resetTotalCount));
    hashList(h, creditBalances);
    hashCombine(h, hashOf(refreshedAt));
    return h;
}

std::size_t MobilePresentationSnapshot::Provider::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOf(availability));
    hashCombine(h, hashOf(readAt));
    hashList(h, windows);
    // Wallet and spend are records with their own hash() and go through hashOptRecord; the plain
    // optional date below uses hashOfOpt.
    hashOptRecord(h, wallet);
    hashOptRecord(h, spendMtd);
    hashCombine(h, hashOfOpt(spendObservedAt));
    return h;
}

std::size_t MobilePresentationSnapshot::Change::hash() const {
    std::size_t h = hashOf(providerKey);
    hashCombine(h, hashOf(stableWindowID));
    hashCombine(h, hashOf(eventKind));
    // Hashed as an optional, so a missing earlier share is not simply treated as 0.
    hashCombine(h, hashOfOpt(previousBasisPoints));
    hashCombine(h, hashOfOpt(currentBasisPoints));
    hashCombine(h, hashOf(observedAt));
    hashCombine(h, hashOfOpt(resetAt));
    return h;
}

std::size_t MobilePresentationSnapshot::hash() const {
    std::size_t h = hashOf(schemaVersion);
    hashCombine(h, hashOf(contentID));
    hashCombine(h, hashOf(usageTruthContentID));
    hashCombine(h, hashOf(ledgerContentID));
    // Both snapshot times count, so the same content carried at another transport time normally
    // hashes differently.
    hashCombine(h, hashOf(snapshotContentAt));
    hashCombine(h, hashOf(snapshotTransportAt));
    hashList(h, providers);
    hashList(h, changes);
    hashOptRecord(h, budget);
    return h;
}

}  // namespace corvane
