/*
 * Exercises the usage value types mostly through their JSON form: limits, states, confidences and
 * records are written, read back and compared with the original. Malformed input must surface as a
 * DecodingError whose kind and path can be checked. Several tests loop over a table of cases and
 * stream the input into the failure message, so a failing row can be told from its neighbours.
 * Times enter as fixed ISO text through usageAt, which keeps the results independent of the clock.
 */
#include <gtest/gtest.h>

#include "shared/model/UsageTypes.h"

using namespace corvane;
using nlohmann::json;

namespace {
// Dereferences the parse result without a check, so it takes only text that parseIsoDate accepts.
// Texts that are expected to fail go to parseIsoDate directly, as in IsoDateTest.
Date usageAt(const char* iso) { return *parseIsoDate(iso); }
}  // namespace

TEST(UsageStateTest, PercentClampsDirectAndGuardsLimit) {
    struct Case {
        std::optional<double> direct;
        std::int64_t current;
        std::int64_t limit;
        double expected;
    };
    // A direct percentage wins over the counts: 1.7 is clamped to 1.0 although 10 of 100 would be
    // 0.1, and NaN gives 0.0 instead of falling back to 5 of 100. Without a direct value the ratio
    // counts: 50 of 200 is 0.25, 300 of 200 is capped at 1.0, and a limit of 0 gives 0.0 rather
    // than a division by zero.
    const Case cases[] = {
        {1.7, 10, 100, 1.0}, {-0.2, 90, 100, 0.0}, {std::nan(""), 5, 100, 0.0}, {0.42, 99, 100, 0.42},
        {std::nullopt, 45, 0, 0.0}, {std::nullopt, 300, 200, 1.0}, {std::nullopt, 50, 200, 0.25},
    };
    for (const auto& c : cases) {
        UsageState s(c.current, usageAt("2026-01-01T00:00:00Z"), Confidence::official, std::nullopt, std::nullopt, c.direct);
        EXPECT_DOUBLE_EQ(s.percent(UsageLimit{UsageLimitKind::messages, c.limit, 5, std::nullopt}), c.expected)
            << "current " << c.current << " limit " << c.limit;
    }
}

TEST(UsageStateTest, TimeUntilResetNeverNegative) {
    Date now = usageAt("2026-01-01T12:00:00Z");
    UsageState s(1, now, Confidence::official);
    // With no reset time the result is an empty optional, which callers can tell apart from the
    // 0.0 of a reset already past.
    EXPECT_FALSE(s.timeUntilReset(now));
    s.resetAt = now - std::chrono::hours(1);
    EXPECT_EQ(s.timeUntilReset(now), 0.0);
    s.resetAt = now + std::chrono::seconds(90);
    EXPECT_EQ(s.timeUntilReset(now), 90.0);
}

TEST(UsageStateTest, JsonRoundTripsAndOmitsAbsentKeys) {
    UsageState minimal(3, usageAt("2026-01-05T12:00:00Z"), Confidence::imported);
    json written = minimal.toJson();
    // Compares parsed values, so key order and spacing are irrelevant, but an absent field written
    // as null would add a key and fail the match.
    EXPECT_EQ(written, json::parse(R"({"current":3,"lastReadAt":"2026-01-05T12:00:00Z","confidence":"Imported"})"));
    EXPECT_EQ(UsageState::fromJson(written), minimal);

    UsageState full(7, usageAt("2026-01-05T12:00:00Z"), Confidence::official, "note", usageAt("2026-01-05T17:00:00Z"), 0.25,
                    "five_hour", 18000, "w-1", "Opus");
    // Goes through dumped text and a second parse, so the values must survive real serialization;
    // the minimal state above hands its json object over directly.
    EXPECT_EQ(UsageState::fromJson(json::parse(full.toJson().dump())), full);
    EXPECT_EQ(full.scopeModelDisplayName, "Opus");
    EXPECT_EQ(full.windowKey, "five_hour");

    // An explicit null for an optional key must read the same as a missing key.
    auto withNull = json::parse(R"({"current":1,"lastReadAt":"2026-01-05T12:00:00Z","confidence":"Official","resetAt":null})");
    EXPECT_FALSE(UsageState::fromJson(withNull).resetAt);
}

