/*
 * Decides whether an error may be captured again. key reduces category and message to a shape, and
 * shouldCapture checks when that shape was last admitted. The State belongs to the caller, who
 * must guard it against concurrent calls.
 */
#include "shared/shell/CaptureThrottle.h"

#include <QChar>
#include <QString>

namespace corvane {

std::string CaptureThrottle::key(std::string_view category, std::string_view message) {
    std::u32string out = QString::fromUtf8(category.data(), static_cast<qsizetype>(category.size())).toStdU32String();
    out.push_back(U'|');
    const std::u32string msg =
        QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())).toStdU32String();
    bool previousNumeric = false;
    for (char32_t c : msg) {
        // The limit counts code points and includes the category and the bar; messages that differ
        // only beyond it share a key.
        if (out.size() >= 240) break;
        const bool numeric = QChar::isNumber(c);
        if (numeric) {
            // A run of digits leaves one mark, so "retry 12 of 300" and "retry 3 of 45" both
            // become "retry # of #".
            if (!previousNumeric) out.push_back(U'#');
        } else {
            out.push_back(c);
        }
        previousNumeric = numeric;
    }
    return QString::fromStdU32String(out).toStdString();
}

bool CaptureThrottle::shouldCapture(std::string_view category, std::string_view message, Clock::time_point now,
                                    State& state) {
    const std::string k = key(category, message);
    auto it = state.lastCapture.find(k);
    if (it != state.lastCapture.end()) {
        const auto age = now - it->second;
        // A system clock can be set back; a time before the stored one is admitted instead of
        // blocking the key until the clock catches up. A refusal leaves the stored time alone, so
        // the window runs from the last admission.
        if (age < state.window && now >= it->second) return false;
    } else if (state.lastCapture.size() >= state.bound) {
        // Only a new key needs room. Expired entries go first, and the oldest live one only if
        // that freed nothing.
        for (auto e = state.lastCapture.begin(); e != state.lastCapture.end();) {
            if (now - e->second >= state.window) e = state.lastCapture.erase(e);
            else ++e;
        }
        if (state.lastCapture.size() >= state.bound) {
            auto oldest = state.lastCapture.begin();
            for (auto e = state.lastCapture.begin(); e != state.lastCapture.end(); ++e) {
                if (e->second < oldest->second) oldest = e;
            }
            state.lastCapture.erase(oldest);
        }
    }
    state.lastCapture[k] = now;
    return true;
}

}  // namespace corvane
