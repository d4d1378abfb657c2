/*
 * Keeps one device's notification record in wire_ and moves it to and from JSON text. Reading has
 * two stages: the read helpers check shape and type and throw Refused, then fromWire checks schema
 * version, digests and count limits before a ledger exists. Both writers render the tree built by
 * document. The record, rearm, open and close methods change or append their entry and finish with
 * canonicalize, which sorts the lists. Posts and groups are cut to their limits in prune, so it
 * belongs between recording and storing: fromWire refuses a text that exceeds them.
 */
#include "core/models/notifications/decision_ledger.h"

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/models/json/canonical_json.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"
#include "core/models/notifications/engine_digest.h"

namespace corvane_notifications {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Any refusal while reading: the whole text is refused with InvalidLedger.
struct Refused {};

// A misspelt or unfamiliar member fails the read here instead of vanishing silently at the next
// write.
void only_members(const json& object, std::initializer_list<std::string_view> allowed) {
    if (!object.is_object()) throw Refused{};
    for (const auto& item : object.items()) {
        if (std::find(allowed.begin(), allowed.end(), std::string_view(item.key())) == allowed.end()) throw Refused{};
    }
}

// A null member counts as present here; the reader it is passed to then refuses it by type.
const json& required(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) throw Refused{};
    return *it;
}

// Absent and null both mean "not given".
const json* optional_member(const json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

// Out-of-range numbers are refused, never clamped: with max 65535, both 65536 and -1 fail.
std::uint64_t read_unsigned(const json& value, std::uint64_t max) {
    // Integers only: 1.0 or 1e2 are refused as the wrong type.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        if (v > max) throw Refused{};
        return v;
    }
    if (value.is_number_integer()) {
        const auto v = value.get<std::int64_t>();
        if (v < 0 || static_cast<std::uint64_t>(v) > max) throw Refused{};
        return static_cast<std::uint64_t>(v);
    }
    throw Refused{};
}

// The bound is checked before narrowing, so 70000 is refused rather than stored as 4464.
std::uint16_t read_u16(const json& v) { return static_cast<std::uint16_t>(read_unsigned(v, 65535)); }
std::uint8_t read_u8(const json& v) { return static_cast<std::uint8_t>(read_unsigned(v, 255)); }

std::string read_string(const json& value) {
    if (!value.is_string()) throw Refused{};
    return value.get<std::string>();
}

bool read_bool(const json& value) {
    if (!value.is_boolean()) throw Refused{};
    return value.get<bool>();
}

Instant read_instant(const json& value) {
    if (!value.is_string()) throw Refused{};
    auto parsed = corvane_json::parse_wire_date(value.get_ref<const std::string&>());
    if (!parsed.ok()) throw Refused{};
    return parsed.value();
}

// An unknown event name refuses the whole ledger, not just the entry that holds it.
NotificationEventV2 read_event(const json& value) {
    if (!value.is_string()) throw Refused{};
    auto event = event_from_json_text(value.get_ref<const std::string&>());
    if (!event) throw Refused{};
    return *event;
}

// An absent list reads as empty, but null is refused because it is not an array, unlike the
// optional members. One refused item ends the whole read.
template <class T, class F>
std::vector<T> read_list(const json& object, const char* name, F&& readItem) {
    std::vector<T> out;
    auto it = object.find(name);
    if (it == object.end()) return out;
    if (!it->is_array()) throw Refused{};
    // The cap keeps the memory reserved up front from following a size taken from the text. Longer
    // lists still grow by push_back and meet their limits in fromWire.
    out.reserve(std::min<std::size_t>(it->size(), 1024));
    for (const auto& item : *it) out.push_back(readItem(item));
    return out;
}

NotificationLedgerPostV2 read_post(const json& v) {
    only_members(v, {"keyDigest", "groupDigest", "event", "levelBasisPoints", "escalationLevel", "postedAt"});
    NotificationLedgerPostV2 p;
    p.keyDigest = read_string(required(v, "keyDigest"));
    p.groupDigest = read_string(required(v, "groupDigest"));
    p.event = read_event(required(v, "event"));
    if (const auto* level = optional_member(v, "levelBasisPoints")) p.levelBasisPoints = read_u16(*level);
    p.escalationLevel = read_u8(required(v, "escalationLevel"));
    p.postedAt = read_instant(required(v, "postedAt"));
    return p;
}

