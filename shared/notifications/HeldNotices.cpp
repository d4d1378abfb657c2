/*
 * Keeps a bounded list of waiting notices, at most one per key, and turns it into JSON text and
 * back. hold() is the one way in, also for decoded rows, so the key rule and the size limit apply
 * to stored data too. Notices leave through take(), through release(), or from the front when the
 * list overflows. Saving is up to the caller: changes here touch only memory until encoded() is
 * called.
 */
#include "shared/notifications/HeldNotices.h"

#include "shared/model/JsonCoding.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace corvane {

bool HeldNotices::contains(const std::string& key) const {
    return std::any_of(notices_.begin(), notices_.end(), [&](const HeldNotice& n) { return n.key == key; });
}

// A repeated key takes over the existing slot, so the notice keeps its place in line and its age
// while its text and flags become the newer ones. Held at 22:00 and again at 23:00, it still reads
// 22:00. A notice with an empty key is ignored.
void HeldNotices::hold(HeldNotice notice) {
    if (notice.key.empty()) return;
    for (auto& kept : notices_) {
        if (kept.key != notice.key) continue;
        notice.heldAt = std::min(kept.heldAt, notice.heldAt);
        kept = std::move(notice);
        return;
    }
    notices_.push_back(std::move(notice));
    // Drops from the front: a 65th notice pushes out the first.
    if (notices_.size() > limit) notices_.erase(notices_.begin(), notices_.end() - std::ptrdiff_t(limit));
}

std::optional<HeldNotice> HeldNotices::take(const std::string& key) {
    const auto it = std::find_if(notices_.begin(), notices_.end(), [&](const HeldNotice& n) { return n.key == key; });
    if (it == notices_.end()) return std::nullopt;
    // Moved out before the erase, which invalidates the iterator.
    HeldNotice out = std::move(*it);
    notices_.erase(it);
    return out;
}

// Sorts each notice by the first test that matches, so the order of the tests matters: a notice
// whose hold still runs keeps waiting even if it was posted during the check. The callback sees a
// notice before it is moved, but must not change this list, which is being walked.
HeldNotices::Release HeldNotices::release(const std::set<std::string>& postedDuringCheck,
                                          const std::function<bool(const HeldNotice&)>& holdIsOver) {
    Release out;
    std::vector<HeldNotice> waiting;
    for (auto& notice : notices_) {
        if (!holdIsOver(notice)) {
            waiting.push_back(std::move(notice));
        } else if (postedDuringCheck.contains(notice.key)) {
            // Its sender offered it with today's figures.
        } else if (notice.rechecked) {
            out.withdrawn.push_back(std::move(notice));
        } else {
            out.offered.push_back(std::move(notice));
        }
    }
    // Survivors were collected in list order, so the oldest still comes first.
    notices_ = std::move(waiting);
    return out;
}

std::string HeldNotices::encoded() const {
    auto rows = nlohmann::json::array();
    for (const auto& n : notices_) {
        nlohmann::json row = {{"key", n.key},
                              {"category", NotificationCategories::rawValue(n.category)},
                              {"title", n.title},
                              {"body", n.body},
                              {"critical", n.criticalAlert},
                              {"rechecked", n.rechecked},
                              {"heldAt", secondsSince1970(n.heldAt)}};
        if (n.slug) row["slug"] = *n.slug;
        // JSON has no NaN or infinity, so such a value is left out and reads back as none.
        if (n.windowPercent && std::isfinite(*n.windowPercent)) row["windowPercent"] = *n.windowPercent;
        rows.push_back(std::move(row));
    }
    // Texts come from the program's own senders, but a provider's name may
    // carry anything: bytes that are no UTF-8 are replaced, not thrown on.
    return rows.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<HeldNotices> HeldNotices::decode(const std::string& text) {
    const auto document = nlohmann::json::parse(text, nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is no array and ends
    // here as well.
    if (!document.is_array()) return std::nullopt;
    HeldNotices out;
    const auto string = [](const nlohmann::json& row, const char* name) -> std::optional<std::string> {
        const auto it = row.find(name);
        if (it == row.end() || !it->is_string()) return std::nullopt;
        return it->get<std::string>();
    };
    const auto flag = [](const nlohmann::json& row, const char* name) {
        const auto it = row.find(name);
        return it != row.end() && it->is_boolean() && it->get<bool>();
    };
    for (const auto& row : document) {
        if (!row.is_object()) continue;
        const auto key = string(row, "key");
        const auto raw = string(row, "category");
        const auto category = raw ? NotificationCategories::fromRawValue(*raw) : std::nullopt;
        if (!key || key->empty() || !category) continue;
        HeldNotice n;
        n.key = *key;
        n.category = *category;
        n.title = string(row, "title").value_or("");
        n.body = string(row, "body").value_or("");
        n.slug = string(row, "slug");
        if (const auto it = row.find("windowPercent"); it != row.end() && it->is_number())
            n.windowPercent = it->get<double>();
        n.criticalAlert = flag(row, "critical");
        n.rechecked = flag(row, "rechecked");
        if (const auto it = row.find("heldAt"); it != row.end() && it->is_number() && std::isfinite(it->get<double>()))
            n.heldAt = dateFromSecondsSince1970(it->get<double>());
        // Going through hold() merges rows with equal keys and, of 70 distinct ones, keeps the
        // last 64.
        out.hold(std::move(n));
    }
    return out;
}

}  // namespace corvane
