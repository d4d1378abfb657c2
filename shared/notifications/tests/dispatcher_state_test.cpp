/*
 * Checks what the dispatcher's State keeps between processes: documents are planted or saved in
 * the test's storage, then read back raw or through a second State. Loading has to cope with
 * malformed values, and saving rewrites the documents and drops old window crossings. The
 * remaining tests pin the text of the keys and the arithmetic that restores earlier percentages.
 */
#include "dispatcher_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace corvane {
namespace {

namespace D = NotificationDispatcher;
using testing::at;
using testing::noon;

class DispatcherStateTest : public testing::DispatcherFixture {
protected:
    // Gives a null JSON value when the key is absent, and throws if the stored bytes are not JSON.
    nlohmann::json stored(const char* key) {
        const auto data = defaults().dataValue(key);
        return data ? nlohmann::json::parse(data->toStdString()) : nlohmann::json();
    }
    // Writes raw text, so a test can plant documents that saving would not produce.
    void store(const char* key, const std::string& json) { defaults().setData(key, QByteArray::fromStdString(json)); }
};

TEST_F(DispatcherStateTest, BudgetDocumentKeepsOnlyKeysThatReadAsNumbersAndWritesThemBack) {
    // The whole key has to read as a number. The leading space in the last one is enough to reject
    // it, though common parsers such as strtod would skip it.
    store(D::Keys::lastBudgetCrossing, R"({"0.8": 700000000, "abc": 700000001, " 0.5": 700000002})");
    auto state = makeState();
    state.ensureLoaded();
    ASSERT_EQ(state.lastBudgetCrossing.size(), 1u);
    EXPECT_EQ(secondsSinceReferenceDate(state.lastBudgetCrossing.at(0.8)), 700000000);
    state.saveCrossings(noon());
    // Saving rewrites the whole document, so the rejected keys disappear from storage. The
    // remaining date lies years before noon(), yet it stays: the age limit on window crossings
    // does not apply here.
    EXPECT_EQ(stored(D::Keys::lastBudgetCrossing), nlohmann::json::parse(R"({"0.8": 700000000.0})"));

    state.lastBudgetCrossing = {{0.5, noon()}, {1.0, noon()}};
    state.saveCrossings(noon());
    const auto written = stored(D::Keys::lastBudgetCrossing);
    // A whole threshold keeps its decimal, "1.0" and not "1".
    EXPECT_TRUE(written.contains("0.5") && written.contains("1.0")) << written.dump();
    EXPECT_EQ(D::thresholdText(0.95), "0.95");
}

TEST_F(DispatcherStateTest, MistypedStoredValuesLoadEmpty) {
    defaults().setString(D::Keys::authEpisodes, "claude");
    store(D::Keys::lastWindowCrossing, R"({"k": "yesterday"})");
    defaults().setDictionary(D::Keys::bankedResetCounts, {{"claude", 2}, {"codex", "three"}});
    auto state = makeState();
    state.ensureLoaded();
    EXPECT_TRUE(state.authEpisodes.empty());
    EXPECT_TRUE(state.lastWindowCrossing.empty());
    // One mistyped count discards the whole dictionary, including the valid 2 for claude, whereas
    // the budget document above loses just the bad entries.
    EXPECT_TRUE(state.loadBankedResetCounts().empty());
    state.saveBankedResetCounts({{"claude", 3}});
    EXPECT_EQ(state.loadBankedResetCounts(), (std::map<std::string, std::int64_t>{{"claude", 3}}));
}

TEST_F(DispatcherStateTest, ExpectedResetsFollowTheAnnouncedTimeAndKeepTheFirstSighting) {
    auto state = makeState();
    const Date r1 = noon() + std::chrono::hours(2), r2 = noon() + std::chrono::hours(3);
    D::trackExpectedReset(state, "a|b", "c|d", r1, noon());
    // A pipe inside a name becomes a slash, leaving the pipe as the separator between the two
    // parts.
    EXPECT_TRUE(state.expectedResets.contains("a/b|c/d"));
    const Date later = noon() + std::chrono::minutes(5);
    D::trackExpectedReset(state, "a|b", "c|d", r2, later);
    // A different reset time starts a new observation, so observedAt moves to 12:05. Seeing the
    // same time again at 12:10 leaves it there.
    EXPECT_EQ(state.expectedResets.at("a/b|c/d"), (D::ExpectedResetObservation{r2, later}));
    D::trackExpectedReset(state, "a|b", "c|d", r2, later + std::chrono::minutes(5));
    EXPECT_EQ(state.expectedResets.at("a/b|c/d").observedAt, later);

    // Stored with both number keys, read back by the next process.
    auto providers = std::vector<Provider>{testing::subscription("claude", "Claude",
                                                                 {{"five_hour", testing::window(0.3, noon(), r1)},
                                                                  {"seven_day", testing::window(0.3, noon(), noon())}})};
    D::trackExpectedResets(state, providers, noon());
    auto next = makeState();
    next.ensureLoaded();
    EXPECT_TRUE(next.expectedResets.contains("claude|five_hour"));
    EXPECT_FALSE(next.expectedResets.contains("claude|seven_day"));  // reset already due
    EXPECT_TRUE(stored(D::Keys::expectedResets)["claude|five_hour"].contains("observedAt"));
}

TEST_F(DispatcherStateTest, KeyTokens) {
    EXPECT_EQ(D::expectedResetKey("a|b", "c|d"), "a/b|c/d");
    // 150 s is two and a half minutes, and the token drops the fraction.
    EXPECT_EQ(D::resetMinuteToken(at(150)), "2");
    EXPECT_EQ(D::resetMinuteToken(std::nullopt), "none");
    // Without a reset time the day stands in: 129600 s is one and a half days after 1970, hence
    // d1.
    EXPECT_EQ(D::windowEpisodeToken(std::nullopt, at(86400 + 43200)), "d1");
    EXPECT_EQ(D::limitRenewalKey("a|b", "w", std::nullopt), "limit_renewed|a/b|w|none");
    EXPECT_EQ(D::predictiveKey("s", "w", std::nullopt, "near"), "predictive|s|w|rolling|near");
    // Unlike the expected-reset and renewal keys, this one leaves the pipe in the name as it is.
    EXPECT_EQ(D::limitForecastKey("a|b", "w", at(120)), "limit_forecast|a|b|w|2");
}

TEST_F(DispatcherStateTest, PreviousPercentsRestoreTheReadingBeforeTheLatestChange) {
    const std::map<std::string, double> menuBar{{"claude|five_hour", 0.62}};
    const MenuBarUsageChange change{"claude", "five_hour", 0.05, 0.62};
    // 0.62 less the change of 0.05 gives 0.57, compared with a tolerance because binary
    // subtraction is not exact.
    EXPECT_NEAR(D::previousPercents(menuBar, change, std::nullopt).at("claude|five_hour"), 0.57, 1e-12);
    const std::map<std::string, double> passed{{"x|y", 0.1}};
    // Percentages handed in explicitly win, and the change is not subtracted from them.
    EXPECT_EQ(D::previousPercents(menuBar, change, passed), passed);
}

TEST_F(DispatcherStateTest, OldWindowCrossingsAreDroppedAtTheNextSave) {
    auto state = makeState();
    // Ages count back from the date given to saveCrossings. The second State shows what was really
    // stored, not what the first still has in memory.
    state.lastWindowCrossing = {{"old", noon() - std::chrono::days(41)}, {"recent", noon() - std::chrono::days(39)}};
    state.saveCrossings(noon());
    auto next = makeState();
    next.ensureLoaded();
    EXPECT_FALSE(next.lastWindowCrossing.contains("old"));
    EXPECT_TRUE(next.lastWindowCrossing.contains("recent"));
}

}  // namespace
}  // namespace corvane
