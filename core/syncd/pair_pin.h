#pragma once

// The six-digit pairing PIN: its file, the start-up load, the rotation task
// and the user's refresh.

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>

#include "core/syncd/syncd_clock.h"
#include "core/syncd/syncd_error.h"
#include "core/syncd/syncd_records.h"

namespace corvane_syncd {

using PinDraw = std::function<std::uint32_t()>;  // empty: the secure generator

// "<pin>\n<issuedAt>\n<lifetimeSecs>", no final line end.
std::string pair_pin_file_text(const PinState& state);

// The PIN in pair_pin.txt when it is well formed and current, else a fresh one
// (written to the file). Io when a fresh PIN cannot be written.
SyncdResult<SharedPin> load_or_create_pair_pin(const SyncdConfig& config, const SyncdClock& clock,
                                               const PinDraw& draw = {});
SyncdResult<SharedPin> load_or_create_pair_pin(const SyncdConfig& config);

// Atomic, owner-only write of pair_pin.txt.
SyncdResult<void> persist_pair_pin(const SyncdConfig& config, const PinState& state);

// Replaces the PIN with one that differs from the current one and writes it
// (a failed write is ignored). Returns the new state.
PinState refresh_pair_pin(const SyncdConfig& config, const SharedPin& pin, const SyncdClock& clock,
                          const PinDraw& draw = {});

// Never waits: an empty PIN and zeros while a writer holds the lock.
PinState read_pair_pin_nowait(const SharedPin& pin);

// The background task that replaces the PIN when its window ends. A PIN that
// was replaced while the task slept (a refresh) gets its own full window.
class PinRotationTask {
public:
    PinRotationTask(SyncdConfig config, SharedPin pin, std::shared_ptr<const SyncdClock> clock,
                    PinDraw draw);
    PinRotationTask(const PinRotationTask&) = delete;
    PinRotationTask& operator=(const PinRotationTask&) = delete;
    // Aborts and joins.
    ~PinRotationTask();

    // Requests cancellation without waiting for it.
    void abort();

private:
    void run(std::stop_token stop);

    SyncdConfig config_;
    SharedPin pin_;
    std::shared_ptr<const SyncdClock> clock_;
    PinDraw draw_;
    std::jthread thread_;
};

std::unique_ptr<PinRotationTask> spawn_pin_rotation(SyncdConfig config, SharedPin pin,
                                                    std::shared_ptr<const SyncdClock> clock = nullptr,
                                                    PinDraw draw = {});

}  // namespace corvane_syncd