// armed must be given although the struct has a default; only the level and the two instants may
// be absent or null.
NotificationLedgerGroupV2 read_group(const json& v) {
    only_members(v, {"groupDigest", "event", "lastLevelBasisPoints", "escalationLevel", "armed", "episodeStartedAt",
                     "lastPostedAt"});
    NotificationLedgerGroupV2 g;
    g.groupDigest = read_string(required(v, "groupDigest"));
    g.event = read_event(required(v, "event"));
    if (const auto* level = optional_member(v, "lastLevelBasisPoints")) g.lastLevelBasisPoints = read_u16(*level);
    g.escalationLevel = read_u8(required(v, "escalationLevel"));
    g.armed = read_bool(required(v, "armed"));
    if (const auto* at = optional_member(v, "episodeStartedAt")) g.episodeStartedAt = read_instant(*at);
    if (const auto* at = optional_member(v, "lastPostedAt")) g.lastPostedAt = read_instant(*at);
    return g;
}

NotificationWindowSampleV2 read_sample(const json& v) {
    only_members(v, {"windowDigest", "basisPoints", "observedAt", "resetAt"});
    NotificationWindowSampleV2 s;
    s.windowDigest = read_string(required(v, "windowDigest"));
    s.basisPoints = read_u16(required(v, "basisPoints"));
    s.observedAt = read_instant(required(v, "observedAt"));
    if (const auto* at = optional_member(v, "resetAt")) s.resetAt = read_instant(*at);
    return s;
}

// The schema version is read as any 16-bit number here and judged in fromWire. The three lists may
// be missing; the versions and the device digest may not.
NotificationDecisionLedgerV2Wire read_wire(const json& v) {
    only_members(v, {"schemaVersion", "ruleVersion", "deviceDigest", "posts", "groups", "samples"});
    NotificationDecisionLedgerV2Wire w;
    w.schemaVersion = read_u16(required(v, "schemaVersion"));
    w.ruleVersion = read_u16(required(v, "ruleVersion"));
    w.deviceDigest = read_string(required(v, "deviceDigest"));
    w.posts = read_list<NotificationLedgerPostV2>(v, "posts", read_post);
    w.groups = read_list<NotificationLedgerGroupV2>(v, "groups", read_group);
    w.samples = read_list<NotificationWindowSampleV2>(v, "samples", read_sample);
    return w;
}

// With ordered_json the order of assignment becomes the member order of toJson; with json the
// members are sorted by name. A member added here must also be added to the matching only_members
// list, or the text will not read back.
template <class J>
J document(const NotificationDecisionLedgerV2& ledger) {
    J out = J::object();
    out["schemaVersion"] = ledger.schemaVersion();
    out["ruleVersion"] = ledger.ruleVersion();
    out["deviceDigest"] = ledger.deviceDigest();
    J posts = J::array();
    for (const auto& p : ledger.posts()) {
        J item = J::object();
        item["keyDigest"] = p.keyDigest;
        item["groupDigest"] = p.groupDigest;
        item["event"] = std::string(json_text(p.event));
        // An unset optional is left out rather than written as null; both read back as not given.
        if (p.levelBasisPoints) item["levelBasisPoints"] = *p.levelBasisPoints;
        item["escalationLevel"] = p.escalationLevel;
        item["postedAt"] = corvane_json::format_rfc3339(p.postedAt);
        posts.push_back(std::move(item));
    }
    out["posts"] = std::move(posts);
    J groups = J::array();
    for (const auto& g : ledger.groups()) {
        J item = J::object();
        item["groupDigest"] = g.groupDigest;
        item["event"] = std::string(json_text(g.event));
        if (g.lastLevelBasisPoints) item["lastLevelBasisPoints"] = *g.lastLevelBasisPoints;
        item["escalationLevel"] = g.escalationLevel;
        item["armed"] = g.armed;
        if (g.episodeStartedAt) item["episodeStartedAt"] = corvane_json::format_rfc3339(*g.episodeStartedAt);
        if (g.lastPostedAt) item["lastPostedAt"] = corvane_json::format_rfc3339(*g.lastPostedAt);
        groups.push_back(std::move(item));
    }
    out["groups"] = std::move(groups);
    J samples = J::array();
    for (const auto& s : ledger.samples()) {
        J item = J::object();
        item["windowDigest"] = s.windowDigest;
        item["basisPoints"] = s.basisPoints;
        item["observedAt"] = corvane_json::format_rfc3339(s.observedAt);
        if (s.resetAt) item["resetAt"] = corvane_json::format_rfc3339(*s.resetAt);
        samples.push_back(std::move(item));
    }
    out["samples"] = std::move(samples);
    return out;
}

