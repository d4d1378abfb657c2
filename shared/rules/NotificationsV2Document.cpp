/*
 * Turns the device's rules memory into JSON and back, and keeps its two histories bounded.
 * Encoding walks from the document down to audit rows, shadow records and divergences, adding keys
 * in a fixed order; decoding mirrors that walk with one reader per writer, so a key changed on one
 * side has to change on the other. Enum names and dates pass through shared conversion functions
 * in both directions. The append methods put new entries at the front and cut from the back, and
 * the lookup of the latest row depends on that order.
 */
#include "shared/rules/NotificationsV2Document.h"

#include <algorithm>
#include <array>

namespace corvane {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using namespace json_coding;

// The table outcomeFromRawValue searches, so a new outcome needs an entry here as well as a case
// in rawValue. Raise the size together with the entry: an element left without an initializer
// would silently be posted, the enumerator with value 0.
constexpr std::array<NotificationsV2AuditRow::Outcome, 7> kOutcomes = {
    NotificationsV2AuditRow::Outcome::posted,          NotificationsV2AuditRow::Outcome::deduped,
    NotificationsV2AuditRow::Outcome::quietHours,      NotificationsV2AuditRow::Outcome::stale,
    NotificationsV2AuditRow::Outcome::permissionDenied, NotificationsV2AuditRow::Outcome::capped,
    NotificationsV2AuditRow::Outcome::suppressedByLimitReached};

constexpr std::array<NotificationsV2ShadowRecord::Divergence::Kind, 2> kKinds = {
    NotificationsV2ShadowRecord::Divergence::Kind::legacyOnly,
    NotificationsV2ShadowRecord::Divergence::Kind::canonicalOnly};

// A null key is allowed and gives an error with an empty key name. The refused text goes into the
// message.
Date strictDate(const json& value, const char* key) {
    const std::string text = asString(value, key);
    if (auto date = notifications_v2_coding::parseDate(text)) return *date;
    throw DecodingError(DecodingError::Kind::dataCorrupted, key ? key : "",
                        "Expected a date of the form YYYY-MM-DDTHH:MM:SSZ: " + text);
}

Date requireStrictDate(const json& o, const char* key) { return strictDate(require(o, key), key); }

// Only an absent key gives nullopt. A date that is present but malformed still throws, and with it
// the whole document fails to decode.
std::optional<Date> optStrictDate(const json& o, const char* key) {
    if (!has(o, key)) return std::nullopt;
    return strictDate(o.at(key), key);
}

NotificationsV2AuditRow::Outcome decodeOutcome(const json& o, const char* key) {
    return nested(key, [&] {
        return decodeRawValue(require(o, key), "NotificationsV2AuditRow.Outcome",
                              NotificationsV2AuditRow::outcomeFromRawValue);
    });
}

ordered_json auditRowJson(const NotificationsV2AuditRow& row) {
    ordered_json o = ordered_json::object();
    o["eventID"] = row.eventID;
    o["outcome"] = NotificationsV2AuditRow::rawValue(row.outcome);
    o["decidedAt"] = notifications_v2_coding::dateString(row.decidedAt);
    o["keyDigestPrefix"] = row.keyDigestPrefix;
    o["delivered"] = row.delivered;
    o["shadow"] = row.shadow;
    // An unset optional leaves its key out instead of writing null, and auditRowFromJson reads the
    // missing key back as unset.
    if (row.escalationLevel) o["escalationLevel"] = *row.escalationLevel;
    if (row.deferredUntil) o["deferredUntil"] = notifications_v2_coding::dateString(*row.deferredUntil);
    if (row.noNotificationServer) o["noNotificationServer"] = true;
    return o;
}

NotificationsV2AuditRow auditRowFromJson(const json& o) {
    requireObject(o, "NotificationsV2AuditRow");
    NotificationsV2AuditRow row;
    row.eventID = requireString(o, "eventID");
    row.outcome = decodeOutcome(o, "outcome");
    row.decidedAt = requireStrictDate(o, "decidedAt");
    row.keyDigestPrefix = requireString(o, "keyDigestPrefix");
    row.delivered = requireBool(o, "delivered");
    row.shadow = requireBool(o, "shadow");
    row.escalationLevel = optInt64(o, "escalationLevel");
    row.deferredUntil = optStrictDate(o, "deferredUntil");
    // The writer omits this key for false, so absence has to read as false.
    row.noNotificationServer = optBool(o, "noNotificationServer").value_or(false);
    return row;
}

ordered_json divergenceJson(const NotificationsV2ShadowRecord::Divergence& d) {
    ordered_json o = ordered_json::object();
    o["eventID"] = d.eventID;
    o["kind"] = NotificationsV2ShadowRecord::Divergence::rawValue(d.kind);
    o["keyDigestPrefix"] = d.keyDigestPrefix;
    if (d.canonicalOutcome) o["canonicalOutcome"] = NotificationsV2AuditRow::rawValue(*d.canonicalOutcome);
    o["comparable"] = d.comparable;
    return o;
}

NotificationsV2ShadowRecord::Divergence divergenceFromJson(const json& o) {
    requireObject(o, "NotificationsV2ShadowRecord.Divergence");
    NotificationsV2ShadowRecord::Divergence d;
    d.eventID = requireString(o, "eventID");
    d.kind = nested("kind", [&] {
        return decodeRawValue(require(o, "kind"), "NotificationsV2ShadowRecord.Divergence.Kind",
                              NotificationsV2ShadowRecord::Divergence::kindFromRawValue);
    });
    d.keyDigestPrefix = requireString(o, "keyDigestPrefix");
    // decodeOutcome requires its key, so presence is tested first; a divergence without an outcome
    // is valid.
    if (has(o, "canonicalOutcome")) d.canonicalOutcome = decodeOutcome(o, "canonicalOutcome");
    d.comparable = requireBool(o, "comparable");
    return d;
}

ordered_json shadowRecordJson(const NotificationsV2ShadowRecord& r) {
    ordered_json o = ordered_json::object();
    o["recordedAt"] = notifications_v2_coding::dateString(r.recordedAt);
    o["compared"] = r.compared;
    o["agreements"] = r.agreements;
    ordered_json list = ordered_json::array();
    for (const auto& d : r.divergences) list.push_back(divergenceJson(d));
    o["divergences"] = std::move(list);
    o["unmappedLegacy"] = r.unmappedLegacy;
    return o;
}

NotificationsV2ShadowRecord shadowRecordFromJson(const json& o) {
    requireObject(o, "NotificationsV2ShadowRecord");
    NotificationsV2ShadowRecord r;
    r.recordedAt = requireStrictDate(o, "recordedAt");
    r.compared = requireInt64(o, "compared");
    r.agreements = requireInt64(o, "agreements");
    r.divergences = decodeArray(require(o, "divergences"), "divergences", divergenceFromJson);
    r.unmappedLegacy = requireInt64(o, "unmappedLegacy");
    return r;
}

}  // namespace

