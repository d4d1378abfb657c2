#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane {

// Admits one captured error event per category and digit-insensitive message
// per window, remembering at most `bound` keys.
struct CaptureThrottle {
    using Clock = std::chrono::system_clock;

    struct State {
        std::chrono::seconds window{21600};
        std::size_t bound = 256;
        std::unordered_map<std::string, Clock::time_point> lastCapture;
    };

    static std::string key(std::string_view category, std::string_view message);
    static bool shouldCapture(std::string_view category, std::string_view message, Clock::time_point now,
                              State& state);
};

}  // namespace corvane
