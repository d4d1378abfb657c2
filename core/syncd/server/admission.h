#pragma once

// Which connections the server keeps when it must make room. A connection is
// trusted by what it has done on it, never by its address: a request with a
// valid session completed on it (a session's most recently used few only).
// Every address, one that showed a session before included, holds at most
// its share of untrusted connections. At the cap, and when an address holds
// its share, an untrusted connection goes: one closing already or whose peer
// went before its hello, then one whose peer owes the next step (its hello,
// its handshake's end, a request) and made no progress within the grace,
// then another idle one (owing its hello, or a request well after its
// handshake or last answer), the one that owed it longest first (owing the
// hello weighs more; part of a hello is idle at once, as a client sends its
// hello whole), then, at the cap only, one silent or owing its first request
// for less than a round trip (a far peer's hello comes that long after its
// connect), then one under way (waiting for the server, or for a step its
// peer makes at once). When its address holds its share and none of that
// address's is stalled or idle, the newcomer is turned away; one that has
// sent nothing yet may wait over the share (up to a second share) and makes
// its room there once it speaks. At the cap the idle ones of an address over
// its share go before other idle ones, and among the idle and those within
// their round trip the ones of the address holding the most go first. A peer
// that does its part at once, as a phone does, never owes a step long.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvane_syncd {

// What admission reads of one connection, from any thread.
class Admitted {
public:
    // How far a connection has come. At Hello and Request it is the
    // server's turn: the peer sent all it must and waits for the answer.
    enum class Progress : int { Silent, Spoke, Hello, Answered, Handshake, Request, Replied };
    static bool serversTurn(Progress p) { return p == Progress::Hello || p == Progress::Request; }

    explicit Admitted(std::string address) : address_(std::move(address)) {}
    virtual ~Admitted() = default;

    // Closes the connection at once, from any thread.
    virtual void evict() = 0;
    // Its peer's whole TLS hello waits unread (a look at its socket, from any thread).
    virtual bool helloWaiting() const { return false; }
    // Its peer closed or reset its end (a look at its socket, from any thread).
    virtual bool peerGone() const { return false; }

    const std::string& address() const { return address_; }

    // Its first bytes came (all of its TLS hello, or part of it); the hello
    // was answered; through the handshake; a request's head is complete and
    // its answer pending; the answer went.
    void progressed(Progress to, std::int64_t at) {
        progress_ = static_cast<int>(to);
        progressAt_ = at;
    }
    // Its handshake must wait for more of its hello: its peer's turn again, since its last progress.
    void waitsForPeer() { progress_ = static_cast<int>(Progress::Spoke); }
    // A request with a valid session of `sessionTag` was answered.
    void validRequest(std::int64_t at, std::uint64_t sessionTag) {
        sessionTag_ = sessionTag;
        lastValidAt_ = at;
    }
    // A request was refused its session: what the connection earned goes.
    void invalidRequest() {
        lastValidAt_ = 0;
        sessionTag_ = 0;
    }
    // Closing already: first to make way.
    void ending() { ending_ = true; }
    void gone() { gone_ = true; }

    Progress progress() const { return static_cast<Progress>(progress_.load()); }
    std::int64_t lastValidAt() const { return lastValidAt_; }
    std::uint64_t sessionTag() const { return sessionTag_; }
    bool isEnding() const { return ending_; }
    bool isGone() const { return gone_; }

private:
    friend class Admission;
    const std::string address_;
    std::atomic<int> progress_{0};
    std::atomic<std::int64_t> progressAt_{0};  // the accept until it made progress
    std::atomic<std::int64_t> lastValidAt_{0};
    std::atomic<std::uint64_t> sessionTag_{0};
    std::atomic<bool> ending_{false};
    std::atomic<bool> gone_{false};
    std::atomic<bool> evicted_{false};
    std::atomic<bool> counted_{true};  // in Admission::open()
    bool inShare_ = false;              // in its address's untrusted count; under Admission's mutex
};

class Admission {
public:
    struct Limits {
        std::size_t cap = 256;
        std::size_t addressShare = 32;
        std::size_t sessionShare = 16;
        std::int64_t grace = 0;      // in the clock's ticks
        std::int64_t roundTrip = 0;  // likewise
    };

    explicit Admission(Limits limits) : limits_(limits) {}