// The key digest settles equal times, so different posts of one instant sort the same way whatever
// order they were added in. prune relies on the earliest posts coming first.
bool post_less(const NotificationLedgerPostV2& a, const NotificationLedgerPostV2& b) {
    if (a.postedAt != b.postedAt) return a.postedAt < b.postedAt;
    return a.keyDigest < b.keyDigest;  // char_traits<char> compares as unsigned bytes
}

}  // namespace

// The wire defaults supply the current schema and rule versions and three empty lists. The private
// constructor checks nothing, hence the digest test before it.
NotificationsV2Result<NotificationDecisionLedgerV2> NotificationDecisionLedgerV2::empty(std::string_view deviceDigest) {
    if (!is_engine_digest(deviceDigest)) return NotificationsV2Error::InvalidLedger;
    NotificationDecisionLedgerV2Wire wire;
    wire.deviceDigest = std::string(deviceDigest);
    return NotificationDecisionLedgerV2(std::move(wire));
}

// Failures of parsing, reading and validating all become InvalidLedger. Because the text's digest
// must equal the argument and then pass fromWire, a malformed deviceDigest never yields a ledger,
// even when the text repeats it.
NotificationsV2Result<NotificationDecisionLedgerV2> NotificationDecisionLedgerV2::fromJson(
    std::string_view text, std::string_view deviceDigest) {
    corvane_json::ParseOptions options;
    // With a repeated member it would be unclear which value counts, so the parser is told to
    // refuse it.
    options.duplicateKeys = corvane_json::DuplicateKeys::Reject;
    auto tree = corvane_json::parse_json_tree(text, options);
    if (!tree.ok()) return NotificationsV2Error::InvalidLedger;
    NotificationDecisionLedgerV2Wire wire;
    try {
        wire = read_wire(tree.value());
    } catch (const Refused&) {
        return NotificationsV2Error::InvalidLedger;
    } catch (const nlohmann::json::exception&) {
        return NotificationsV2Error::InvalidLedger;
    }
    if (wire.deviceDigest != deviceDigest) return NotificationsV2Error::InvalidLedger;
    return fromWire(std::move(wire));
}

// The rule version is not tested: a ledger with another one is accepted and keeps its number until
// prune sets the current one. Entries are checked but not sorted.
NotificationsV2Result<NotificationDecisionLedgerV2> NotificationDecisionLedgerV2::fromWire(
    NotificationDecisionLedgerV2Wire wire) {
    constexpr auto invalid = NotificationsV2Error::InvalidLedger;
    if (wire.schemaVersion != kLedgerSchemaVersion) return invalid;
    if (!is_engine_digest(wire.deviceDigest)) return invalid;
    if (wire.posts.size() > kMaxLedgerPosts || wire.groups.size() > kMaxLedgerGroups ||
        wire.samples.size() > kMaxLedgerSamples)
        return invalid;
    for (const auto& s : wire.samples) {
        // read_u16 lets through up to 65535, so the 100 % limit for samples is held here: 10000
        // passes, 10001 refuses the ledger.
        if (!is_engine_digest(s.windowDigest) || s.basisPoints > 10000) return invalid;
    }
    for (const auto& p : wire.posts) {
        if (!is_engine_digest(p.keyDigest) || !is_engine_digest(p.groupDigest)) return invalid;
    }
    for (const auto& g : wire.groups) {
        if (!is_engine_digest(g.groupDigest)) return invalid;
    }
    return NotificationDecisionLedgerV2(std::move(wire));
}

NotificationsV2Result<std::string> NotificationDecisionLedgerV2::toJson() const {
    try {
        return corvane_json::write_compact_json(document<ordered_json>(*this));
    } catch (const std::exception&) {
        return NotificationsV2Error::Canonicalization;
    }
}

// The canonical form sorts object members but leaves arrays as they are, so equal entries give
// equal bytes only when the lists are in the same order, which canonicalize provides.
NotificationsV2Result<std::string> NotificationDecisionLedgerV2::canonicalJsonBytes() const {
    try {
        auto bytes = corvane_json::canonical_json_bytes(document<json>(*this));
        if (!bytes.ok()) return NotificationsV2Error::Canonicalization;
        return std::move(bytes).value();
    } catch (const std::exception&) {
        return NotificationsV2Error::Canonicalization;
    }
}

bool NotificationDecisionLedgerV2::hasPost(std::string_view keyDigest) const {
    return std::any_of(wire_.posts.begin(), wire_.posts.end(),
                       [&](const NotificationLedgerPostV2& p) { return p.keyDigest == keyDigest; });
}

