#include "core/syncd/server/admission.h"

#include <algorithm>

namespace corvane_syncd {

bool Admission::admit(const std::string& address, std::int64_t now) {
    std::lock_guard lock(mutex_);
    const auto held = untrusted_.find(address);
    if (held != untrusted_.end() && held->second >= limits_.addressShare) {
        // The host makes room among its own connections, or waits.
        if (!makeRoom(&address, now)) return false;
        open_.fetch_add(1);
        return true;
    }
    if (open_.load() >= limits_.cap && !makeRoom(nullptr, now)) return false;
    open_.fetch_add(1);
    return true;
}

void Admission::add(const std::shared_ptr<Admitted>& connection, std::int64_t now, Admitted::Progress first) {
    connection->progress_ = static_cast<int>(first);
    connection->progressAt_ = now;
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    connection->inShare_ = true;
    ++untrusted_[connection->address()];
}

void Admission::leaveShare(Admitted& connection) {
    if (!connection.inShare_) return;
    connection.inShare_ = false;
    const auto it = untrusted_.find(connection.address());
    if (it == untrusted_.end()) return;
    if (--it->second == 0) untrusted_.erase(it);
}

void Admission::trusted(Admitted& connection) {
    std::lock_guard lock(mutex_);
    leaveShare(connection);
}

void Admission::distrusted(Admitted& connection) {
    std::lock_guard lock(mutex_);
    if (connection.inShare_ || connection.gone_ || connection.evicted_ || !connection.counted_) return;
    connection.inShare_ = true;
    ++untrusted_[connection.address()];
}

void Admission::closed(Admitted& connection) {
    uncount(connection);
    std::lock_guard lock(mutex_);
    leaveShare(connection);
}

std::size_t Admission::heldBy(const std::string& address) {
    std::lock_guard lock(mutex_);
    const auto it = untrusted_.find(address);
    return it == untrusted_.end() ? 0 : it->second;
}

bool Admission::makeRoom(const std::string* address, std::int64_t now) {
    std::erase_if(connections_, [](const auto& w) { return w.expired(); });
    std::vector<Seen>& live = scratch_;
    live.clear();
    bool sessions = false;
    for (const auto& weak : connections_) {
        std::shared_ptr<Admitted> c = weak.lock();
        if (!c || c->gone_ || c->evicted_ || (address && c->address() != *address)) continue;
        const std::int64_t lastValidAt = c->lastValidAt_, progressAt = c->progressAt_;
        const int progress = c->progress_;
        // Those closing already and a session's excess go first; then the
        // ones that made no progress within the grace; then, of the young,
        // the silent and those with part of a hello (a far phone's hello is
        // still on its way when it is accepted), then the rest. In a rank the
        // one whose last progress is oldest goes first.
        int rank = 0;
        if (!c->ending_ && lastValidAt == 0) {
            const bool young = now - progressAt < limits_.grace;
            rank = !young ? 1 : progress < static_cast<int>(Admitted::Progress::Hello) ? 2 : 3;
        }
        sessions = sessions || lastValidAt > 0;
        const std::uint64_t tag = c->sessionTag_;
        live.push_back({std::move(c), lastValidAt, progressAt, tag, rank});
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
        if (s.trusted) continue;
        if (!chosen || s.rank < chosen->rank || (s.rank == chosen->rank && s.progressAt < chosen->progressAt)) {
            chosen = &s;
        }
    }
    if (!chosen) {
        live.clear();
        return false;
    }
    chosen->c->evicted_ = true;
    uncount(*chosen->c);
    leaveShare(*chosen->c);
    chosen->c->evict();
    live.clear();
    return true;
}

std::size_t Admission::forEach(const std::function<void(Admitted&)>& visit) {
    // Visited outside the lock: a visit may close its connection, which comes back here.
    std::vector<std::shared_ptr<Admitted>> live;
    {
        std::lock_guard lock(mutex_);
        std::erase_if(connections_, [](const auto& w) { return w.expired(); });
        live.reserve(connections_.size());
        for (const auto& weak : connections_) {
            if (auto c = weak.lock()) live.push_back(std::move(c));
        }
    }
    for (const auto& c : live) visit(*c);
    return live.size();
}

void Admission::clear() {
    std::lock_guard lock(mutex_);
    connections_.clear();
    untrusted_.clear();
}

}  // namespace corvane_syncd