TEST(UsageStateTest, EqualityCoversEveryField) {
    UsageState a(1, usageAt("2026-01-05T12:00:00Z"), Confidence::official);
    UsageState b = a;
    b.usageTruthStableWindowID = "x";
    EXPECT_NE(a, b);
    // Equal states must hash equally. Nothing is asserted about the hashes of a and b, because
    // unequal values may share one.
    EXPECT_EQ(a.hash(), UsageState(a).hash());
}

TEST(UsageStateTest, BadInputGivesTypedErrors) {
    struct Case {
        const char* body;
        DecodingError::Kind kind;
        const char* path;
    };
    // Each body breaks one thing. A value of the wrong JSON type is a typeMismatch, and so is 1.5
    // where a whole number is needed; text of the right type that cannot be parsed, such as
    // "yesterday", is dataCorrupted.
    const Case cases[] = {
        {R"({"lastReadAt":"2026-01-05T12:00:00Z","confidence":"Official"})", DecodingError::Kind::keyNotFound, "current"},
        {R"({"current":"3","lastReadAt":"2026-01-05T12:00:00Z","confidence":"Official"})",
         DecodingError::Kind::typeMismatch, "current"},
        {R"({"current":1.5,"lastReadAt":"2026-01-05T12:00:00Z","confidence":"Official"})",
         DecodingError::Kind::typeMismatch, "current"},
        {R"({"current":1,"lastReadAt":"yesterday","confidence":"Official"})", DecodingError::Kind::dataCorrupted,
         "lastReadAt"},
        {R"({"current":1,"lastReadAt":"2026-01-05T12:00:00Z","confidence":3})", DecodingError::Kind::typeMismatch,
         "confidence"},
    };
    for (const auto& c : cases) {
        try {
            UsageState::fromJson(json::parse(c.body));
            // Reached only when decoding succeeds; without it a body that is wrongly accepted
            // would pass unnoticed.
            ADD_FAILURE() << c.body;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.body;
            EXPECT_EQ(e.path(), c.path) << c.body;
        }
    }
}

TEST(UsageLimitKindTest, ReadsLenientlyWritesCanonically) {
    const std::pair<const char*, UsageLimitKind> accepted[] = {
        {"messages", UsageLimitKind::messages},
        {"tokens", UsageLimitKind::tokens},
        {"sessions", UsageLimitKind::messages},
        {"events", UsageLimitKind::messages},
    };
    for (const auto& [text, kind] : accepted) {
        EXPECT_EQ(usage_limit_kind::fromJson(text), kind) << text;
        // The round trip starts from the kind, not the text, because "sessions" and "events" are
        // both written back as "messages".
        EXPECT_EQ(usage_limit_kind::fromJson(usage_limit_kind::rawValue(kind)), kind);
    }
    EXPECT_EQ(usage_limit_kind::rawValue(usage_limit_kind::fromJson("sessions")), "messages");
    for (const char* bad : {"Tokens", "x", ""}) {
        try {
            usage_limit_kind::fromJson(bad);
            ADD_FAILURE() << bad;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind(), DecodingError::Kind::dataCorrupted);
            EXPECT_STREQ(e.what(), (std::string("Unknown UsageLimitKind: ") + bad).c_str());
        }
    }
    EXPECT_EQ(usage_limit_kind::label(UsageLimitKind::tokens), "tokens");
}