// ---- audit rows ----

std::string NotificationsV2AuditRow::keyDigestPrefixOf(std::string_view keyDigest) {
    // Characters, not bytes: never cut a UTF-8 sequence.
    std::size_t end = 0;
    // Here end counts bytes and characters counts code points, so the result can be longer than 12
    // bytes: "é" followed by 11 or more ASCII letters ends at byte 13. A combining mark counts as
    // a character of its own.
    for (std::size_t characters = 0; end < keyDigest.size() && characters < keyDigestPrefixLength; ++characters) {
        const auto lead = static_cast<unsigned char>(keyDigest[end]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes; 0xE2
        // >> 4 is 0xE, so 3; 0xF0 >> 3 is 0x1E, so 4. ASCII and stray continuation bytes advance
        // by 1, so the loop always moves on.
        const std::size_t length = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence broken off at the end of the digest would step past it; the minimum stops at
        // the last byte.
        end = std::min(keyDigest.size(), end + length);
    }
    return std::string(keyDigest.substr(0, end));
}

const char* NotificationsV2AuditRow::rawValue(Outcome outcome) {
    switch (outcome) {
    case Outcome::posted: return "posted";
    case Outcome::deduped: return "deduped";
    case Outcome::quietHours: return "quietHours";
    case Outcome::stale: return "stale";
    case Outcome::permissionDenied: return "permissionDenied";
    case Outcome::capped: return "capped";
    case Outcome::suppressedByLimitReached: return "suppressedByLimitReached";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "posted";
}

std::optional<NotificationsV2AuditRow::Outcome> NotificationsV2AuditRow::outcomeFromRawValue(const std::string& text) {
    return caseForRawValue(kOutcomes, rawValue, text);
}

// ---- shadow records ----

const char* NotificationsV2ShadowRecord::Divergence::rawValue(Kind kind) {
    // Any kind other than canonicalOnly is written as legacyOnly, so a third kind needs its own
    // branch here and an entry in kKinds.
    return kind == Kind::canonicalOnly ? "canonicalOnly" : "legacyOnly";
}

std::optional<NotificationsV2ShadowRecord::Divergence::Kind> NotificationsV2ShadowRecord::Divergence::kindFromRawValue(
    const std::string& text) {
    return caseForRawValue(kKinds, rawValue, text);
}

std::vector<NotificationsV2ShadowRecord::Divergence> NotificationsV2ShadowRecord::comparableDivergences() const {
    std::vector<Divergence> out;
    std::copy_if(divergences.begin(), divergences.end(), std::back_inserter(out),
                 [](const Divergence& d) { return d.comparable; });
    return out;
}

// The counts compared and agreements play no part: a record that compared nothing is clean, and so
// is one whose divergences are all not comparable. A single unmapped legacy post is enough to make
// it false.
bool NotificationsV2ShadowRecord::isClean() const {
    return unmappedLegacy == 0 &&
           std::none_of(divergences.begin(), divergences.end(), [](const Divergence& d) { return d.comparable; });
}

// ---- the document ----

void NotificationsV2Document::appendAudit(const std::vector<NotificationsV2AuditRow>& rows) {
    if (rows.empty()) return;
    // Reversing the batch puts its last row first: rows A, B added to an audit of C give B, A, C.
    std::vector<NotificationsV2AuditRow> next(rows.rbegin(), rows.rend());
    next.insert(next.end(), audit.begin(), audit.end());
    // Cuts the oldest rows: 199 kept plus 3 new make 202, and the last two go. A batch of more
    // than 200 loses its own earliest rows too.
    if (next.size() > auditLimit) next.resize(auditLimit);
    audit = std::move(next);
}

void NotificationsV2Document::appendShadowRecord(const NotificationsV2ShadowRecord& record) {
    shadowLog.insert(shadowLog.begin(), record);
    if (shadowLog.size() > shadowLogLimit) shadowLog.resize(shadowLogLimit);
}

// The first match is the latest by position; decidedAt is not compared. The pointer refers into
// audit, so do not keep it across appendAudit. Null means no row has this event.
const NotificationsV2AuditRow* NotificationsV2Document::latestAuditRow(std::string_view eventID) const {
    for (const auto& row : audit)
        if (row.eventID == eventID) return &row;
    return nullptr;
}

ordered_json NotificationsV2Document::toJson() const {
    ordered_json o = ordered_json::object();
    o["schemaVersion"] = schemaVersion;
    o["deviceDigest"] = deviceDigest;
    o["ledger"] = ledger;
    ordered_json rows = ordered_json::array();
    for (const auto& row : audit) rows.push_back(auditRowJson(row));
    o["audit"] = std::move(rows);
    ordered_json records = ordered_json::array();
    for (const auto& record : shadowLog) records.push_back(shadowRecordJson(record));
    o["shadowLog"] = std::move(records);
    return o;
}

// Top-level keys are optional, unlike most row keys, so {} decodes to an empty document of the
// current schema version. Lists longer than the limits are kept whole until the next append, and
// unknown keys are lost when the document is written again.
NotificationsV2Document NotificationsV2Document::fromJson(const json& value) {
    requireObject(value, "NotificationsV2Document");
    NotificationsV2Document document;
    document.schemaVersion = optInt64(value, "schemaVersion").value_or(currentSchemaVersion);
    document.deviceDigest = optString(value, "deviceDigest").value_or("");
    document.ledger = optString(value, "ledger").value_or("");
    if (has(value, "audit")) document.audit = decodeArray(value.at("audit"), "audit", auditRowFromJson);
    if (has(value, "shadowLog"))
        document.shadowLog = decodeArray(value.at("shadowLog"), "shadowLog", shadowRecordFromJson);
    return document;
}

std::string NotificationsV2Document::encoded() const { return toJson().dump(); }

// The bytes must hold exactly one JSON value: empty input or text after the object throws in the
// parser, before fromJson runs.
NotificationsV2Document NotificationsV2Document::decode(std::string_view bytes) {
    return fromJson(json::parse(bytes.begin(), bytes.end()));
}

// ---- dates ----

namespace notifications_v2_coding {

std::string dateString(Date date) { return isoDateString(date); }

// The size test comes first so that positions 10 and 19 exist. "2025-03-01T07:05:09.5Z" has 22
// characters and is refused here.
std::optional<Date> parseDate(std::string_view text) {
    // Exactly "YYYY-MM-DDTHH:MM:SSZ": no fraction, no offset, no lower case.
    if (text.size() != 20 || text[10] != 'T' || text[19] != 'Z') return std::nullopt;
    // The digits and the other separators are left to parseIsoDate; strictDate turns an empty
    // result into its error.
    return parseIsoDate(std::string(text));
}

}  // namespace notifications_v2_coding

}  // namespace corvane
