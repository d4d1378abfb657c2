/*
 * Tests currency codes and walks a parsed cost page, collecting notes about members of an
 * unexpected kind. The walk returns nothing and writes to the caller's notes, so a part it cannot
 * enter is skipped while its siblings are still visited.
 */
#include "core/connectors/cost_buckets.h"

namespace corvane_connectors {

bool is_usd(std::string_view currency) {
    if (currency.size() != 3) return false;
    static constexpr char usd[] = "usd";
    for (size_t i = 0; i < 3; ++i) {
        char c = currency[i];
        // Folds ASCII letters by hand, independent of the locale: "Usd" passes.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != usd[i]) return false;
    }
    return true;
}

void check_cost_buckets_drift(const Json& tree, std::string_view startMember, std::string_view endMember,
                              JsonKind timeKind, const CostLineDriftCheck& checkLine, DriftNotes& notes) {
    if (!tree.is_object()) return;
    auto data = tree.find("data");
    if (data == tree.end() || !data->is_array()) return;
    for (size_t i = 0; i < data->size(); ++i) {
        const Json& bucket = (*data)[i];
        if (!bucket.is_object()) continue;
        const std::string bucketLabel = index_label("data", i);
        check_member_kind(bucket, startMember, member_label(bucketLabel, startMember), timeKind, std::nullopt, notes);
        check_member_kind(bucket, endMember, member_label(bucketLabel, endMember), timeKind, std::nullopt, notes);
        const std::string resultsLabel = member_label(bucketLabel, "results");
        check_member_kind(bucket, "results", resultsLabel, JsonKind::Array, "[]", notes);
        auto results = bucket.find("results");
        // The kind check above has already seen this member; this guard only keeps the loop off
        // anything but an array.
        if (results == bucket.end() || !results->is_array()) continue;
        for (size_t j = 0; j < results->size(); ++j) {
            const Json& line = (*results)[j];
            // Skipped entries still advance j, so labels keep matching positions in the document.
            if (!line.is_object()) continue;
            checkLine(line, index_label(resultsLabel, j), notes);
        }
    }
}

}  // namespace corvane_connectors