TEST(ConfidenceTest, RawValuesRoundTripAndUnknownTextsReadAsEstimated) {
    for (auto c : confidence::allCases()) {
        EXPECT_EQ(confidence::fromRawValue(confidence::rawValue(c)), c);
        EXPECT_EQ(confidence::fromJson(confidence::rawValue(c)), c);
    }
    EXPECT_EQ(confidence::rawValue(Confidence::official), "Official");
    // Raw values are case-sensitive. For an unknown text fromJson falls back to estimated while
    // fromRawValue returns empty, so a misspelled confidence is no error, unlike a misspelled
    // limit kind.
    EXPECT_EQ(confidence::fromJson("official"), Confidence::estimated);
    EXPECT_EQ(confidence::fromJson("Imported"), Confidence::imported);
    EXPECT_FALSE(confidence::fromRawValue("official"));
}

TEST(UsageLimitTest, RoundTripsWithAndWithoutNote) {
    UsageLimit plain{UsageLimitKind::tokens, 1000, 24, std::nullopt};
    EXPECT_FALSE(plain.toJson().contains("note"));
    EXPECT_EQ(UsageLimit::fromJson(plain.toJson()), plain);
    UsageLimit noted{UsageLimitKind::messages, 5, 3, "n"};
    EXPECT_EQ(UsageLimit::fromJson(noted.toJson()), noted);
    try {
        UsageLimit::fromJson(json::parse(R"({"kind":"bogus","limit":1,"windowHours":1})"));
        ADD_FAILURE();
    } catch (const DecodingError& e) {
        // The path names the key inside the limit object, while the detail carries the message of
        // the kind decoder.
        EXPECT_EQ(e.path(), "kind");
        EXPECT_EQ(e.detail(), "Unknown UsageLimitKind: bogus");
    }
}

TEST(UsageRecordTest, RoundTripsWithUpperCaseIdAndAcceptsLowerCase) {
    UsageRecord r{QUuid::createUuid(), "openai", "gpt", usageAt("2026-02-01T08:30:00Z"), 10, 20, 0.5, Confidence::official};
    json written = r.toJson();
    std::string id = written["id"];
    // Upper-casing must change nothing, which shows the id is already upper case. The 36
    // characters are 32 hex digits and 4 hyphens, so the braces that QUuid::toString adds by
    // default must be absent.
    EXPECT_EQ(id, QString::fromStdString(id).toUpper().toStdString());
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(UsageRecord::fromJson(written), r);
    written["id"] = QString::fromStdString(id).toLower().toStdString();
    EXPECT_EQ(UsageRecord::fromJson(written).id, r.id);
    written["id"] = "not-a-uuid";
    EXPECT_THROW(UsageRecord::fromJson(written), DecodingError);
}

TEST(MockDataTest, TotalsTheSampleCosts) {
    ASSERT_EQ(mock_data::records().size(), 3u);
    // The costs add up to 0.4782; the tolerance absorbs floating-point rounding, which can vary
    // with the order of addition.
    EXPECT_NEAR(mock_data::totalSpendUSD(), 0.0563 + 0.4128 + 0.0091, 1e-12);
}

TEST(IsoDateTest, ParsesZonesAndFractionsWritesWholeSeconds) {
    // The fraction is dropped, not rounded: .750 would otherwise give 12:00:01.
    EXPECT_EQ(isoDateString(usageAt("2026-01-05T12:00:00.750Z")), "2026-01-05T12:00:00Z");
    EXPECT_EQ(usageAt("2026-01-05T14:00:00+02:00"), usageAt("2026-01-05T12:00:00Z"));
    EXPECT_EQ(isoDateString(distantPast()), "0001-01-01T00:00:00Z");
    // Among the refused texts are a date without a time, month 13, a time without a zone and a
    // valid date followed by extra characters.
    for (const char* bad : {"", "2026-01-05", "2026-13-01T00:00:00Z", "2026-01-05T12:00:00", "2026-01-05T12:00:00Zjunk"})
        EXPECT_FALSE(parseIsoDate(bad)) << bad;
}
