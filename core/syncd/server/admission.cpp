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
    // What each connection has done, read once: its connection changes it meanwhile.
    struct Seen {
        std::shared_ptr<Admitted> c;
        std::int64_t lastValidAt;
        std::uint64_t sessionTag;
        std::int64_t handshakeAt;
        std::int64_t acceptedAt;
        bool ending;
        bool trusted = false;
    };
    std::vector<Seen> live;
    live.reserve(connections_.size());
    for (const auto& weak : connections_) {
        auto c = weak.lock();
        if (!c || c->gone_ || c->evicted_) continue;
        const std::int64_t lastValidAt = c->lastValidAt_, handshakeAt = c->handshakeAt_;
        const std::uint64_t tag = c->sessionTag_;
        const bool ending = c->ending_;
        const std::int64_t acceptedAt = c->acceptedAt_;
        live.push_back({std::move(c), lastValidAt, tag, handshakeAt, acceptedAt, ending});
    }
    // Each session keeps its most recently used connections trusted; the
    // rest of its connections, the session's excess, are the first to go.
    std::unordered_map<std::uint64_t, std::vector<Seen*>> bySession;
    for (Seen& s : live) {
        if (s.lastValidAt > 0) bySession[s.sessionTag].push_back(&s);
    }
    for (auto& [tag, group] : bySession) {
        std::sort(group.begin(), group.end(), [](const Seen* a, const Seen* b) { return a->lastValidAt > b->lastValidAt; });
        for (std::size_t i = 0; i < std::min(group.size(), limits_.sessionShare); ++i) group[i]->trusted = true;
    }
    const auto excess = [](const Seen& s) { return s.lastValidAt > 0; };
    // Young: accepted, or through its handshake, within the grace.
    const auto young = [&](const Seen& s) { return now - (s.handshakeAt != 0 ? s.handshakeAt : s.acceptedAt) < limits_.grace; };
    const auto handshaken = [](const Seen& s) { return s.handshakeAt != 0; };
    const auto fromAPhone = [&](const Seen& s) { return exemptAt(s.c->address(), now); };
    // Those closing already and a session's excess; then, first from
    // addresses that showed no valid session, then from those that did (a
    // phone's next connection comes from there): the oldest that is not
    // young, then the oldest young one without a handshake, then the oldest.
    const std::function<bool(const Seen&)> passes[] = {
        [](const Seen& s) { return s.ending; },
        excess,
        [&](const Seen& s) { return !fromAPhone(s) && !young(s); },
        [&](const Seen& s) { return !fromAPhone(s) && !handshaken(s); },
        [&](const Seen& s) { return !fromAPhone(s); },
        [&](const Seen& s) { return !young(s); },
        [&](const Seen& s) { return !handshaken(s); },
        [](const Seen&) { return true; },
    };
    for (const auto& pass : passes) {
        for (const Seen& s : live) {
            if (s.trusted || (address && s.c->address() != *address) || !pass(s)) continue;
            s.c->evicted_ = true;
            uncount(*s.c);
            s.c->evict();
            return true;
        }
    }
    return false;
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
