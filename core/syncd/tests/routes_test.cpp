// Negotiation, delivery preparation, body reading and the store writer, without a network.

#include <gtest/gtest.h>

#include <atomic>

#include "core/hostsync/carrier.h"
#include "core/hostsync/dates.h"
#include "core/syncd/sessions.h"
#include "core/syncd/syncd_daemon.h"
#include "platform/base/system_log.h"
#include "core/syncd/syncd_router.h"
#include "core/models/json/json_text.h"
#include "core/syncd/wire_delivery.h"
#include "core/syncd/tests/syncd_test_support.h"

namespace corvane_syncd::testing {
namespace {

using nlohmann::json;
using V = SnapshotWireVersion;
// The state says whether wire version 1 is still spoken. It decides both the answer to a missing
// header and which offered versions count.
constexpr auto kOff = LegacyWireCompatibility::Disabled;
constexpr auto kOn = LegacyWireCompatibility::Enabled;

// Each row gives a header, a state and the version that both sides can speak. Without a header,
// kOn falls back to V1 while kOff yields nothing, because V1 is the version of a client that does
// not announce one.
TEST(WireNegotiation, TableOfHeaderValues) {
    struct Case {
        std::optional<std::string> header;
        LegacyWireCompatibility state;
        std::optional<V> expected;
    };
    // Order in the list does not matter: "1,3" and "3,1" both give V3. Blanks, tabs, a plus sign,
    // leading zeros and empty members between commas are tolerated. One member that is no small
    // whole number voids the whole header, so "3,abc", "3,-1" and "3,256" give nothing even though
    // 3 was offered.
    const Case cases[] = {
        {std::nullopt, kOff, std::nullopt}, {"1", kOff, std::nullopt}, {"3", kOff, V::V3},
        {"1,3", kOff, V::V3},             {"3,1", kOff, V::V3},       {" 3 ", kOff, V::V3},
        {"+3", kOff, V::V3},              {"03", kOff, V::V3},        {"2", kOff, std::nullopt},
        {"4", kOff, std::nullopt},        {std::nullopt, kOn, V::V1}, {"1", kOn, V::V1},
        {"3,1", kOn, V::V3},              {"5", kOn, std::nullopt},   {"", kOn, std::nullopt},
        {"3,abc", kOff, std::nullopt},    {"3,-1", kOn, std::nullopt}, {"3,256", kOff, std::nullopt},
        {"3,3.0", kOff, std::nullopt},    {"3,+", kOff, std::nullopt}, {"3,,", kOff, V::V3},
        {",3", kOff, V::V3},              {"\t3\t", kOff, V::V3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(negotiate_snapshot_wire_version(c.header, c.state), c.expected) << c.header.value_or("<none>");
    }
    // Header names match without regard to case, and when the header is repeated the first one
    // counts, here "1".
    EXPECT_EQ(requested_wire_version({{"X-Corvane-Wire-Version", "1"}, {"x-corvane-wire-version", "3"}}), "1");
    // A value with a byte outside ASCII is treated as if the header were absent, not as a readable
    // "3".
    EXPECT_EQ(requested_wire_version({{"x-corvane-wire-version", "3\x80"}}), std::nullopt);
}

// Covers two stages: whether a carrier's own contract allows a wire version, and what is then cut
// from or stamped into the snapshot.
TEST(WireDelivery, CarrierPermitsAndPreparation) {
    const auto contract = [](json c) { return json{{"wireContract", std::move(c)}}; };
    EXPECT_FALSE(carrier_permits(contract({{"minimumWireVersion", 3}}), V::V1));
    EXPECT_TRUE(carrier_permits(contract({{"minimumWireVersion", 3}}), V::V3));
    // The minimum is compared with the negotiated version, so a carrier that asks for 4 is
    // withheld from a V3 client too.
    EXPECT_FALSE(carrier_permits(contract({{"minimumWireVersion", 4}}), V::V3));
    // A minimum that is not a small non-negative integer counts as no minimum, which is why even
    // V1 passes. The string "3" is not converted to a number.
    for (json ignored : {json(300), json(-1), json(3.5), json("3")}) {
        EXPECT_TRUE(carrier_permits(contract({{"minimumWireVersion", ignored}}), V::V1)) << ignored;
    }
    EXPECT_FALSE(carrier_permits(contract({{"desktopVersion", ""}}), V::V3));
    // A desktop version below the minimum blocks the carrier whatever the wire version. In the
    // next line a desktopVersion that is not a string is ignored and blocks nothing.
    EXPECT_FALSE(carrier_permits(contract({{"desktopVersion", "0.7.8"}}), V::V1));
    EXPECT_TRUE(carrier_permits(contract({{"desktopVersion", 7}}), V::V3));
    // A carrier that is not an object has no contract to read, so nothing in it forbids delivery.
    EXPECT_TRUE(carrier_permits(json::array(), V::V3));

    const CarrierServices services = default_carrier_services();
    const auto now = std::chrono::system_clock::now();
    // The sync member is deliberately a string: stamping the account has to replace it with an
    // object, since a string cannot hold publisherRelayAccountId.
    json withString = {{"sync", "x"}, {"mobileSnapshotV3", {{"a", 1}}}};
    json prepared = prepare_snapshot_for_delivery(withString, now, std::string(" acct "), V::V1, services);
    // V1 delivery drops the v3 sidecar, and the account id is written with its surrounding blanks
    // intact.
    EXPECT_EQ(prepared, (json{{"sync", {{"publisherRelayAccountId", " acct "}}}}));
    // An account id made only of blanks counts as none, so sync keeps its old value "x".
    EXPECT_EQ(prepare_snapshot_for_delivery(withString, now, std::string("  "), V::V1, services).at("sync"), "x");

    // The capture has to exist before the delivery below, because it collects what is logged
    // during its lifetime.
    corvane::platform::ScopedLogCapture capture;
    json badTruth = {{"usageTruthV2", "not an envelope"}, {"keep", 1}};
    // A sidecar of the wrong type costs only itself: the rest of the carrier is delivered, and a
    // single log entry names what was dropped.
    EXPECT_EQ(prepare_snapshot_for_delivery(badTruth, now, std::nullopt, V::V1, services), (json{{"keep", 1}}));
    ASSERT_EQ(capture.entries().size(), 1u);
    EXPECT_NE(capture.entries()[0].message.find("sidecar=usageTruthV2"), std::string::npos);
    // A v3 sidecar whose clock cannot move is dropped, which refuses the v3 delivery.
    json stale = {{"mobileSnapshotV3", {{"snapshotContentAt", "2999-01-01T00:00:00Z"}, {"snapshotTransportAt", "2999-01-01T00:00:00Z"}}}};
    // The year 2999 keeps both stamps ahead of the real clock in now, so this result does not
    // depend on when the test runs.
    EXPECT_FALSE(carries_mobile_snapshot_v3(prepare_snapshot_for_delivery(stale, now, std::nullopt, V::V3, services)));

    const HttpResponse upgrade = upgrade_required_response(kOn);
    EXPECT_EQ(upgrade.status, 426);
    // With version 1 enabled the supported list grows to "1,3", but the minimum told to the client
    // stays 3.
    EXPECT_EQ(upgrade.body, R"({"error":"upgradeRequired","minimumWireVersion":3,"supportedWireVersions":"1,3"})");
}

TEST(PairBodies, ReadingRules) {
    struct Case {
        std::string body;
        // 0 means the body was accepted; any other value is the HTTP status to answer with.
        int status;
    };
    // Text that is not one complete JSON value gives 400, and JSON of the wrong shape gives 422.
    // An array one element short is 422, one element too long is 400. Members may come in any
    // order and unknown ones are skipped, but a repeated pin is refused. The last row passes its
    // length, 36 bytes of JSON, a NUL and four more, because a plain C string would end at the NUL
    // and leave a valid body.
    const Case cases[] = {
        {R"({"pin":"012345","client_pubkey_hash":"h","extra":1})", 0},
        {R"(["h","012345"])", 0},
        {R"(["h"])", 422},
        {R"(["h","1","2"])", 400},
        {R"({"client_pubkey_hash":"h","pin":12345})", 422},
        {R"({"client_pubkey_hash":"h","pin":"1","pin":"2"})", 422},
        {R"({"client_pubkey_hash":"h"})", 422},
        {"{}", 422},
        {"42", 422},
        {"", 400},
        {R"({"client_pubkey_hash":"h","pin":"1"} x)", 400},
        {"{\"client_pubkey_hash\":\"h\",\"pin\":\"1\"} \t\r\n", 0},
        {std::string(100, '[') + std::string(100, ']'), 422},
        {std::string("{\"client_pubkey_hash\":\"h\",\"pin\":\"1\"}\0junk", 41), 400},
    };
    for (const Case& c : cases) EXPECT_EQ(read_pair_body(c.body, "pin").status, c.status) << c.body;
    // The array form is positional: the key hash comes first, then the member that the caller
    // named. The leading zero survives because the PIN is text.
    EXPECT_EQ(read_pair_body(R"(["h","012345"])", "pin").body.secondMember, "012345");
    // The reason goes back to the phone as text: UTF-8 whatever the body held.
    EXPECT_TRUE(corvane_json::is_valid_utf8(read_pair_body("tru\xC3\xA9", "pin").reason));
    // Parameters after the semicolon and letter case are ignored, and a subtype ending in +json
    // counts as JSON. A missing header does not.
    EXPECT_TRUE(is_json_content_type("application/json; charset=utf-8"));
    EXPECT_TRUE(is_json_content_type("Application/problem+json"));
    EXPECT_FALSE(is_json_content_type("text/plain"));
    EXPECT_FALSE(is_json_content_type(std::nullopt));
}

class StoreWriterTest : public SyncdTest {};

// Floods the writer with requests while the store keeps changing, then checks that the file holds
// the last state and not an intermediate one.
TEST_F(StoreWriterTest, CoalescesRequestsAndWritesTheLatestStore) {
    auto store = std::make_shared<SharedLocked<SessionStore>>(SessionStore{});
    const auto path = certDir_ / "sessions.json";
    // The writer shares the store instead of taking a copy, so each write can pick up changes made
    // after it was requested.
    SessionStoreWriter writer(path, store);
    // Fifty updates fall on six keys, "aaa…" to "fff…", so later values overwrite earlier ones. At
    // the end key a holds 48, b holds 49 and c holds 44. A file written from an early state would
    // show smaller numbers.
    for (int i = 0; i < 50; ++i) {
        {
            // The lock ends with this block, so schedule() is called without holding the store's
            // mutex.
            std::unique_lock lock(store->mutex);
            store->value.sessions[std::string(64, 'a' + (i % 6))] = SessionRecord{static_cast<std::uint64_t>(i)};
        }
        writer.schedule(SessionStoreWriter::Reason::Refresh);
    }
    // Waits for the outstanding write; without it the file read below could still be an older one.
    writer.flush();
    // How many requests merge depends on thread timing, so the check is only that there is no more
    // than one write per request.
    EXPECT_LT(writer.writesDone(), 51u);
    auto parsed = parse_session_store(read_file(path));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed.value().sessions, store->value.sessions);
    // The file holds session data, so only its owner may read or write it.
    EXPECT_EQ(file_mode(path), 0600u);
}


namespace delivery_cache {

namespace hc = corvane_hostsync::carrier;
namespace hm = corvane_hostsync::model;
using std::chrono::system_clock;

// The text must be a valid wire timestamp, because the parsed optional is dereferenced without a
// check.
hm::Instant at(std::string_view text) { return *corvane_hostsync::dates::parse_wire_string(text); }

// A committed carrier with both sidecars, its transport clock at `transport`.
std::string committed_text(std::string_view transport, int providers) {
    // One provider per catalogue entry, as the phone's snapshot keys them.
    static const char* const kSlugs[] = {"claude-subscription", "chatgpt-subscription", "openai-api"};
    hm::PersistedState s;
    // Usage rises with k: 0, 0.25, 0.5. The three slugs stay distinct only up to three providers;
    // a fourth would reuse the first.
    for (int k = 0; k < providers; ++k) {
        hm::Provider p;
        p.id = "P-" + std::to_string(k);
        p.kind = hm::ProviderKind::Subscription;
        p.displayName = "Claude";
        p.slug = kSlugs[k % 3];
        hm::UsageState u;
        u.lastReadAt = at("2026-04-01T11:00:00Z");
        u.windowKey = "five_hour";
        u.limitWindowSeconds = 18000;
        u.directPercent = 0.25 * k;
        p.usageState = u;
        s.providers.push_back(std::move(p));
    }
    auto built = hc::build_committed_carrier(s, {at("2026-04-01T12:00:00Z"), at(transport)}, false, "0.8.0");
    // EXPECT and not ASSERT, because ASSERT needs a function returning void. A failed build is
    // reported here and yields an empty text.
    EXPECT_TRUE(built.ok());
    return built.ok() ? built.value().state.to_json_text() : std::string();
}

// Holds time still until a test moves it, so that two deliveries compared with each other see the
// same instant. sleep_for() returns at once.
class SettableClock final : public SyncdClock {
public:
    system_clock::time_point now() const override { return now_.load(); }
    bool sleep_for(std::chrono::seconds, std::stop_token) const override { return false; }
    void set(system_clock::time_point t) { now_.store(t); }

private:
    std::atomic<system_clock::time_point> now_{};
};

class DeliveryCacheTest : public SyncdTest {
protected:
    // The same deliveries through the cache and without it.
    void expectSameDelivery(V version, const char* what) {
        // Both deliveries run at one clock setting. The transport stamp comes from the clock, so a
        // moving one would make equal answers differ.
        const Delivery cached = deliver_snapshot(cachedState_, version, services_);
        const Delivery full = deliver_snapshot(fullState_, version, services_);
        EXPECT_EQ(cached.outcome, full.outcome) << what;
        EXPECT_EQ(cached.body, full.body) << what;
    }

