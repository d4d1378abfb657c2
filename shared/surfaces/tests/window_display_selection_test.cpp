// Window display selection: sanitising, ordering, choosing, applying, JSON,
// and reconciliation through the catalogue's aliases.
#include "shared/surfaces/WindowDisplayCatalog.h"
#include "shared/surfaces/WindowDisplaySelection.h"

#include <gtest/gtest.h>

#include "shared/model/JsonCoding.h"

namespace corvane {
namespace {

using Ids = std::vector<std::string>;
using IdSet = std::set<std::string>;
using Entry = WindowDisplayCatalogEntry;

// Checks the rules by which a selection cleans, orders, hides and stores window ids, and how older
// keys are turned into ids. The first tests work on plain ids passed in as the universe of known
// windows. The last two build aliases from a catalogue and let reconciled() and migrating()
// resolve keys through them. A key that cannot be tied to exactly one id stays pending, so a
// user's choice is not lost.
TEST(WindowDisplaySelection, SanitisingTrimsAndDropsBlanksAndRepeats) {
    EXPECT_EQ(WindowDisplaySelection::sanitizedIDs({" a", "a", "", "b\n"}), (Ids{"a", "b"}));
    const WindowDisplaySelection s({" x ", "x", "\t"}, {" h", "h", " "}, {"p ", ""}, {"", "q", "q"});
    EXPECT_EQ(s.orderedIDs, Ids{"x"});
    EXPECT_EQ(s.hiddenIDs, IdSet{"h"});
    EXPECT_EQ(s.pendingOrderKeys, Ids{"p"});
    EXPECT_EQ(s.pendingHiddenKeys, Ids{"q"});
}

TEST(WindowDisplaySelection, AllIdsPutTheUsersOrderFirstAndKeepUnknownIds) {
    // With no order of the user's own, ids come out ascending and a repeated one appears once.
    EXPECT_EQ(WindowDisplaySelection().allIDs({"c", "a", "b", "a"}), (Ids{"a", "b", "c"}));
    WindowDisplaySelection s({"b", "x"}, {"c"}, {}, {});
    // "b" leads because the user placed it, "x" is passed over as it is not among the ids given,
    // and the rest follow ascending. The hidden "c" is still listed here; only visibleIDs leaves
    // it out.
    EXPECT_EQ(s.allIDs({"c", "a", "b"}), (Ids{"b", "a", "c"}));
    EXPECT_EQ(s.visibleIDs({"c", "a", "b"}), (Ids{"b", "a"}));
    EXPECT_EQ(s.orderedIDs, (Ids{"b", "x"}));  // x stays stored for a returning window
}

TEST(WindowDisplaySelection, SelectHidesTheRestOfTheUniverseOnly) {
    WindowDisplaySelection none({}, {"outside"}, {"p"}, {});
    none.select({}, {"a", "b"});
    // "outside" was hidden before and is not in the universe, so choosing nothing hides "a" and
    // "b" without touching it.
    EXPECT_EQ(none.hiddenIDs, (IdSet{"a", "b", "outside"}));
    EXPECT_EQ(none.pendingOrderKeys, Ids{"p"});

    WindowDisplaySelection s({"a"}, {"b"}, {}, {});
    // Choosing "b" unhides it and puts it first; "a" is hidden but keeps a place in the order.
    // "zz" is not in the universe and is ignored.
    s.select({"b", "zz"}, {"a", "b"});
    EXPECT_EQ(s.hiddenIDs, IdSet{"a"});
    EXPECT_EQ(s.orderedIDs, (Ids{"b", "a"}));

    WindowDisplaySelection fresh;
    fresh.select({"c"}, {"a", "c", "b"});
    EXPECT_EQ(fresh.orderedIDs, (Ids{"c", "a", "b"}));  // unseen ids last, in universe order
}

TEST(WindowDisplaySelection, VisibilityAndShowAll) {
    WindowDisplaySelection s({"a"}, {}, {"po"}, {"ph"});
    // An id that is blank after trimming is ignored, so no empty entry gets into the hidden set.
    s.setVisible("  ", false);
    EXPECT_TRUE(s.hiddenIDs.empty());
    s.setVisible(" b ", false);
    EXPECT_EQ(s.hiddenIDs, IdSet{"b"});
    s.setVisible("b", true);
    EXPECT_TRUE(s.hiddenIDs.empty());
    s.setVisible("a", false);
    s.showAll();
    EXPECT_TRUE(s.hiddenIDs.empty());
    // Pending hidden keys have to go too: one left behind could resolve later and hide a window
    // after the user asked to see them all.
    EXPECT_TRUE(s.pendingHiddenKeys.empty());
    EXPECT_EQ(s.pendingOrderKeys, Ids{"po"});
    EXPECT_EQ(s.orderedIDs, Ids{"a"});
}

TEST(WindowDisplaySelection, ApplyingReordersFiltersAndCollapses) {
    struct Row {
        std::string id;
        int tag;
    };
    // Tag 4 repeats "b" and falls to the earlier row, and "h" is hidden. The empty id and " d" are
    // dropped as well: a row's id is not trimmed to make it fit. That leaves "b", then "a" and "c"
    // ascending, as tags 2, 3, 1.
    const std::vector<Row> rows = {{"c", 1}, {"b", 2}, {"a", 3}, {"b", 4}, {"", 5}, {" d", 6}, {"h", 7}};
    const WindowDisplaySelection s({"b"}, {"h"}, {}, {});
    std::vector<int> tags;
    for (const auto& row : s.applying(rows, &Row::id)) tags.push_back(row.tag);
    EXPECT_EQ(tags, (std::vector<int>{2, 3, 1}));
}

TEST(WindowDisplaySelection, JsonNeedsAllFourKeysAndTakesValuesAsTheyStand) {
    const WindowDisplaySelection s({"b", "a"}, {"h"}, {"po"}, {"ph"});
    EXPECT_EQ(WindowDisplaySelection::fromJson(s.toJson()), s);

    auto raw = nlohmann::json::parse(
        R"({"orderedIDs":[" a ","a"],"hiddenIDs":["h","h"],"pendingOrderKeys":[],"pendingHiddenKeys":[]})");
    const auto decoded = WindowDisplaySelection::fromJson(raw);
    // The constructor would trim these into a single "a"; decoding keeps both. The repeated "h"
    // below collapses only because hidden ids are held in a set.
    EXPECT_EQ(decoded.orderedIDs, (Ids{" a ", "a"}));
    EXPECT_EQ(decoded.hiddenIDs, IdSet{"h"});

    // In turn: a missing key, a number among the ids, a text where a list belongs, and an array at
    // the top.
    for (const char* broken : {R"({"orderedIDs":[],"hiddenIDs":[],"pendingOrderKeys":[]})",
                               R"({"orderedIDs":[1],"hiddenIDs":[],"pendingOrderKeys":[],"pendingHiddenKeys":[]})",
                               R"({"orderedIDs":"a","hiddenIDs":[],"pendingOrderKeys":[],"pendingHiddenKeys":[]})",
                               R"(["orderedIDs"])"})
        EXPECT_THROW(WindowDisplaySelection::fromJson(nlohmann::json::parse(broken)), DecodingError) << broken;
}

TEST(WindowCatalogAliases, KeysNormaliseToTheCanonicalProvider) {
    EXPECT_EQ(Entry::legacyKey("claude-max", "Weekly"), "claude-subscription|Weekly");
    // A slug without a known provider is kept, merely trimmed.
    EXPECT_EQ(Entry::legacyKey("unknown slug ", "x"), "unknown slug |x");
    // Only the part before the first bar is the provider, so a label may contain bars itself.
    EXPECT_EQ(Entry::normalizedLegacyKey("chatgpt-plus|Session|5h"), "chatgpt-subscription|Session|5h");
    EXPECT_EQ(Entry::normalizedLegacyKey("|Weekly"), "|Weekly");
    EXPECT_EQ(Entry::normalizedLegacyKey("no-bar"), "no-bar");
}

TEST(WindowCatalogAliases, PendingKeysResolveOnlyToOneId) {
    const std::vector<Entry> catalog = {
        {"claude:five_hour:18000", "claude-subscription", "Current session", "five_hour", 18000},
        {"claude:seven_day:604800", "claude-subscription", "Weekly", "seven_day", 604800},
        {"claude:seven_day_opus:604800", "claude-subscription", "Weekly", "seven_day_opus", 604800},
    };
    // Names its window by provider, kind and duration, so it can tell the two "Weekly" windows
    // apart where the label cannot.
    const std::string retired = "legacy/v1/provider/claude-subscription/window/seven_day/duration/604800";
    // The map adds a key whose window has left the catalogue; its provider is normalised like the
    // others. "not-retired" does not have the retired form and gets no alias.
    const auto aliases = Entry::aliases(catalog, {{"claude-max|Old name", "gone:id"}}, {retired, "not-retired"});

    EXPECT_EQ(aliases.at("claude-subscription|Weekly").size(), 2u);  // two windows share the label
    // 18000 seconds are five hours, hence "5h".
    EXPECT_EQ(aliases.at("claude-subscription|session-5h"), IdSet{"claude:five_hour:18000"});
    EXPECT_EQ(aliases.at(retired), IdSet{"claude:seven_day:604800"});
    EXPECT_FALSE(aliases.contains("not-retired"));

    const WindowDisplaySelection s({"claude:seven_day:604800"}, {},
                                   {"claude-subscription|Weekly", "claude:five_hour:18000", retired,
                                    "claude-subscription|Old name", "missing"},
                                   {"claude-subscription|Current session"});
    const auto r = s.reconciled(aliases);
    // The second pending key is itself an id and resolves to it. The retired key leads to an id
    // that is already in the order, so it is used up without adding a repeat. "gone:id" is
    // accepted although no catalogue entry has it.
    EXPECT_EQ(r.orderedIDs, (Ids{"claude:seven_day:604800", "claude:five_hour:18000", "gone:id"}));
    // "Weekly" has two candidates and "missing" has none; both wait, in their old order.
    EXPECT_EQ(r.pendingOrderKeys, (Ids{"claude-subscription|Weekly", "missing"}));
    EXPECT_EQ(r.hiddenIDs, IdSet{"claude:five_hour:18000"});
    EXPECT_TRUE(r.pendingHiddenKeys.empty());

    // Starts from bare older lists instead of a selection: keys are trimmed and repeats dropped,
    // then each resolves or stays pending by the same rule.
    const auto migrated = WindowDisplaySelection::migrating({" missing", "claude:five_hour:18000"}, {"x", "x"}, aliases);
    EXPECT_EQ(migrated.orderedIDs, Ids{"claude:five_hour:18000"});
    EXPECT_EQ(migrated.pendingOrderKeys, Ids{"missing"});
    EXPECT_EQ(migrated.pendingHiddenKeys, Ids{"x"});
}

}  // namespace
}  // namespace corvane
