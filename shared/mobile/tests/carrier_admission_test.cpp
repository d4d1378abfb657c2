/*
 * Feeds carrier text to wire::admit and checks what comes out: an admitted snapshot with its
 * sidecar text, or one failure reason. The admission tests share one carrier made by realCarrier;
 * the refusal table edits copies of it and passes each text to failureOf. The admitted snapshot
 * also goes on into MobilePresentationSnapshot and through both of its date codings. The latch
 * test uses no carrier: it works on a stored date, so it clears the store before it records
 * anything.
 */
#include <gtest/gtest.h>

#include "mobile_test_support.h"
#include "shared/mobile/DesktopUpgradeLatch.h"
#include "shared/mobile/MobileCarrierAdmission.h"
#include "shared/mobile/MobilePresentationSnapshot.h"
#include "testing/test_root.h"

using namespace corvane;
using namespace corvane::mobile_testing;
using nlohmann::json;
using F = MobileCarrierAdmissionFailure;
namespace wire = MobileSnapshotV3WireProjection;

namespace {

class CarrierAdmissionTest : public corvane::testing::IsolatedStorageTest {
protected:
    // Built on first use and then kept, because realCarrier takes its dates from the clock and a
    // second build would differ from the first. Take a copy before editing it.
    static const json& carrier() {
        static const json value = realCarrier();
        return value;
    }
};

// Gives nullopt for an admitted carrier. On the way it checks that the sidecar text is there
// exactly when the carrier is admitted, so each table row tests that pairing too.
std::optional<F> failureOf(const std::string& bytes, std::int64_t required = 3) {
    const auto result = wire::admit(bytes, required);
    EXPECT_EQ(result.sidecarJSON.has_value(), result.admission.isAdmitted());
    return result.admission.failure();
}

}  // namespace

TEST_F(CarrierAdmissionTest, RealCarrierIsAdmittedWithItsSidecarText) {
    // Fatal, since realCarrier returns an empty value when one of its stages fails and the lookups
    // below need the key.
    ASSERT_TRUE(carrier().contains("mobileSnapshotV3"));
    EXPECT_FALSE(carrier().contains("wireContract"));
    const auto result = wire::admit(carrier().dump(), 3);
    ASSERT_TRUE(result.admission.isAdmitted());
    ASSERT_TRUE(result.sidecarJSON);
    // Compared as parsed JSON, so key order and spacing in the sidecar text do not matter.
    EXPECT_EQ(json::parse(*result.sidecarJSON), carrier()["mobileSnapshotV3"]);
    EXPECT_EQ(result.admission.snapshot()->contentId, carrier()["mobileSnapshotV3"]["contentID"]);
    // dump(2) changes just the layout of the text, not its content.
    EXPECT_EQ(wire::admit(carrier().dump(2), 3), result);  // same carrier, same admission

    // What the phone is shown of it.
    const auto presentation = MobilePresentationSnapshot::from(*result.admission.snapshot());
    ASSERT_TRUE(presentation);
    ASSERT_EQ(presentation->providers.size(), 1u);
    const auto& provider = presentation->providers[0];
    EXPECT_EQ(provider.providerKey, "claude-subscription");
    EXPECT_EQ(provider.availability, "active");
    ASSERT_EQ(provider.windows.size(), 1u);
    EXPECT_EQ(provider.windows[0].windowKey, "five_hour");
    EXPECT_EQ(provider.windows[0].usedPercentState, "known");
    // The fixture's directPercent of 0.42 is a fraction: 0.42 * 10000 = 4200 basis points.
    EXPECT_EQ(provider.windows[0].usedPercentBasisPoints, 4200);
    EXPECT_EQ(provider.windows[0].durationSeconds, 18000);
    EXPECT_TRUE(provider.windows[0].resetAt);
    EXPECT_EQ(presentation->contentID, carrier()["mobileSnapshotV3"]["contentID"]);
    // The coded form does not say which date form it uses, so the same coding goes to both
    // directions.
    for (auto coding : {MobilePresentationSnapshot::DateCoding::isoMilliseconds,
                        MobilePresentationSnapshot::DateCoding::secondsSince1970})
        EXPECT_EQ(MobilePresentationSnapshot::fromJson(presentation->toJson(coding), coding), *presentation);
}

