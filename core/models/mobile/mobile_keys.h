#pragma once
// Closed catalogue keys of the mobile snapshot v3: the phone never sees a local
// provider identifier or a provider's own window label, only these keys.
//
// parse() is lenient (producer input: aliases, hyphens in window keys);
// try_from() is strict (documents being read back). Both fail with
// UnsupportedMobileCatalogKey and never name the text.
#include <compare>
#include <functional>
#include <string>
#include <string_view>

#include "core/models/truth/truth_error.h"

namespace corvane_models::mobile_snapshot_v3 {

using truth_v2::Check;
using truth_v2::Expected;
using truth_v2::TruthModelError;

class MobileProviderKey {
public:
    static Expected<MobileProviderKey> parse(std::string_view text);
    static Expected<MobileProviderKey> try_from(std::string text);
    const std::string& text() const { return text_; }
    friend bool operator==(const MobileProviderKey&, const MobileProviderKey&) = default;
    // Byte order (unsigned, a prefix first).
    friend std::strong_ordering operator<=>(const MobileProviderKey& a, const MobileProviderKey& b) {
        return std::string_view(a.text_) <=> std::string_view(b.text_);
    }

private:
    explicit MobileProviderKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

class MobileWindowKey {
public:
    static Expected<MobileWindowKey> parse(std::string_view text);
    static Expected<MobileWindowKey> try_from(std::string text);
    const std::string& text() const { return text_; }
    friend bool operator==(const MobileWindowKey&, const MobileWindowKey&) = default;
    friend std::strong_ordering operator<=>(const MobileWindowKey& a, const MobileWindowKey& b) {
        return std::string_view(a.text_) <=> std::string_view(b.text_);
    }

private:
    explicit MobileWindowKey(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The window-key grammar alone: 1-40 bytes of a-z, 0-9, "_", no empty part,
// one of the exact keys or a key under one of the five prefixes.
bool is_mobile_window_key(std::string_view text);

// A model name a scoped weekly window may carry: 1-64 bytes, no surrounding
// white space, at least one ASCII letter, only letters, digits, space, - . _
bool valid_model_scope_name(std::string_view text);

}  // namespace corvane_models::mobile_snapshot_v3

template <>
struct std::hash<corvane_models::mobile_snapshot_v3::MobileProviderKey> {
    std::size_t operator()(const corvane_models::mobile_snapshot_v3::MobileProviderKey& k) const noexcept {
        return std::hash<std::string>()(k.text());
    }
};
template <>
struct std::hash<corvane_models::mobile_snapshot_v3::MobileWindowKey> {
    std::size_t operator()(const corvane_models::mobile_snapshot_v3::MobileWindowKey& k) const noexcept {
        return std::hash<std::string>()(k.text());
    }
};