// The pointer aims into wire_.groups. Use it before the next change, since an append, sort or
// erase can leave it dangling or on another group.
const NotificationLedgerGroupV2* NotificationDecisionLedgerV2::group(std::string_view groupDigest) const {
    for (const auto& g : wire_.groups)
        if (g.groupDigest == groupDigest) return &g;
    return nullptr;
}

const NotificationWindowSampleV2* NotificationDecisionLedgerV2::sample(std::string_view windowDigest) const {
    for (const auto& s : wire_.samples)
        if (s.windowDigest == windowDigest) return &s;
    return nullptr;
}

// A new entry goes to the back, out of digest order, and the reference holds only until the list
// grows or is sorted. The methods below therefore finish their edits before calling canonicalize.
NotificationLedgerGroupV2& NotificationDecisionLedgerV2::groupEntry(std::string_view groupDigest,
                                                                    NotificationEventV2 event) {
    for (auto& g : wire_.groups)
        if (g.groupDigest == groupDigest) return g;
    NotificationLedgerGroupV2 fresh;
    fresh.groupDigest = std::string(groupDigest);
    fresh.event = event;
    wire_.groups.push_back(std::move(fresh));
    return wire_.groups.back();
}

// Adds the post and updates its group together. The group is disarmed and takes over the given
// episode start, so nullopt clears a stored one. No count limit applies here; the list may exceed
// 512 until prune runs.
void NotificationDecisionLedgerV2::recordPost(std::string keyDigest, std::string groupDigest,
                                              NotificationEventV2 event, std::optional<std::uint16_t> levelBasisPoints,
                                              std::uint8_t escalationLevel, Instant postedAt,
                                              std::optional<Instant> episodeStart) {
    // groupDigest is copied, not moved, because groupEntry still needs it.
    wire_.posts.push_back(
        NotificationLedgerPostV2{std::move(keyDigest), groupDigest, event, levelBasisPoints, escalationLevel, postedAt});
    auto& g = groupEntry(groupDigest, event);
    // The stored level only climbs: after 8000, a post at 9500 stores 9500, while one at 5000 or
    // without a level leaves 8000. rearmGroup clears it.
    if (levelBasisPoints && (!g.lastLevelBasisPoints || *levelBasisPoints > *g.lastLevelBasisPoints))
        g.lastLevelBasisPoints = levelBasisPoints;
    g.escalationLevel = escalationLevel;
    g.armed = false;
    g.episodeStartedAt = episodeStart;
    g.lastPostedAt = postedAt;
    canonicalize();
}

// Forgets the level, escalation and last post time but keeps episodeStartedAt. Without a last post
// time the group is among the first that prune drops when there are too many. The posts themselves
// stay, so hasPost still finds them.
void NotificationDecisionLedgerV2::rearmGroup(std::string_view groupDigest, NotificationEventV2 event) {
    auto& g = groupEntry(groupDigest, event);
    g.lastLevelBasisPoints.reset();
    g.escalationLevel = 0;
    g.armed = true;
    g.lastPostedAt.reset();
    canonicalize();
}

// Unlike rearmGroup, this keeps the last level, the escalation level and the last post time, and
// clears the episode start instead.
void NotificationDecisionLedgerV2::closeEpisode(std::string_view groupDigest, NotificationEventV2 event) {
    auto& g = groupEntry(groupDigest, event);
    g.armed = true;
    g.episodeStartedAt.reset();
    canonicalize();
}

void NotificationDecisionLedgerV2::openEpisode(std::string_view groupDigest, NotificationEventV2 event, Instant start) {
    auto& g = groupEntry(groupDigest, event);
    // The first start wins: opening again changes nothing until closeEpisode clears the start or
    // recordPost overwrites it.
    if (!g.episodeStartedAt) g.episodeStartedAt = start;
    canonicalize();
}

void NotificationDecisionLedgerV2::recordSample(std::string windowDigest, std::uint16_t basisPoints,
                                                Instant observedAt, std::optional<Instant> resetAt) {
    for (auto& s : wire_.samples) {
        if (s.windowDigest != windowDigest) continue;
        // An older observation never replaces a newer one.
        if (observedAt >= s.observedAt) {
            // Equal times replace too, so the last call wins. A nullopt resetAt clears the earlier
            // reset time.
            s.basisPoints = basisPoints;
            s.observedAt = observedAt;
            s.resetAt = resetAt;
        }
        canonicalize();
        return;
    }
    wire_.samples.push_back(NotificationWindowSampleV2{std::move(windowDigest), basisPoints, observedAt, resetAt});
    // Samples are held to their limit on insertion. With 256 stored, a 257th drops the one
    // observed earliest, which may be the sample just added.
    while (wire_.samples.size() > kMaxLedgerSamples) {
        auto oldest = std::min_element(wire_.samples.begin(), wire_.samples.end(),
                                       [](const NotificationWindowSampleV2& a, const NotificationWindowSampleV2& b) {
                                           if (a.observedAt != b.observedAt) return a.observedAt < b.observedAt;
                                           return a.windowDigest < b.windowDigest;
                                       });
        wire_.samples.erase(oldest);
    }
    canonicalize();
}

