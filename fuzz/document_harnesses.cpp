// The core's own documents: the value tree, usage truth v2, mobile snapshot
// v3, the desktop state and the notification ledger.
#include <chrono>

#include "core/hostsync/model.h"
#include "core/models/json/json_parse.h"
#include "core/models/json/json_writers.h"
#include "core/models/mobile/mobile_json.h"
#include "core/models/notifications/decision_ledger.h"
#include "core/models/truth/truth_json.h"
#include "fuzz/harnesses.h"

namespace corvane_fuzz {
namespace {

namespace tv = corvane_models::truth_v2;
namespace mv = corvane_models::mobile_snapshot_v3;

// Checks both texts of a parse failure. The refusal itself is no finding, since arbitrary bytes
// are expected to fail; only text that is not UTF-8 is.
void json_error(Probe& probe, const corvane_json::JsonError& error) {
    probe.utf8("reading message", error.message);
    probe.utf8("reading description", error.describe());
}

// Parses the same bytes under each duplicate-key policy and holds every accepted tree to a round
// trip.
void json_tree(Bytes input, Probe& probe) {
    const auto text = as_text(input);
    for (auto keys : {corvane_json::DuplicateKeys::LastWins, corvane_json::DuplicateKeys::Reject}) {
        auto tree = corvane_json::parse_json_tree(text, {corvane_json::kMaxNestingDepth, keys});
        if (!tree) {
            json_error(probe, tree.error());
            // Goes on instead of returning, so a refusal under one policy still lets the other be
            // tried.
            continue;
        }
        // What was accepted is one value, written and read back unchanged.
        const std::string written = corvane_json::write_json_tree(*tree);
        probe.utf8("written tree", written);
        // Read with the parser's default options, not with `keys`, so the written form must parse
        // whichever policy accepted the input.
        auto again = corvane_json::parse_json_tree(written);
        probe.expect(again.ok() && *again == *tree, "a written tree reads back as the same tree");
    }
}

// Runs two separate checks on one text: the document's round trip, then the transport re-stamp.
void usage_truth_v2(Bytes input, Probe& probe) {
    const auto text = as_text(input);
    auto read = tv::read_usage_truth_v2_document(text);
    if (!read) {
        probe.utf8("document message", read.error().message);
        // The JSON and model parts of the error are optional, so each is examined only when
        // present.
        if (read.error().json) json_error(probe, *read.error().json);
        if (read.error().model) probe.utf8("model message", read.error().model->message());
    } else {
        const std::string written = tv::write_usage_truth_v2(*read);
        probe.utf8("written envelope", written);
        auto again = tv::read_usage_truth_v2_document(written);
        probe.expect(again.ok() && *again == *read, "a written envelope reads back as the same envelope");
    }
    // The transport re-stamp works on the raw text and hands text back.
    const tv::Instant at{std::chrono::seconds{1775000000}};
    // Runs even when the document reader refused the text, because it takes the raw bytes. The
    // instant is fixed, so a finding repeats on replay.
    auto advanced = tv::advance_usage_truth_v2_raw_transport(text, at, at);
    if (advanced) {
        probe.utf8("re-stamped envelope", advanced->rawJson);
        // Weaker than the round trip above: the result must parse as JSON, but it is not compared
        // with the input.
        probe.expect(corvane_json::parse_json_tree(advanced->rawJson).ok(), "a re-stamped envelope parses");
    } else {
        probe.utf8("re-stamp message", tv::message_of(advanced.error()));
    }
}

// Accepted input must survive writing and reading; a refusal ends the run once its messages are
// checked.
void mobile_snapshot_v3(Bytes input, Probe& probe) {
    auto read = mv::read_mobile_snapshot_v3_document(as_text(input));
    if (!read) {
        probe.utf8("document message", read.error().message);
        if (read.error().json) json_error(probe, *read.error().json);
        if (read.error().model) probe.utf8("model message", read.error().model->message());
        return;
    }
    const std::string written = mv::write_mobile_snapshot_v3(*read);
    probe.utf8("written snapshot", written);
    auto again = mv::read_mobile_snapshot_v3_document(written);
    // Compares the values read, not the texts, so an input that differs from the written form only
    // in spacing is no finding.
    probe.expect(again.ok() && *again == *read, "a written snapshot reads back as the same snapshot");
}

// Same round trip for the desktop state. Its reader's error goes to json_error directly, with no
// outer document message to check first.
void desktop_state(Bytes input, Probe& probe) {
    using corvane_hostsync::model::PersistedState;
    auto read = PersistedState::from_json_text(as_text(input));
    if (!read) {
        json_error(probe, read.error());
        return;
    }
    const std::string written = read->to_json_text();
    probe.utf8("written state", written);
    auto again = PersistedState::from_json_text(written);
    probe.expect(again.ok() && *again == *read, "a written state reads back as the same state");
}

void notification_ledger(Bytes input, Probe& probe) {
    using corvane_notifications::NotificationDecisionLedgerV2;
    // Both reads below must get the same device id, or the comparison would no longer be of like
    // with like.
    static const std::string device(64, 'a');
    auto read = NotificationDecisionLedgerV2::fromJson(as_text(input), device);
    if (!read) {
        probe.utf8("ledger error", corvane_notifications::to_string(read.error()));
        return;
    }
    auto written = read.value().toJson();
    // Writing can fail here, so a ledger that was accepted but cannot be written is a finding of
    // its own. The return then keeps value() from being called on a failed result.
    probe.expect(written.ok(), "an accepted ledger can be written");
    if (!written.ok()) return;
    probe.utf8("written ledger", written.value());
    auto again = NotificationDecisionLedgerV2::fromJson(written.value(), device);
    probe.expect(again.ok() && again.value() == read.value(), "a written ledger reads back as the same ledger");
}

// find_harness matches these names exactly. A harness function left out of this table is not
// reachable by name.
const Harness kDocumentHarnesses[] = {
    {"json_tree", json_tree},
    {"usage_truth_v2", usage_truth_v2},
    {"mobile_snapshot_v3", mobile_snapshot_v3},
    {"desktop_state", desktop_state},
    {"notification_ledger", notification_ledger},
};

}  // namespace

// The span views a static array, so it stays valid for the whole run.
std::span<const Harness> document_harnesses() { return kDocumentHarnesses; }

}  // namespace corvane_fuzz
