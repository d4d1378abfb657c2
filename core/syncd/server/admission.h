#pragma once

// Which connections the server keeps when it must make room. A connection is
// trusted by what it has done, never by having sent a byte: a request with a
// valid session makes it trusted (a session's most recently used few only).
// At the cap, and when one address holds its share, the oldest untrusted
// connection goes, but a young one (accepted, or through its TLS handshake,
// within the grace) only when no older one may, and one from an address that
// showed a valid session lately only when no other may.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane_syncd {

// What admission reads of one connection, from any thread.
class Admitted {
public:
    explicit Admitted(std::string address) : address_(std::move(address)) {}
    virtual ~Admitted() = default;

    // Closes the connection at once, from any thread.
    virtual void evict() = 0;

    const std::string& address() const { return address_; }

    void handshakeFinished(std::int64_t at) { handshakeAt_ = at; }
    // A request with a valid session of `sessionTag` was answered.
    void validRequest(std::int64_t at, std::uint64_t sessionTag) {
        sessionTag_ = sessionTag;
        lastValidAt_ = at;
    }
    // Closing already: first to make way.
    void ending() { ending_ = true; }
    void gone() { gone_ = true; }

    std::int64_t handshakeAt() const { return handshakeAt_; }
    std::int64_t lastValidAt() const { return lastValidAt_; }
    std::uint64_t sessionTag() const { return sessionTag_; }
    bool isEnding() const { return ending_; }
    bool isGone() const { return gone_; }

private:
    friend class Admission;
    const std::string address_;
    std::atomic<std::int64_t> acceptedAt_{0};
    std::atomic<std::int64_t> handshakeAt_{0};
    std::atomic<std::int64_t> lastValidAt_{0};
    std::atomic<std::uint64_t> sessionTag_{0};
    std::atomic<bool> ending_{false};
    std::atomic<bool> gone_{false};
    std::atomic<bool> evicted_{false};
    std::atomic<bool> counted_{true};  // in Admission::open()
};

class Admission {
public:
    struct Limits {
        std::size_t cap = 256;
        std::size_t addressShare = 32;
        std::size_t sessionShare = 16;
        std::int64_t grace = 0;         // in the clock's ticks
        std::int64_t exemptFor = 0;     // how long a valid session exempts its address
    };

    explicit Admission(Limits limits) : limits_(limits) {}

    // At an accept from `address`: true when the newcomer may stay, room made
    // by evicting where needed; false to turn it away.
    bool admit(const std::string& address, std::int64_t now);
    void add(const std::shared_ptr<Admitted>& connection, std::int64_t now);
    // A valid session was seen from `address`: its connections are not held to the address share.
    void exempt(const std::string& address, std::int64_t now);

    void closed(Admitted& connection) { uncount(connection); }
    // Admitted and neither closed nor being evicted (whose descriptor goes at its next turn).
    std::size_t open() const { return open_.load(); }
    std::size_t cap() const { return limits_.cap; }

    // Each connection still in memory, oldest first; returns their number.
    std::size_t forEach(const std::function<void(Admitted&)>& visit);
    void clear();

private:
    // Evicts the oldest untrusted connection (of `address` when given); false when none may go.
    bool makeRoom(const std::string* address, std::int64_t now);
    bool exemptAt(const std::string& address, std::int64_t now) const;
    void uncount(Admitted& connection) {
        if (connection.counted_.exchange(false)) open_.fetch_sub(1);
    }

    const Limits limits_;
    std::atomic<std::size_t> open_{0};
    std::mutex mutex_;
    std::vector<std::weak_ptr<Admitted>> connections_;  // in accept order
    std::map<std::string, std::int64_t> exempt_;         // address -> last valid session
    // What makeRoom reads of each connection, once: its connection changes it meanwhile.
    struct Seen {
        std::shared_ptr<Admitted> c;
        std::int64_t lastValidAt;
        std::uint64_t sessionTag;
        int rank;  // lower goes first
        bool trusted = false;
    };
    std::vector<Seen> scratch_;  // makeRoom's, its capacity kept between calls
};

}  // namespace corvane_syncd
