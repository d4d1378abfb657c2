// What a screen reader gets of every screen, sheet and desktop widget, read
// through Qt's own accessibility interface after a real refresh: every
// control named in plain words by what it does, with the role and action of
// what it is; every link a control Tab reaches; every picture and chart
// named, every chart's values and every painted figure readable.
#include "app/tests/accessibility_surfaces.h"

namespace corvane {
namespace {

using testing::Surface;

class AccessibilityWalkTest : public testing::AccessibilitySurfaces {};

// Every screen, its sections and sheets, and the desktop widget in each of
// its faces: none reads wrong to a screen reader.
TEST_F(AccessibilityWalkTest, EveryScreenSheetAndWidgetReadsAsWhatItShows) {
    const std::vector<Surface> surfaces = everySurface();
    for (const auto& s : surfaces) {
        SCOPED_TRACE(s.name.toStdString());
        auto root = s.open();
        ASSERT_NE(root, nullptr);
        const QStringList faults = testing::accessibilityFaults(root.get(), s.options);
        EXPECT_TRUE(faults.isEmpty()) << s.name.toStdString() << ":\n  " << faults.join("\n  ").toStdString();
        QStringList heard;
        for (const auto& n : testing::accessibleNodes(root.get())) heard << n.heard;
        for (const QString& name : s.heard)
            EXPECT_TRUE(heard.contains(name)) << s.name.toStdString() << " lacks \"" << name.toStdString() << "\"";
    }
}

}  // namespace
}  // namespace corvane
