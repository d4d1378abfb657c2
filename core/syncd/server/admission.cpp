#include "core/syncd/server/admission.h"

#include <algorithm>

namespace corvane_syncd {

namespace {

// Ranks of the young: owing the peer's next step; waiting for the server.
constexpr int kOverShare = 2;  // idle, of an address holding more than its share
constexpr int kOwes = 3;
constexpr int kWithinRoundTrip = 4;  // silent, or owing its first request, for less than a round trip
constexpr int kServersTurn = 5;
// Owing the hello counts this many times as long as owing a later step, and
// a tenth of the grace more: a flood of connections that never speak is
// accepted in bursts and turns over fast, while one whose handshake is done
// and no request follows has been stalling the longest.
constexpr std::int64_t kHelloWeight = 8;
constexpr std::int64_t kHelloPenaltyPart = 10;
// A peer's request follows its handshake's end or the last answer within
// this part of the grace, or it waits idle.
constexpr std::int64_t kIdlePart = 200;
// At the cap, this part of it goes at once when that many are idle.
constexpr std::size_t kEvictPart = 16;
// When only those within their round trip may go, so many silent ones at
// most are looked at for a peer that went.
constexpr int kGoneLooks = 64;

// Owing a step that comes at once from a peer that goes on: the end of its
// handshake once its hello was answered, its request just after the
// handshake or the answer before. A keep-alive client that opens many
// connections at once from one host (as wrk does) has most of them here; had
// a newcomer of the same host pushed one of them out, each reconnect would
// cut another and none would ever reach its request.
bool progressing(Admitted::Progress p, std::int64_t owed, std::int64_t grace) {
    if (p == Admitted::Progress::Answered) return true;
    return (p == Admitted::Progress::Handshake || p == Admitted::Progress::Replied) && owed < grace / kIdlePart;
}

}  // namespace

bool Admission::admit(const std::string& address, std::int64_t now, Admitted::Progress first) {
    std::lock_guard lock(mutex_);
    const auto held = untrusted_.find(address);
    // A newcomer with nothing to show yet may wait over its address's share,
    // up to a second share, and makes its room there when it speaks
    // (spoke()): of many connections a client opened at once most are still
    // silent, each about to send its hello, and pushing those out for silent
    // newcomers would cut each reconnect in turn before it spoke.
    const std::size_t share = first < Admitted::Progress::Hello ? 2 * limits_.addressShare : limits_.addressShare;
    if (held != untrusted_.end() && held->second >= share) {
        // The host makes room among its own connections, or waits.
        if (!makeRoom(&address, now)) return false;
    } else if (open_.load() >= limits_.cap &&
               !makeRoom(nullptr, now, nullptr, std::max<std::size_t>(1, limits_.cap / kEvictPart))) {
        return false;
    }
    // Counted now: another thread's accept from the same host sees it before add().
    open_.fetch_add(1);
    ++untrusted_[address];
    return true;
}

void Admission::withdraw(const std::string& address) {
    std::lock_guard lock(mutex_);
    open_.fetch_sub(1);
    const auto held = untrusted_.find(address);
    if (held != untrusted_.end() && --held->second == 0) untrusted_.erase(held);
}

void Admission::add(const std::shared_ptr<Admitted>& connection) {
    std::lock_guard lock(mutex_);
    connections_.push_back(connection);
    connection->inShare_ = true;  // counted by admit()
}

bool Admission::spoke(Admitted& connection, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (!connection.inShare_) return true;
    const auto held = untrusted_.find(connection.address());
    if (held != untrusted_.end() && held->second > limits_.addressShare &&
        !makeRoom(&connection.address(), now, &connection)) {
        return false;
    }
    return open_.load() <= limits_.cap || makeRoom(nullptr, now, &connection);
}

bool Admission::overShare(const std::string& address) const { return heldUntrusted(address) > limits_.addressShare; }

std::size_t Admission::heldUntrusted(const std::string& address) const {
    const auto it = untrusted_.find(address);
    return it == untrusted_.end() ? 0 : it->second;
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

bool Admission::makeRoom(const std::string* address, std::int64_t now, const Admitted* speaker, std::size_t batch) {
    std::erase_if(connections_, [](const auto& w) { return w.expired(); });
    std::vector<Seen>& live = scratch_;
    live.clear();
    bool sessions = false;
    for (const auto& weak : connections_) {
        std::shared_ptr<Admitted> c = weak.lock();
        if (!c || c.get() == speaker || c->gone_ || c->evicted_ || (address && c->address() != *address)) continue;
        const std::int64_t lastValidAt = c->lastValidAt_, progressAt = c->progressAt_;
        const auto progress = static_cast<Admitted::Progress>(c->progress_.load());
        // Those closing already and a session's excess go first; then the
        // ones whose peer owes the next step and made no progress within the
        // grace; then the other idle young ones, the one that owed it
        // longest first (owing the hello weighs more); at the cap, then the
        // silent ones and those owing their first request for less than a
        // round trip (a far peer's hello comes that long after the accept,
        // and a request held back by Nagle's algorithm that long after the
        // handshake); then those under way (waiting for the server, or
        // owing a step that comes at once), the oldest first. Part of a
        // hello is idle at once: a client sends its hello whole.
        int rank = 0;
        std::size_t held = 0;
        std::int64_t owed = now - progressAt;
        const bool noHello = progress < Admitted::Progress::Hello;
        if (!c->ending_ && lastValidAt == 0) {
            const bool withinRoundTrip = owed < limits_.roundTrip && (progress == Admitted::Progress::Silent ||
                                                                       progress == Admitted::Progress::Handshake);
            if (Admitted::serversTurn(progress)) rank = kServersTurn;
            else if (owed >= limits_.grace) rank = 1;
            else if (progressing(progress, owed, limits_.grace)) rank = kServersTurn;
            else if (!address && withinRoundTrip) rank = kWithinRoundTrip;
            else if (!address && overShare(c->address())) rank = kOverShare;
            else rank = kOwes;
            if (!address && rank <= kWithinRoundTrip) held = heldUntrusted(c->address());
            // Those within their round trip are weighed by their age alone.
            if (noHello && rank != kWithinRoundTrip) owed = owed * kHelloWeight + limits_.grace / kHelloPenaltyPart;
        }
        sessions = sessions || lastValidAt > 0;
        const std::uint64_t tag = c->sessionTag_;
        live.push_back({std::move(c), lastValidAt, owed, tag, rank, held});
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
    const auto pick = [&]() -> Seen* {
        Seen* chosen = nullptr;
        for (Seen& s : live) {
            if (s.trusted) continue;
            // Among the idle, of the address holding the most first: a flood
            // from many hosts turns over faster than a far phone's hello
            // takes to come, and its silent connection was the oldest.
            if (!chosen || s.rank < chosen->rank ||
                (s.rank == chosen->rank && (s.held > chosen->held || (s.held == chosen->held && s.owed > chosen->owed)))) {
                chosen = &s;
            }
        }
        return chosen;
    };
    Seen* chosen = pick();
    // Only those within their round trip left: those of them whose peer
    // went before its hello (a connect and reset its loop has not closed
    // yet) go first, the newest looked at first. Their sockets are looked at
    // only then, a few: a look is a system call, made under this lock.
    if (chosen && chosen->rank == kWithinRoundTrip) {
        int looked = 0;
        for (auto s = live.rbegin(); s != live.rend() && looked < kGoneLooks; ++s) {
            if (s->trusted || s->rank != kWithinRoundTrip || s->c->progress() != Admitted::Progress::Silent) continue;
            ++looked;
            if (s->c->peerGone()) s->rank = 0;
        }
        chosen = pick();
    }
    // A silent one whose whole hello came meanwhile waits for the server,
    // however busy it is: a phone's connection was often accepted a moment
    // before its hello. Looked at for the chosen few only.
    for (int looked = 0; chosen && chosen->rank >= kOverShare && chosen->rank <= kWithinRoundTrip && looked < 8; ++looked) {
        if (chosen->c->progress() >= Admitted::Progress::Hello || !chosen->c->helloWaiting()) break;
        chosen->c->progressed(Admitted::Progress::Hello, now);
        chosen->rank = kServersTurn;
        chosen = pick();
    }
    // Among its host's own, a newcomer takes the place of one that is stalled
    // or idle only; else it is the one turned away.
    if (!chosen || (address && chosen->rank >= kServersTurn)) {
        live.clear();
        return false;
    }
    const auto evict = [&](Seen& s) {
        s.c->evicted_ = true;
        s.trusted = true;  // out of the next pick
        uncount(*s.c);
        leaveShare(*s.c);
        s.c->evict();
    };
    evict(*chosen);
    // A few more idle ones, or ones within their round trip, go with it while
    // the scan is made: under a flood of connects the next newcomers then find
    // room without a scan each.
    for (std::size_t more = 1; more < batch; ++more) {
        Seen* next = pick();
        if (!next || next->rank > kWithinRoundTrip) break;
        if (next->c->progress() < Admitted::Progress::Hello && next->c->helloWaiting()) break;
        evict(*next);
    }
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

bool HandshakeGate::enter(const std::shared_ptr<Admitted>& connection, std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    Address& address = addresses_[connection->address()];
    while (!address.waiting.empty() && address.waiting.front().connection->isGone()) address.waiting.pop_front();
    if (busy_ < limit_ && address.busy < perAddress_ && address.waiting.empty()) {
        take(address);
        return true;
    }
    // Those closed meanwhile (evicted, past their deadline) go from time to time.
    if (address.waiting.size() >= 1024 && address.waiting.size() % 1024 == 0) {
        std::erase_if(address.waiting, [](const Waiting& w) { return w.connection->isGone(); });
    }
    address.waiting.push_back({connection, std::move(wake)});
    if (!std::exchange(address.inTurn, true)) turn_.push_back(connection->address());
    return false;
}

void HandshakeGate::leave(const Admitted& connection) {
    std::function<void()> wake;
    {
        std::lock_guard lock(mutex_);
        if (busy_ > 0) --busy_;
        const auto it = addresses_.find(connection.address());
        if (it != addresses_.end()) {
            if (it->second.busy > 0) --it->second.busy;
            if (it->second.busy == 0 && !it->second.inTurn) addresses_.erase(it);
        }
        wake = next();
    }
    // The slot passes on; the woken connection gives it back in its turn.
    if (wake) wake();
}

void HandshakeGate::take(Address& address) {
    ++busy_;
    if (++address.busy > mostHeldByOne_.load(std::memory_order_relaxed)) mostHeldByOne_.store(address.busy);
}

std::function<void()> HandshakeGate::next() {
    // Each address waiting in turn, once round at most.
    for (std::size_t looked = turn_.size(); looked > 0 && busy_ < limit_; --looked) {
        std::string name = std::move(turn_.front());
        turn_.pop_front();
        Address& address = addresses_[name];
        while (!address.waiting.empty() && address.waiting.front().connection->isGone()) address.waiting.pop_front();
        if (address.waiting.empty()) {
            address.inTurn = false;
            if (address.busy == 0) addresses_.erase(name);
            continue;
        }
        if (address.busy >= perAddress_) {
            turn_.push_back(std::move(name));
            continue;
        }
        std::function<void()> wake = std::move(address.waiting.front().wake);
        address.waiting.pop_front();
        take(address);
        if (address.waiting.empty()) address.inTurn = false;
        else turn_.push_back(std::move(name));
        return wake;
    }
    return nullptr;
}

}  // namespace corvane_syncd
