// The ledger document: its strict file form and the trims of its lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/rules/NotificationsV2Document.h"

namespace corvane {
namespace {

using Outcome = NotificationsV2AuditRow::Outcome;
using Divergence = NotificationsV2ShadowRecord::Divergence;

Date documentAt(const char* text) { return *parseIsoDate(text); }

// n shows twice: as the digest prefix, by which the tests tell rows apart, and as seconds added to
// 07:05:09, so row(1) is dated 07:05:10 and a higher n is newer.
NotificationsV2AuditRow row(int n) {
    NotificationsV2AuditRow r;
    r.eventID = "usage.threshold";
    r.decidedAt = documentAt("2025-03-01T07:05:09Z") + std::chrono::seconds(n);
    r.keyDigestPrefix = std::to_string(n);
    return r;
}

// Both ends are included, oldest first, the order in which appendAudit takes a batch.
std::vector<NotificationsV2AuditRow> rows(int first, int last) {
    std::vector<NotificationsV2AuditRow> out;
    for (int n = first; n <= last; ++n) out.push_back(row(n));
    return out;
}

std::vector<std::string> prefixes(const std::vector<NotificationsV2AuditRow>& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.keyDigestPrefix);
    return out;
}

std::vector<std::string> descending(int from, int to) {
    std::vector<std::string> out;
    for (int n = from; n >= to; --n) out.push_back(std::to_string(n));
    return out;
}

// Holds escalationLevel, deferredUntil and canonicalOutcome once set and at least once left out,
// so both written forms occur. The undecodable cases below search its encoded text for exact
// values; a change here must keep those findable.
NotificationsV2Document fullDocument() {
    NotificationsV2Document d;
    d.deviceDigest = "device-digest";
    d.ledger = R"({"opaque":[1,2]})";
    NotificationsV2AuditRow posted = row(1);
    posted.delivered = true;
    posted.escalationLevel = 2;
    NotificationsV2AuditRow quiet = row(2);
    quiet.outcome = Outcome::quietHours;
    quiet.shadow = true;
    quiet.deferredUntil = documentAt("2025-03-01T22:00:00Z");
    NotificationsV2AuditRow plain = row(3);
    plain.outcome = Outcome::suppressedByLimitReached;
    d.audit = {posted, quiet, plain};
    NotificationsV2ShadowRecord record;
    record.recordedAt = documentAt("2025-03-02T00:00:01Z");
    record.compared = 4;
    record.agreements = 3;
    record.unmappedLegacy = 1;
    record.divergences = {Divergence{"usage.threshold", Divergence::Kind::canonicalOnly, "abc", Outcome::capped, true},
                          Divergence{"wallet.resetGranted", Divergence::Kind::legacyOnly, "def", std::nullopt, false}};
    d.shadowLog = {record};
    return d;
}

// At the top level an absent or null key takes its default. Within a row a null for a required key
// is refused, as the cases further down show.
TEST(RulesDocument, AnEmptyObjectIsVersionOneWithNothingInIt) {
    const auto d = NotificationsV2Document::decode("{}");
    EXPECT_EQ(d.schemaVersion, 1);
    EXPECT_EQ(d.deviceDigest, "");
    EXPECT_EQ(d.ledger, "");
    EXPECT_TRUE(d.audit.empty());
    EXPECT_TRUE(d.shadowLog.empty());
    // Null stands for absent at the top level; unknown keys are ignored.
    EXPECT_EQ(NotificationsV2Document::decode(R"({"schemaVersion":null,"audit":null,"extra":[1]})"), d);
}

TEST(RulesDocument, WritesCompactlyLeavesOutEmptyOptionalsAndReadsItselfBack) {
    const auto d = fullDocument();
    const std::string text = d.encoded();
    // No value in fullDocument holds a line break or a colon with a space, so finding either would
    // mean the writer put it there.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find(": "), std::string::npos);
    EXPECT_EQ(NotificationsV2Document::decode(text), d);

    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["ledger"], d.ledger);  // verbatim, not re-serialised
    EXPECT_EQ(json["audit"][0]["escalationLevel"], 2);
    EXPECT_EQ(json["audit"][1]["deferredUntil"], "2025-03-01T22:00:00Z");
    EXPECT_EQ(json["audit"][1]["outcome"], "quietHours");
    // Row 2 has neither value; the keys are left out, not written as null.
    for (const char* key : {"escalationLevel", "deferredUntil"}) EXPECT_FALSE(json["audit"][2].contains(key)) << key;
    EXPECT_FALSE(json["shadowLog"][0]["divergences"][1].contains("canonicalOutcome"));
    EXPECT_EQ(json["shadowLog"][0]["divergences"][0]["kind"], "canonicalOnly");

    // Dates carry whole seconds only.
    NotificationsV2Document fraction;
    fraction.audit = {row(0)};
    // 07:05:09.750 is written as 07:05:09: the fraction is cut, not rounded to 10.
    fraction.audit[0].decidedAt += std::chrono::milliseconds(750);
    EXPECT_EQ(nlohmann::json::parse(fraction.encoded())["audit"][0]["decidedAt"], "2025-03-01T07:05:09Z");
}