TEST_F(CarrierAdmissionTest, RefusalTable) {
    // Edits a copy, so one row's change cannot reach the next row or another test.
    auto edited = [](auto&& edit) {
        json c = carrier();
        edit(c);
        return c.dump();
    };
    // Sets the whole "wireContract" member, which the real carrier does not have; the unedited
    // carrier is admitted without one.
    auto contract = [&](json wireContract) { return edited([&](json& c) { c["wireContract"] = wireContract; }); };
    const std::string noSidecar = edited([](json& c) { c.erase("mobileSnapshotV3"); });
    const std::string otherSchema = edited([](json& c) { c["mobileSnapshotV3"]["schemaVersion"] = 4; });

    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t required;
        std::optional<F> expected;
    };
    // Rows with two faults fix the order of the checks: a version that is too low is reported
    // ahead of a missing sidecar. The limits are tested on both sides, with desktop 0.7.9 admitted
    // and 0.7.8 refused. A null desktopVersion counts as absent, while an empty or malformed one
    // counts as too old.
    const std::vector<Case> cases = {
        {"required 4", carrier().dump(), 4, F::desktopWireVersionBelowMinimum},
        {"no sidecar, required 4", noSidecar, 4, F::desktopWireVersionBelowMinimum},
        {"no sidecar", noSidecar, 3, F::missingV3Sidecar},
        {"wire 2", contract({{"minimumWireVersion", 2}}), 3, F::desktopWireVersionBelowMinimum},
        {"wire 3", contract({{"minimumWireVersion", 3}}), 3, std::nullopt},
        {"wire 3.0", contract({{"minimumWireVersion", 3.0}}), 3, std::nullopt},
        {"wire as text", contract({{"minimumWireVersion", "3"}}), 3, F::missingV3Sidecar},
        {"contract as text", contract("v3"), 3, F::missingV3Sidecar},
        {"desktop 0.7.9", contract({{"minimumWireVersion", 3}, {"desktopVersion", "0.7.9"}}), 3, std::nullopt},
        {"desktop 0.7.8", contract({{"desktopVersion", "0.7.8"}}), 3, F::desktopBuildBelowMinimum},
        {"desktop empty", contract({{"desktopVersion", ""}}), 3, F::desktopBuildBelowMinimum},
        {"desktop malformed", contract({{"desktopVersion", "seven"}}), 3, F::desktopBuildBelowMinimum},
        {"desktop null", contract({{"desktopVersion", nullptr}}), 3, std::nullopt},
        {"old desktop without sidecar", edited([](json& c) {
             c.erase("mobileSnapshotV3");
             c["wireContract"] = {{"desktopVersion", "0.7.0"}};
         }), 3, F::desktopBuildBelowMinimum},
        {"sidecar null", edited([](json& c) { c["mobileSnapshotV3"] = nullptr; }), 3, F::missingV3Sidecar},
        {"sidecar array", edited([](json& c) { c["mobileSnapshotV3"] = json::array({1}); }), 3, F::missingV3Sidecar},
        {"sidecar as text", edited([](json& c) { c["mobileSnapshotV3"] = c["mobileSnapshotV3"].dump(); }), 3,
         F::missingV3Sidecar},
        {"contract refuses", otherSchema, 3, F::missingV3Sidecar},
        {"not JSON", "\x89PNG\r\n", 3, F::missingV3Sidecar},
        {"top-level array", "[" + carrier().dump() + "]", 3, F::missingV3Sidecar},
    };
    // A failed row does not stop the loop, and its label tells which one it was.
    for (const auto& c : cases) EXPECT_EQ(failureOf(c.bytes, c.required), c.expected) << c.what;
}

TEST_F(CarrierAdmissionTest, FailureVocabulary) {
    // Runs over allCases, so a case listed there is tested for the way to text and back without a
    // change here.
    for (auto failure : mobile_carrier_admission_failure::allCases())
        EXPECT_EQ(mobile_carrier_admission_failure::fromRawValue(mobile_carrier_admission_failure::rawValue(failure)),
                  failure);
    EXPECT_EQ(mobile_carrier_admission_failure::rawValue(F::upgradeRequired), "upgradeRequired");
    EXPECT_EQ(mobile_carrier_admission_failure::fromRawValue("UpgradeRequired"), std::nullopt);
    EXPECT_EQ(wire::Admission::rejected(F::missingV3Sidecar), wire::Admission::rejected(F::missingV3Sidecar));
    EXPECT_NE(wire::Admission::rejected(F::missingV3Sidecar), wire::Admission::rejected(F::upgradeRequired));
}

TEST_F(CarrierAdmissionTest, UpgradeLatchKeepsTheFirstDate) {
    namespace latch = DesktopUpgradeRequirementLatch;
    // The handle may be empty, and it is dereferenced from here on, hence the fatal check.
    auto suite = latch::store();
    ASSERT_TRUE(suite);
    // A date left in the store would count as the first one and make record(t1) do nothing.
    latch::clear(&*suite);
    EXPECT_FALSE(latch::isRequired());

    const Date t1 = dateFromSecondsSince1970(1'775'000'000), t2 = dateFromSecondsSince1970(1'775'000'500);
    latch::record(t1, &*suite);
    // t2 is 500 seconds later than t1 and must not replace it.
    latch::record(t2, &*suite);
    EXPECT_EQ(latch::requiredSince(&*suite), t1);
    EXPECT_TRUE(latch::isRequired());  // a fresh look at the same suite
    // Reads the raw value through a new handle, which pins the stored form: seconds since 1970 as
    // a double, under defaultsKey.
    EXPECT_EQ(latch::store()->doubleValue(QString::fromUtf8(latch::defaultsKey.data())), 1'775'000'000.0);

    latch::clear(&*suite);
    EXPECT_EQ(latch::requiredSince(&*suite), std::nullopt);
    EXPECT_FALSE(latch::isRequired());

    // Without a suite nothing happens and nothing is reported.
    latch::record(t1, nullptr);
    latch::clear(nullptr);
    EXPECT_EQ(latch::requiredSince(nullptr), std::nullopt);
    // Looks at the real store, so a record call that fell back to it on null would show here.
    EXPECT_FALSE(latch::isRequired());
}