    // At an accept from `address`: true when the newcomer may stay (counted
    // against the address from now), room made by evicting where needed;
    // false to turn it away.
    // `first`: what already waits on its socket.
    bool admit(const std::string& address, std::int64_t now, Admitted::Progress first = Admitted::Progress::Silent);
    // One admitted that never came to be added (its socket could not be set up).
    void withdraw(const std::string& address);
    // One admitted, from now on seen by the others' admission (its progress
    // so far, what already waited on its socket at the accept, set before).
    void add(const std::shared_ptr<Admitted>& connection);
    // Its first bytes came: one admitted over its address's share makes room
    // there now; false when none of that address's may go for it (it goes).
    bool spoke(Admitted& connection, std::int64_t now);
    // After validRequest: the connection no longer counts against its address's share.
    void trusted(Admitted& connection);
    // After invalidRequest: it counts again.
    void distrusted(Admitted& connection);

    void closed(Admitted& connection);
    // Admitted and neither closed nor being evicted (whose descriptor goes at its next turn).
    std::size_t open() const { return open_.load(); }
    std::size_t cap() const { return limits_.cap; }
    // Untrusted connections open from `address`.
    std::size_t heldBy(const std::string& address);

    // Each connection still in memory, oldest first; returns their number.
    std::size_t forEach(const std::function<void(Admitted&)>& visit);
    void clear();

private:
    // Evicts the untrusted connection that goes first (of `address` when given); false when none may go.
    // `speaker`: the one making room, never chosen; `batch`: up to so many go, the rest idle ones.
    bool makeRoom(const std::string* address, std::int64_t now, const Admitted* speaker = nullptr, std::size_t batch = 1);
    // Under mutex_.
    void leaveShare(Admitted& connection);
    bool overShare(const std::string& address) const;
    std::size_t heldUntrusted(const std::string& address) const;
    void uncount(Admitted& connection) {
        if (connection.counted_.exchange(false)) open_.fetch_sub(1);
    }

    const Limits limits_;
    std::atomic<std::size_t> open_{0};
    std::mutex mutex_;
    std::vector<std::weak_ptr<Admitted>> connections_;           // in accept order
    std::unordered_map<std::string, std::size_t> untrusted_;     // address -> untrusted connections open
    // What makeRoom reads of each connection, once: its connection changes it meanwhile.
    struct Seen {
        std::shared_ptr<Admitted> c;
        std::int64_t lastValidAt;
        std::int64_t owed;  // how long its last step was, weighed
        std::uint64_t sessionTag;
        int rank;  // lower goes first
        std::size_t held = 0;  // untrusted connections of its address, for the idle at the cap
        bool trusted = false;
    };
    std::vector<Seen> scratch_;  // makeRoom's, its capacity kept between calls
};

// Full handshakes that may be under way at once. The first flight of one
// is the costly part; a peer resuming by ticket never waits here, so a
// paired phone's reconnect does not queue behind strangers' handshakes. A
// connection takes a slot only with its whole hello in hand and gives it
// back once the hello is answered or the handshake must wait for its peer,
// so a slot is held only for work the server can do at once. One address
// holds a few slots at most, and the addresses waiting take free slots in
// turn: a host's flood of handshakes never keeps another host's waiting
// behind all of its own.
class HandshakeGate {
public:
    HandshakeGate(std::size_t limit, std::size_t perAddress) : limit_(limit), perAddress_(perAddress) {}
    // True when a slot is the caller's now; else `connection` is handed one
    // later: `wake` runs then, from the thread that gave it back.
    bool enter(const std::shared_ptr<Admitted>& connection, std::function<void()> wake);
    // `connection`'s slot given back: it passes to the next address in turn
    // with a connection still open waiting and a slot to spare.
    void leave(const Admitted& connection);
    std::size_t limit() const { return limit_; }
    // The most slots one address held at once so far.
    std::size_t mostHeldByOneAddress() const { return mostHeldByOne_.load(); }
    // Once no server thread runs.
    void clear() {
        std::lock_guard lock(mutex_);
        addresses_.clear();
        turn_.clear();
    }

private:
    struct Waiting {
        std::shared_ptr<Admitted> connection;
        std::function<void()> wake;
    };
    struct Address {
        std::size_t busy = 0;
        std::deque<Waiting> waiting;
        bool inTurn = false;  // in turn_
    };
    // Under mutex_: the next connection that takes a free slot, its wake; empty when none may.
    std::function<void()> next();
    // Under mutex_: one more slot is `address`'s.
    void take(Address& address);

    const std::size_t limit_;
    const std::size_t perAddress_;
    std::mutex mutex_;
    std::size_t busy_ = 0;
    std::atomic<std::size_t> mostHeldByOne_{0};
    std::unordered_map<std::string, Address> addresses_;
    std::deque<std::string> turn_;  // addresses with connections waiting, in turn
};

}  // namespace corvane_syncd
