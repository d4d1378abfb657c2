// Where new widgets go and how their files appear: free spots run down the
// right edge and then the next column, never overlap a shown widget and
// stay on the screen; widget files placed by two writers at once get ids of
// their own and are always whole.
#include "widget/host/WidgetPlacement.h"

#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "shared/widgetmodel/SpendEntries.h"
#include "platform/base/atomic_file.h"
#include "testing/test_root.h"
#include "widget/host/WidgetInstance.h"
#include "widget/views/SpendWidgetView.h"
#include "widget_test_app.h"

namespace corvane {
namespace {

const QSize kSmall(170, 170), kMedium(364, 170), kLarge(364, 382);
const QRect kScreen(0, 0, 1280, 800);

// A stored place is shown inside the free area: a panel that reserves the
// top 28 px pushes a widget stored at 24 px down by the least, and the file's
// place is left as it was.
TEST(WidgetPlacement, AStoredPlaceIsKeptInsideTheFreeArea) {
    const QRect belowPanel(0, 28, 1600, 972);
    struct Case {
        QPoint stored;
        QPoint shown;
    };
    const Case cases[] = {
        {{1406, 24}, {1406, 28}},     // 4 px under the panel
        {{100, 300}, {100, 300}},     // inside: untouched
        {{1500, 900}, {1430, 830}},   // past the bottom right corner
        {{-50, -10}, {0, 28}},        // off the top left
    };
    for (const auto& c : cases) EXPECT_EQ(keptInside(c.stored, kSmall, belowPanel), c.shown) << c.stored.x();
    // Larger than the area: its top left.
    EXPECT_EQ(keptInside({10, 10}, kLarge, QRect(0, 28, 300, 300)), QPoint(0, 28));
    // With a second monitor to the left: a widget there stays there; once
    // that monitor is gone it comes to the primary screen.
    const QList<QRect> twoScreens{belowPanel, QRect(-1920, 0, 1920, 1080)};
    EXPECT_EQ(keptInside({-400, 900}, kSmall, twoScreens), QPoint(-400, 900));
    EXPECT_EQ(keptInside({-400, 900}, kSmall, QList<QRect>{belowPanel}), QPoint(0, 830));
}

TEST(WidgetPlacement, FreeSpotsFillTheRightEdgeThenTheNextColumn) {
    struct Case {
        const char* name;
        std::vector<QSize> placed;  // placed one after the other
        std::vector<QPoint> expected;
    };
    const std::vector<Case> cases{
        {"first widget at the top right", {kMedium}, {{891, 24}}},
        {"down the right edge", {kMedium, kMedium, kSmall}, {{891, 24}, {891, 210}, {1085, 396}}},
        {"a column to the left when the edge is full",
         {kLarge, kMedium, kMedium},
         {{891, 24}, {891, 422}, {511, 24}}},
        {"a wider widget below a narrower one it would overlap", {kSmall, kLarge}, {{1085, 24}, {891, 210}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QRect> taken;
        for (std::size_t i = 0; i < c.placed.size(); ++i) {
            const QPoint spot = freeWidgetSpot(c.placed[i], kScreen, taken);
            EXPECT_EQ(spot, c.expected[i]) << "widget " << i;
            taken.emplace_back(spot, c.placed[i]);
        }
    }
}

TEST(WidgetPlacement, SpotsNeverOverlapAndStayOnTheScreenOnAnOffsetScreen) {
    // A second monitor left of the first, with a panel on top.
    const QRect area(-1920, 32, 1920, 1048);
    std::vector<QRect> taken;
    const std::vector<QSize> sizes{kLarge, kSmall, kMedium, kSmall, kLarge, kMedium, kMedium, kSmall, kLarge};
    for (const QSize& size : sizes) {
        const QRect spot(freeWidgetSpot(size, area, taken), size);
        EXPECT_TRUE(area.contains(spot)) << spot.x() << "," << spot.y();
        for (const QRect& other : taken) {
            EXPECT_FALSE(spot.adjusted(-widgetGap + 1, -widgetGap + 1, widgetGap - 1, widgetGap - 1).intersects(other))
                << spot.x() << "," << spot.y() << " against " << other.x() << "," << other.y();
        }
        taken.push_back(spot);
    }
}

TEST(WidgetPlacement, AFullScreenCascadesFromTheTopRight) {
    const QRect tiny(0, 0, 420, 440);
    std::vector<QRect> taken{QRect(freeWidgetSpot(kLarge, tiny, {}), kLarge)};
    const QPoint second = freeWidgetSpot(kLarge, tiny, taken);
    EXPECT_EQ(second, taken[0].topLeft() + QPoint(-widgetScreenMargin, widgetScreenMargin));
}

class WidgetFilesTest : public testing::IsolatedStorageTest {};

TEST_F(WidgetFilesTest, TwoWritersPlacingAtOnceGetIdsOfTheirOwnAndWholeFiles) {
    const auto folder = makeTempDir("widgets");
    constexpr int perWriter = 25;
    std::vector<std::string> ids[2];
    std::thread writers[2];
    for (int w = 0; w < 2; ++w)
        writers[w] = std::thread([&, w] {
            for (int i = 0; i < perWriter; ++i)
                if (auto created = WidgetInstance::createNew(folder, WidgetFamily::systemSmall, QPoint(w, i)))
                    ids[w].push_back(created->id);
        });
    for (auto& writer : writers) writer.join();
    ASSERT_EQ(ids[0].size() + ids[1].size(), std::size_t(2 * perWriter));
    std::set<std::string> distinct(ids[0].begin(), ids[0].end());
    distinct.insert(ids[1].begin(), ids[1].end());
    EXPECT_EQ(distinct.size(), std::size_t(2 * perWriter));

    const auto loaded = WidgetInstance::loadAll(folder, SpendSnapshot::load());
    ASSERT_EQ(loaded.size(), std::size_t(2 * perWriter));
    for (const auto& instance : loaded) {
        EXPECT_EQ(instance.family, WidgetFamily::systemSmall);
        ASSERT_TRUE(instance.position) << instance.id;
        // Each file holds what its own writer placed.
        const auto& mine = ids[instance.position->x()];
        EXPECT_NE(std::find(mine.begin(), mine.end(), instance.id), mine.end()) << instance.id;
    }
    // Nothing but the widget files is left behind.
    int others = 0;
    for (const auto& item : std::filesystem::directory_iterator(folder))
        if (!item.path().filename().string().starts_with("widget-")) ++others;
    EXPECT_EQ(others, 0);
}

// A widget moved while its file holds what a person's tools wrote since the
// host read it: only the place changes in the file. A file that cannot take
// the place alone gets the whole widget; one whose family is no text is left
// alone by the reading, as any other that names no family offered.
TEST_F(WidgetFilesTest, AMoveIsWrittenOntoTheFileAsItIsNow) {
    const auto folder = makeTempDir("widgets");
    WidgetInstance moved;
    moved.id = "medium-1";
    moved.family = WidgetFamily::systemMedium;
    moved.position = QPoint(300, 220);
    const auto file = *WidgetDisplayIntent::fileFor(folder, moved.id);
    struct Case {
        const char* name;
        std::optional<std::string> before;  // none: no file
        bool keepsTheEdit;
    };
    const Case cases[] = {
        {"edited since read", R"({"family":"medium","x":40,"y":40,"mode":"budget_total","fromANewerHost":[1]})", true},
        {"no file", std::nullopt, false},
        {"does not decode", R"({"family":"medium",)", false},
        {"another family", R"({"family":"small","x":40,"y":40,"mode":"budget_total"})", false},
        {"a family that is no text", R"({"family":5,"mode":"budget_total"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (c.before) {
            ASSERT_TRUE(platform::writeFileAtomically(file, *c.before));
        }
        ASSERT_TRUE(moved.savePosition(folder));
        const auto json = nlohmann::json::parse(platform::readFile(file).value());
        EXPECT_EQ(json.value("family", ""), "medium");
        EXPECT_EQ(json.value("x", 0), 300);
        EXPECT_EQ(json.value("y", 0), 220);
        EXPECT_EQ(json.value("mode", "") == "budget_total", c.keepsTheEdit) << json.dump();
        EXPECT_EQ(json.contains("fromANewerHost"), c.keepsTheEdit);
        const auto loaded = WidgetInstance::loadAll(folder, SpendSnapshot::load());
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].position, moved.position);
        EXPECT_EQ(loaded[0].configuration.mode == WidgetDisplayMode::budgetTotal, c.keepsTheEdit);
    }

    ASSERT_TRUE(platform::writeFileAtomically(file, R"({"family":5,"mode":"budget_total"})"));
    EXPECT_TRUE(WidgetInstance::loadAll(folder, SpendSnapshot::load()).empty());
}

}  // namespace
}  // namespace corvane
