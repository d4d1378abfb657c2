#include "core/syncd/pair_pin.h"

#include <charconv>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <vector>

#include "core/syncd/private_files.h"

namespace corvane_syncd {

namespace {

// Unsigned 64-bit decimal with an optional leading '+'; nothing else.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<PinState> parse_pin_file(std::string_view text) {
    if (!is_valid_utf8(text)) return std::nullopt;
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() < 3) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    if (pieces.size() < 3) return std::nullopt;
    const auto issuedAt = parse_u64(pieces[1]);
    const auto lifetime = parse_u64(pieces[2]);
    if (!issuedAt || !lifetime) return std::nullopt;
    if (pieces[0].size() != 6) return std::nullopt;
    for (char c : pieces[0]) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    return PinState{std::string(pieces[0]), *issuedAt, *lifetime};
}

void replace_pin(const SharedPin& pin, const PinState& state) {
    std::unique_lock lock(pin->mutex);
    pin->value = state;
}

}  // namespace

std::string pair_pin_file_text(const PinState& state) {
    return state.pin + "\n" + std::to_string(state.issuedAt) + "\n" + std::to_string(state.lifetimeSecs);
}

SyncdResult<void> persist_pair_pin(const SyncdConfig& config, const PinState& state) {
    return write_daemon_file(config.pinPath, pair_pin_file_text(state), kOwnerOnlyFileMode);
}

SyncdResult<SharedPin> load_or_create_pair_pin(const SyncdConfig& config, const SyncdClock& clock,
                                               const PinDraw& draw) {
    const std::uint64_t now = unix_ts_or_zero(clock);
    if (SyncdResult<std::string> text = read_daemon_file(config.pinPath)) {
        if (std::optional<PinState> loaded = parse_pin_file(text.value()); loaded && loaded->isCurrentAt(now)) {
            return std::make_shared<SharedLocked<PinState>>(std::move(*loaded));
        }
    }
    PinState fresh = PinState::fresh(now, draw);
    if (auto written = persist_pair_pin(config, fresh); !written) return written.error();
    return std::make_shared<SharedLocked<PinState>>(std::move(fresh));
}

SyncdResult<SharedPin> load_or_create_pair_pin(const SyncdConfig& config) {
    return load_or_create_pair_pin(config, *system_clock());
}

PinState refresh_pair_pin(const SyncdConfig& config, const SharedPin& pin, const SyncdClock& clock,
                          const PinDraw& draw) {
    std::string previous;
    {
        std::shared_lock lock(pin->mutex);
        previous = pin->value.pin;
    }
    PinState next = PinState::freshExcluding(previous, unix_ts_or_zero(clock), draw);
    replace_pin(pin, next);
    // The PIN in memory is what counts; a file that keeps the older one only
    // costs the next restart a fresh PIN.
    (void)persist_pair_pin(config, next);
    return next;
}

PinState read_pair_pin_nowait(const SharedPin& pin) {
    std::shared_lock lock(pin->mutex, std::try_to_lock);
    if (!lock.owns_lock()) return PinState{std::string(), 0, 0};
    return pin->value;
}

PinRotationTask::PinRotationTask(SyncdConfig config, SharedPin pin, std::shared_ptr<const SyncdClock> clock,
                                 PinDraw draw)
    : config_(std::move(config)),
      pin_(std::move(pin)),
      clock_(clock ? std::move(clock) : system_clock()),
      draw_(std::move(draw)),
      thread_([this](std::stop_token stop) { run(stop); }) {}

PinRotationTask::~PinRotationTask() {
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void PinRotationTask::abort() { thread_.request_stop(); }

void PinRotationTask::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        PinState watched;
        {
            std::shared_lock lock(pin_->mutex);
            watched = pin_->value;
        }
        const std::optional<std::uint64_t> now = unix_ts(*clock_);
        std::uint64_t wait = watched.lifetimeSecs;
        if (now) {
            const std::uint64_t elapsed = *now > watched.issuedAt ? *now - watched.issuedAt : 0;
            wait = watched.lifetimeSecs - std::min(elapsed, watched.lifetimeSecs);
        }
        const auto maxWait = static_cast<std::uint64_t>(std::chrono::seconds::max().count());
        if (!clock_->sleep_for(std::chrono::seconds(static_cast<std::int64_t>(std::min(wait, maxWait))), stop)) {
            return;
        }

        PinState next = PinState::fresh(unix_ts_or_zero(*clock_), draw_);
        bool replaced = false;
        {
            std::unique_lock lock(pin_->mutex);
            // A refresh during the sleep started a new window; let it run its course.
            if (pin_->value == watched) {
                pin_->value = next;
                replaced = true;
            }
        }
        if (replaced) (void)persist_pair_pin(config_, next);
    }
}

std::unique_ptr<PinRotationTask> spawn_pin_rotation(SyncdConfig config, SharedPin pin,
                                                    std::shared_ptr<const SyncdClock> clock, PinDraw draw) {
    return std::make_unique<PinRotationTask>(std::move(config), std::move(pin), std::move(clock),
                                             std::move(draw));
}

}  // namespace corvane_syncd