    void SetUp() override {
        SyncdTest::SetUp();
        cachedState_ = AppState::create(config_, {}, PinState{}, {}, root_ / "sessions.json", clock_);
        // The copy still points at the same shared parts, so an account set through cachedState_
        // reaches both states. Resetting the pointer afterwards takes the cache from this copy
        // alone.
        fullState_ = cachedState_;
        fullState_.deliveryCache.reset();
    }

    std::shared_ptr<SettableClock> clock_ = std::make_shared<SettableClock>();
    CarrierServices services_ = committed_carrier_services();
    AppState cachedState_;
    AppState fullState_;
};

TEST_F(DeliveryCacheTest, AnswersAreThoseOfAFullPreparation) {
    write_file(config_.statePath, committed_text("2026-04-01T12:00:05Z", 3));
    const system_clock::time_point t0 = at_unix(1775046000);  // 2026-04-01T12:20:00Z
    using std::chrono::nanoseconds;
    // Whole seconds, milliseconds, microseconds and nanoseconds give stamps of different lengths.
    for (const auto step : {nanoseconds(0), nanoseconds(250'000'000), nanoseconds(1'000'001'000), nanoseconds(2'000'000'001),
                            nanoseconds(5'000'000'000)}) {
        clock_->set(t0 + step);
        expectSameDelivery(V::V3, "later instant");
    }
    // All five instants were served from one entry: a later time changes the stamp in the answer,
    // not what was prepared.
    EXPECT_EQ(cachedState_.deliveryCache->size(), 1u);
    const Delivery first = deliver_snapshot(cachedState_, V::V3, services_);
    ASSERT_EQ(first.outcome, DeliveryOutcome::Delivered) << read_file(config_.statePath);
    // The clock still stands at the loop's last step, 12:20:00 plus 5 s, and a whole second is
    // written without a fraction.
    EXPECT_NE(first.body.find(R"("snapshotTransportAt":"2026-04-01T12:20:05Z")"), std::string::npos);

    // An instant before the prepared one, another account, the other wire version.
    clock_->set(t0 - std::chrono::seconds(1));
    // 12:19:59 is before the instant of preparation but after the stored transport of 12:00:05, so
    // a full preparation still succeeds and the cache has to match it.
    expectSameDelivery(V::V3, "earlier instant");
    clock_->set(t0 + std::chrono::seconds(6));
    {
        std::unique_lock lock(cachedState_.publisherAccountId->mutex);
        cachedState_.publisherAccountId->value = "acct-1";
    }
    expectSameDelivery(V::V3, "account set");
    expectSameDelivery(V::V1, "wire version 1");

    // A new file is prepared afresh; unreadable and refused files too.
    write_file(config_.statePath, committed_text("2026-04-01T12:00:07Z", 1));
    expectSameDelivery(V::V3, "changed file");
    write_file(config_.statePath, R"({"wireContract":{"desktopVersion":"0.7.0"}})");
    expectSameDelivery(V::V3, "refused file");
    // Asked twice so that a refusal is compared both when first worked out and when the same file
    // comes round again.
    expectSameDelivery(V::V3, "refused file again");
    write_file(config_.statePath, "{");
    expectSameDelivery(V::V3, "unparsable file");
    std::filesystem::remove(config_.statePath);
    expectSameDelivery(V::V3, "missing file");
}

TEST_F(DeliveryCacheTest, ASidecarRefusedAtOneInstantIsNotKeptRefused) {
    // Stored transport ahead of the clock: the v3 sidecar cannot move yet.
    write_file(config_.statePath, committed_text("2026-04-01T12:20:10Z", 2));
    const system_clock::time_point t0 = at_unix(1775046000);
    corvane::platform::ScopedLogCapture capture;
    clock_->set(t0);
    expectSameDelivery(V::V3, "transport ahead");
    // The clock reads 12:20:00 and the stored transport 12:20:10. A transport clock may not go
    // backwards, so the v3 sidecar is dropped and the delivery refused.
    EXPECT_EQ(deliver_snapshot(cachedState_, V::V3, services_).outcome, DeliveryOutcome::Refused);
    clock_->set(t0 + std::chrono::seconds(11));
    expectSameDelivery(V::V3, "transport passed");
    // At 12:20:11 the same unchanged file is deliverable, so the earlier refusal must not have
    // been cached with its bytes.
    EXPECT_EQ(deliver_snapshot(cachedState_, V::V3, services_).outcome, DeliveryOutcome::Delivered);
    // Each dropped sidecar was reported by each delivery that dropped it.
    EXPECT_GE(capture.entries().size(), 4u);
}

TEST_F(DeliveryCacheTest, AnUnchangedSettledFileIsAnsweredWithoutReadingIt) {
    write_file(config_.statePath, committed_text("2026-04-01T12:00:05Z", 2));
    clock_->set(at_unix(1775046000));
    int reads = 0;
    // Empty stands for a file that is not settled yet.
    std::optional<StateFileIdentity> identity;  // what the file system would say
    bool changeDuringRead = false;
    CarrierServices services = services_;
    services.readStateFile = [&](const std::filesystem::path& path) {
        ++reads;
        // Alters the identity between the look before the read and the look after it, as a writer
        // at work would. It needs identity to be set already.
        if (changeDuringRead) identity->size += 1;
        return committed_carrier_services().readStateFile(path);
    };
    services.stateFileIdentity = [&](const std::filesystem::path&) { return identity; };
    const auto deliver = [&] { return deliver_snapshot(cachedState_, V::V3, services); };

    // Not settled yet: read every time and never answered at once.
    const Delivery first = deliver();
    EXPECT_EQ(deliver().body, first.body);
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V3, services));

    // Settled: one more read ties the bytes to the identity, later ones need none.
    identity = StateFileIdentity{1, 2, 3, 4, 5};
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V3, services));
    deliver();
    EXPECT_EQ(reads, 3);
    EXPECT_TRUE(delivery_is_prepared(cachedState_, V::V3, services));
    // Being prepared holds for one wire version; the entry made for V3 does not answer V1.
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V1, services));
    clock_->set(at_unix(1775046000) + std::chrono::milliseconds(1500));
    const Delivery unread = deliver();
    EXPECT_EQ(reads, 3);
    // The comparison uses services_, which bypasses the counting reader, so reads stays at 3.
    EXPECT_EQ(unread.body, deliver_snapshot(fullState_, V::V3, services_).body);
    // An instant before the preparation is not answered at once.
    clock_->set(at_unix(1775046000) - std::chrono::seconds(1));
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V3, services));
    clock_->set(at_unix(1775046000) + std::chrono::seconds(2));

    // Another identity is read again; one that changes while the file is read is not trusted.
    write_file(config_.statePath, committed_text("2026-04-01T12:00:07Z", 1));
    identity->inode = 9;
    changeDuringRead = true;
    // The body is right although the identity moved during the read: the bytes read are delivered,
    // but they are not tied to an identity. The next delivery therefore has to read again.
    EXPECT_EQ(deliver().body, deliver_snapshot(fullState_, V::V3, services_).body);
    EXPECT_EQ(reads, 4);
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V3, services));
    changeDuringRead = false;
    deliver();
    EXPECT_EQ(reads, 5);
    EXPECT_TRUE(delivery_is_prepared(cachedState_, V::V3, services));
    // Another account is prepared for anew.
    {
        std::unique_lock lock(cachedState_.publisherAccountId->mutex);
        cachedState_.publisherAccountId->value = "acct-2";
    }
    EXPECT_FALSE(delivery_is_prepared(cachedState_, V::V3, services));
}

TEST_F(DeliveryCacheTest, AFreshStateFileIsNotSettledAndAMissingOneHasNoIdentity) {
    write_file(root_ / "fresh.json", "{}");
    // A file written a moment ago could change again without its timestamps showing it, so no
    // identity is given until it has aged.
    EXPECT_FALSE(settled_state_file_identity(root_ / "fresh.json"));
    EXPECT_FALSE(settled_state_file_identity(root_ / "missing.json"));
    EXPECT_FALSE(settled_state_file_identity(root_));
}

}  // namespace delivery_cache

}  // namespace
}  // namespace corvane_syncd::testing
