#pragma once

// Time inside the daemon. Every time read and every timed wait goes through a
// SyncdClock so PIN lifetimes and session ages can be driven by tests.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>

namespace corvane_syncd {

class SyncdClock {
public:
    virtual ~SyncdClock() = default;
    // The current wall-clock time at full precision (may lie before 1970).
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Sleeps `duration`; returns false when `stop` was requested meanwhile.
    virtual bool sleep_for(std::chrono::seconds duration, std::stop_token stop) const = 0;
};

class SystemClock final : public SyncdClock {
public:
    std::chrono::system_clock::time_point now() const override;
    bool sleep_for(std::chrono::seconds duration, std::stop_token stop) const override;
};

// The process-wide system clock.
std::shared_ptr<const SyncdClock> system_clock();

// Whole seconds since 1970-01-01T00:00:00Z; nullopt when the clock lies before it.
std::optional<std::uint64_t> unix_ts(const SyncdClock& clock);
std::optional<std::uint64_t> unix_ts();
// For callers that cannot report a clock error: 0 before 1970.
std::uint64_t unix_ts_or_zero(const SyncdClock& clock);

}  // namespace corvane_syncd