TEST(RulesDocument, OneBadValueAnywhereMakesTheWholeDocumentUndecodable) {
    // The unchanged text must decode first; otherwise the throws below would prove nothing about
    // the value changed.
    const std::string good = fullDocument().encoded();
    ASSERT_NO_THROW(NotificationsV2Document::decode(good));
    // Changes the first match in a copy of the good text. The local documentAt is a position and
    // hides the function of that name. If the text is not found, the failure is recorded and
    // replace then throws std::out_of_range, which ends the test.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        const auto documentAt = text.find(from);
        EXPECT_NE(documentAt, std::string::npos) << from;
        return text.replace(documentAt, from.size(), to);
    };
    // 07:05:10Z is the date of row(1). In the ledger case the old string becomes the value of an
    // unknown key x, which is ignored, so the number 7 is the one thing wrong.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {replaced(R"("outcome":"quietHours")", R"("outcome":"dropped")"), "unknown outcome"},
        {replaced(R"("outcome":"posted")", R"("outcome":"dropped")"), "unknown outcome in the first row"},
        {replaced(R"("kind":"legacyOnly")", R"("kind":"both")"), "unknown kind"},
        {replaced(R"("canonicalOutcome":"capped")", R"("canonicalOutcome":"later")"), "unknown canonical outcome"},
        {replaced("2025-03-01T07:05:10Z", "2025-03-01T07:05:10.250Z"), "fractional date"},
        {replaced("2025-03-01T07:05:10Z", "2025-03-01T07:05:10+00:00"), "offset instead of Z"},
        {replaced("2025-03-01T07:05:10Z", "2025-03-01T07:05:10z"), "lower-case designator"},
        {replaced("2025-03-01T22:00:00Z", "tomorrow"), "optional date in another form"},
        {replaced(R"("delivered":true,)", ""), "required key missing"},
        {replaced(R"("shadow":true)", R"("shadow":null)"), "required key null"},
        {replaced(R"("compared":4)", R"("compared":"4")"), "number as text"},
        {replaced(R"("schemaVersion":1)", R"("schemaVersion":"1")"), "top-level wrong type"},
        {replaced(R"("ledger":)", R"("ledger":7,"x":)"), "ledger not a string"},
        {"[]", "not an object"},
        {"", "no JSON"},
    };
    // The kind of exception is left open; what names the case that failed to throw.
    for (const auto& [text, what] : cases) EXPECT_ANY_THROW(NotificationsV2Document::decode(text)) << what;
}

TEST(RulesDocument, AuditRowsGoNewestFirstAndTrimToTwoHundred) {
    NotificationsV2Document d;
    // The batch comes in oldest first, and its last row ends up at the front.
    d.appendAudit(rows(1, 3));
    EXPECT_EQ(prefixes(d.audit), (std::vector<std::string>{"3", "2", "1"}));

    // 199 old rows + 3: the three new ones, then the 197 newest old ones.
    d.audit.clear();
    d.appendAudit(rows(1, 199));
    d.appendAudit(rows(1001, 1003));
    ASSERT_EQ(d.audit.size(), 200u);
    auto expected = descending(1003, 1001);
    for (auto& p : descending(199, 3)) expected.push_back(p);
    EXPECT_EQ(prefixes(d.audit), expected);

    // One batch of 250: rows 250 down to 51.
    d.audit.clear();
    d.appendAudit(rows(1, 250));
    EXPECT_EQ(prefixes(d.audit), descending(250, 51));

    // A list written elsewhere with 230 rows survives an empty batch; the
    // next batch trims it.
    d.audit = rows(1, 230);
    d.appendAudit({});
    EXPECT_EQ(d.audit.size(), 230u);
    d.appendAudit(rows(500, 500));
    ASSERT_EQ(d.audit.size(), 200u);
    EXPECT_EQ(d.audit.front().keyDigestPrefix, "500");
    // The list set by hand runs from 1 to 230 and stays in that order. Behind row 500 its first
    // 199 rows remain, so the trim goes by position and not by date: the newer rows 200 to 230
    // fall off.
    EXPECT_EQ(d.audit.back().keyDigestPrefix, "199");

    // The result points into the list itself, at the match nearest the front, so it must not be
    // kept across a change to the list.
    EXPECT_EQ(d.latestAuditRow("usage.threshold"), &d.audit.front());
    EXPECT_EQ(d.latestAuditRow("digest.daily"), nullptr);
}

TEST(RulesDocument, ShadowLogKeepsFiftyAndTellsRealDisagreements) {
    NotificationsV2Document d;
    for (int n = 1; n <= 51; ++n) {
        NotificationsV2ShadowRecord r;
        r.compared = n;
        d.appendShadowRecord(r);
    }
    ASSERT_EQ(d.shadowLog.size(), 50u);
    EXPECT_EQ(d.shadowLog.front().compared, 51);
    EXPECT_EQ(d.shadowLog.back().compared, 2);

    // Of the two divergences one is comparable. A record is clean when it has no comparable
    // divergence and no unmapped legacy post; the ones marked not comparable may stay, as both do
    // at the end.
    auto record = fullDocument().shadowLog.front();
    ASSERT_EQ(record.comparableDivergences().size(), 1u);
    EXPECT_EQ(record.comparableDivergences()[0].eventID, "usage.threshold");
    EXPECT_FALSE(record.isClean());
    record.divergences.front().comparable = false;
    EXPECT_TRUE(record.comparableDivergences().empty());
    EXPECT_FALSE(record.isClean());  // an unmapped legacy post remains
    record.unmappedLegacy = 0;
    EXPECT_TRUE(record.isClean());
}

TEST(RulesDocument, KeyDigestPrefixIsTwelveCharacters) {
    EXPECT_EQ(NotificationsV2AuditRow::keyDigestPrefixOf("0123456789abcdef0123"), "0123456789ab");
    EXPECT_EQ(NotificationsV2AuditRow::keyDigestPrefixOf("01234567"), "01234567");
    EXPECT_EQ(NotificationsV2AuditRow::keyDigestPrefixOf(""), "");
    // Characters, not bytes.
    EXPECT_EQ(NotificationsV2AuditRow::keyDigestPrefixOf("ąąąąąąąąąąąąąą"), "ąąąąąąąąąąąą");
}

}  // namespace
}  // namespace corvane
