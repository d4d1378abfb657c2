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

void Admission::add(const std::shared_ptr<Admitted>& connection) {
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
}

bool Admission::makeRoom(const std::string* address, std::int64_t now) {
    std::vector<std::shared_ptr<Admitted>> live;
    live.reserve(connections_.size());
    for (const auto& weak : connections_) {
        if (auto c = weak.lock(); c && !c->gone_ && !c->evicted_) live.push_back(std::move(c));
    }
    // Each session keeps its most recently used connections trusted; the
    // rest of its connections are like any other.
    std::unordered_map<std::uint64_t, std::vector<Admitted*>> bySession;
    for (const auto& c : live) {
        if (c->lastValidAt_ > 0) bySession[c->sessionTag_].push_back(c.get());
    }
    std::vector<const Admitted*> trusted;
    for (auto& [tag, group] : bySession) {
        std::sort(group.begin(), group.end(),
                  [](const Admitted* a, const Admitted* b) { return a->lastValidAt_ > b->lastValidAt_; });
        group.resize(std::min(group.size(), limits_.sessionShare));
        trusted.insert(trusted.end(), group.begin(), group.end());
    }
    const auto mayGo = [&](const Admitted& c) {
        return (!address || c.address() == *address) && std::find(trusted.begin(), trusted.end(), &c) == trusted.end();
    };
    const auto inGrace = [&](const Admitted& c) {
        const std::int64_t at = c.handshakeAt_;
        return at != 0 && now - at < limits_.grace;
    };
    // Those closing already, then the oldest out of grace, then the oldest.
    const std::function<bool(const Admitted&)> passes[] = {
        [](const Admitted& c) { return c.ending_.load(); },
        [&](const Admitted& c) { return !inGrace(c); },
        [](const Admitted&) { return true; },
    };
    for (const auto& pass : passes) {
        for (const auto& c : live) {
            if (!mayGo(*c) || !pass(*c)) continue;
            c->evicted_ = true;
            c->evict();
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
