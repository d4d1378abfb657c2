#include "core/syncd/server/admission.h"

#include <algorithm>
#include <unordered_map>

namespace corvane_syncd {

namespace {

// Addresses remembered as having shown a valid session.
constexpr std::size_t kExemptAddresses = 1024;

}  // namespace

bool Admission::exemptAt(const std::string& address, std::int64_t now) const {
    const auto it = exempt_.find(address);
    return it != exempt_.end() && now - it->second < limits_.exemptFor;
}

void Admission::exempt(const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    exempt_[address] = now;
    if (exempt_.size() <= kExemptAddresses) return;
    auto oldest = std::min_element(exempt_.begin(), exempt_.end(),
                                   [](const auto& a, const auto& b) { return a.second < b.second; });
    exempt_.erase(oldest);
}

bool Admission::admit(const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    std::erase_if(connections_, [](const auto& w) { return w.expired(); });
    if (!exemptAt(address, now)) {
        std::size_t held = 0;
        for (const auto& weak : connections_) {
            const auto c = weak.lock();
            if (c && !c->gone_ && !c->evicted_ && c->lastValidAt_ == 0 && c->address() == address) ++held;
        }
        if (held >= limits_.addressShare) {
            // The host makes room among its own connections, or waits.
            if (!makeRoom(&address, now)) return false;
            open_.fetch_add(1);
            return true;
        }
    }
    if (open_.load() >= limits_.cap && !makeRoom(nullptr, now)) return false;
    open_.fetch_add(1);
    return true;
}

void Admission::add(const std::shared_ptr<Admitted>& connection, std::int64_t now) {
    connection->acceptedAt_ = now;
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
}

bool Admission::makeRoom(const std::string* address, std::int64_t now) {
    std::vector<Seen>& live = scratch_;
    live.clear();
    bool sessions = false;
    for (const auto& weak : connections_) {
        std::shared_ptr<Admitted> c = weak.lock();
        if (!c || c->gone_ || c->evicted_ || (address && c->address() != *address)) continue;
        const std::int64_t lastValidAt = c->lastValidAt_, handshakeAt = c->handshakeAt_;
        // Young: accepted, or through its handshake, within the grace.
        const bool young = now - (handshakeAt != 0 ? handshakeAt : c->acceptedAt_.load()) < limits_.grace;
        // Those closing already and a session's excess go first; then, first
        // from addresses that showed no valid session, then from those that
        // did (a phone's next connection comes from there): the oldest that
        // is not young, then the oldest young one without a handshake, then
        // the oldest.
        int rank = 0;
        if (!c->ending_ && lastValidAt == 0) {
            rank = (exemptAt(c->address(), now) ? 4 : 1) + (!young ? 0 : handshakeAt == 0 ? 1 : 2);
        }
        sessions = sessions || lastValidAt > 0;
        const std::uint64_t tag = c->sessionTag_;
        live.push_back({std::move(c), lastValidAt, tag, rank});
    }
    if (sessions) {
        // Each session keeps its most recently used connections trusted.
        std::unordered_map<std::uint64_t, std::vector<Seen*>> bySession;
        for (Seen& s : live) {
            if (s.lastValidAt > 0) bySession[s.sessionTag].push_back(&s);
        }
        for (auto& [tag, group] : bySession) {
            const std::size_t keep = std::min(group.size(), limits_.sessionShare);
            std::partial_sort(group.begin(), group.begin() + static_cast<std::ptrdiff_t>(keep), group.end(),
                              [](const Seen* a, const Seen* b) { return a->lastValidAt > b->lastValidAt; });
            for (std::size_t i = 0; i < keep; ++i) group[i]->trusted = true;
        }
    }
    const Seen* chosen = nullptr;
    for (const Seen& s : live) {
        if (!s.trusted && (!chosen || s.rank < chosen->rank)) chosen = &s;
    }
    if (!chosen) {
        live.clear();
        return false;
    }
    chosen->c->evicted_ = true;
    uncount(*chosen->c);
    chosen->c->evict();
    live.clear();
    return true;
}

std::size_t Admission::forEach(const std::function<void(Admitted&)>& visit) {
    std::lock_guard lock(mutex_);
    std::erase_if(connections_, [](const auto& w) { return w.expired(); });
    for (const auto& weak : connections_) {
        if (auto c = weak.lock()) visit(*c);
    }
    return connections_.size();
}

void Admission::clear() {
    std::lock_guard lock(mutex_);
    connections_.clear();
}

}  // namespace corvane_syncd