// Both instants are shifted before the days are compared. With an offset of 120, a post at 23:30
// UTC counts at 01:30 of the next local day.
std::uint32_t NotificationDecisionLedgerV2::postsOnLocalDay(Instant now, std::int32_t utcOffsetMinutes) const {
    const auto shift = std::chrono::minutes(utcOffsetMinutes);
    // floor rounds towards the past, so instants before 1970 also land on their own day instead of
    // being pulled towards day zero.
    const auto today = std::chrono::floor<std::chrono::days>(now + shift);
    std::uint64_t count = 0;
    for (const auto& p : wire_.posts) {
        if (std::chrono::floor<std::chrono::days>(p.postedAt + shift) == today) ++count;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::uint32_t>::max()));
}

// Ageing out comes first, so the count limits cut only from what is still retained. Groups are
// limited by count, not age, and can outlive their posts.
void NotificationDecisionLedgerV2::prune(Instant now) {
    const Instant cutoff = now - std::chrono::seconds(kLedgerRetentionSeconds);
    // Only posts strictly before the cutoff go; one made exactly 45 days before now stays.
    std::erase_if(wire_.posts, [&](const NotificationLedgerPostV2& p) { return p.postedAt < cutoff; });
    std::erase_if(wire_.samples, [&](const NotificationWindowSampleV2& s) { return s.observedAt < cutoff; });
    // The sort puts the earliest posts in front, where the cut below takes them: of 515 posts the
    // first 3 go.
    canonicalize();
    if (wire_.posts.size() > kMaxLedgerPosts)
        wire_.posts.erase(wire_.posts.begin(),
                          wire_.posts.begin() + static_cast<std::ptrdiff_t>(wire_.posts.size() - kMaxLedgerPosts));
    if (wire_.groups.size() > kMaxLedgerGroups) {
        // Never-posted groups go first, then the longest unposted.
        std::stable_sort(wire_.groups.begin(), wire_.groups.end(),
                         [](const NotificationLedgerGroupV2& a, const NotificationLedgerGroupV2& b) {
                             if (a.lastPostedAt != b.lastPostedAt) {
                                 if (!a.lastPostedAt) return true;
                                 if (!b.lastPostedAt) return false;
                                 return *a.lastPostedAt < *b.lastPostedAt;
                             }
                             return a.groupDigest < b.groupDigest;
                         });
        wire_.groups.erase(wire_.groups.begin(),
                           wire_.groups.begin() + static_cast<std::ptrdiff_t>(wire_.groups.size() - kMaxLedgerGroups));
        // The cut needed the groups ordered by post time; this restores the order by digest.
        canonicalize();
    }
    wire_.ruleVersion = kRuleVersion;
}

// The sorts are stable, so entries with equal keys keep their relative order.
void NotificationDecisionLedgerV2::canonicalize() {
    std::stable_sort(wire_.posts.begin(), wire_.posts.end(), post_less);
    std::stable_sort(wire_.groups.begin(), wire_.groups.end(),
                     [](const NotificationLedgerGroupV2& a, const NotificationLedgerGroupV2& b) {
                         return a.groupDigest < b.groupDigest;
                     });
    std::stable_sort(wire_.samples.begin(), wire_.samples.end(),
                     [](const NotificationWindowSampleV2& a, const NotificationWindowSampleV2& b) {
                         return a.windowDigest < b.windowDigest;
                     });
}

// Lists are compared position by position, so the same entries in another order are unequal. That
// can happen between a ledger that was only read and one that was changed.
bool NotificationDecisionLedgerV2::operator==(const NotificationDecisionLedgerV2& other) const {
    const auto& a = wire_;
    const auto& b = other.wire_;
    return a.schemaVersion == b.schemaVersion && a.ruleVersion == b.ruleVersion && a.deviceDigest == b.deviceDigest &&
           a.posts == b.posts && a.groups == b.groups && a.samples == b.samples;
}

}  // namespace corvane_notifications
