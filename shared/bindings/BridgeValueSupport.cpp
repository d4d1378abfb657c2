#include "shared/bindings/BridgeMirrors.h"

#include <random>

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace corvane {

namespace {

std::string normalized(const std::string& text, bool decompose) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer =
        decompose ? icu::Normalizer2::getNFDInstance(status) : icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status)) return text;
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(text);
    const icu::UnicodeString result = normalizer->normalize(source, status);
    if (U_FAILURE(status)) return text;
    std::string out;
    result.toUTF8String(out);
    return out;
}

}  // namespace

bool bridgeTextEqual(const std::string& a, const std::string& b) {
    if (a == b) return true;
    return normalized(a, true) == normalized(b, true);
}

std::string bridgeTextHashForm(const std::string& text) { return normalized(text, true); }

std::size_t bridgeHashSeed() {
    static const std::size_t seed = [] {
        std::random_device device;
        return (static_cast<std::size_t>(device()) << 32) ^ device();
    }();
    return seed;
}

std::string SyncDaemonFfiError::description() const {
    return std::visit(
        [](const auto& c) -> std::string {
            using Case = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<Case, AlreadyRunning>) return "SyncDaemonFfiError.AlreadyRunning";
            else if constexpr (std::is_same_v<Case, NotRunning>) return "SyncDaemonFfiError.NotRunning";
            else if constexpr (std::is_same_v<Case, StartFailed>)
                return "SyncDaemonFfiError.StartFailed(message: \"" + c.message + "\")";
            else return "SyncDaemonFfiError.Io(message: \"" + c.message + "\")";
        },
        value);
}

const char* SyncDaemonFfiError::what() const noexcept {
    try {
        rendered_ = description();
    } catch (...) {
        return "SyncDaemonFfiError";
    }
    return rendered_.c_str();
}

}  // namespace corvane
