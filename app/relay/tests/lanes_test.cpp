/*
 * Sends one state file through the relay publisher and through the LAN daemon's delivery, then
 * compares the JSON that comes out of each. Both are given the same instant and the same account
 * id, so that a difference in the sidecar points to the lanes and not to their inputs.
 */
#include "app/relay/tests/relay_test_support.h"

#include "core/syncd/syncd_daemon.h"
#include "core/syncd/wire_delivery.h"

namespace corvane::relay {
namespace {

using testing::RelayPublisherFixture;

// A clock that stands still. sleep_for reports success at once, so code that sleeps on it does not
// wait.
class FixedClock final : public corvane_syncd::SyncdClock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point at) : at_(at) {}
    std::chrono::system_clock::time_point now() const override { return at_; }
    bool sleep_for(std::chrono::seconds, std::stop_token) const override { return true; }

private:
    std::chrono::system_clock::time_point at_;
};

class DeliveryLanesTest : public RelayPublisherFixture {};

// The LAN daemon and the relay publication hand out one state file with the
// same mobile sidecar and the same relay account.
TEST_F(DeliveryLanesTest, BothLanesCarryTheSameSidecarAndAccount) {
    // Taken once and shared, so that the lanes do not read the time one after the other and get
    // different instants.
    const auto at = std::chrono::floor<std::chrono::seconds>(RelayClock::now());
    auto services = this->services();
    services.now = [at] { return at; };
    CloudSnapshotPublisher publisher(services);
    publisher.bindAccount("6c4d3b21-8e5f-4a7b-8c2d-3e4f5a6b7c8d");
    publisher.publishNow();
    publisher.waitForPublications();
    const auto uploads = relay.uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // The reference points into `uploads`, a local that outlives the checks below.
    const nlohmann::json& relayed = uploads[0].plaintext;

    auto config = corvane_syncd::SyncdConfig::forCertDir(stateFile, "desk", syncd, 0, std::string("6c4d3b21-8e5f-4a7b-8c2d-3e4f5a6b7c8d"));
    auto state = corvane_syncd::AppState::create(config, testing::pairingSecret(), corvane_syncd::PinState{"000000", 0, 300},
                                                 corvane_syncd::SessionStore{}, syncd / "sessions.json",
                                                 std::make_shared<FixedClock>(at));
    const auto delivery = corvane_syncd::deliver_snapshot(state, corvane_syncd::SnapshotWireVersion::V3,
                                                          corvane_syncd::committed_carrier_services());
    ASSERT_EQ(delivery.outcome, corvane_syncd::DeliveryOutcome::Delivered);
    const auto delivered = nlohmann::json::parse(delivery.body);

    // Asserted before indexing: operator[] on a const JSON object requires the key to exist.
    ASSERT_TRUE(relayed.contains("mobileSnapshotV3"));
    EXPECT_EQ(relayed["mobileSnapshotV3"], delivered["mobileSnapshotV3"]);
    EXPECT_EQ(relayed["sync"]["publisherRelayAccountId"], "6c4d3b21-8e5f-4a7b-8c2d-3e4f5a6b7c8d");
    EXPECT_EQ(delivered["sync"]["publisherRelayAccountId"], "6c4d3b21-8e5f-4a7b-8c2d-3e4f5a6b7c8d");
}

}  // namespace
}  // namespace corvane::relay
