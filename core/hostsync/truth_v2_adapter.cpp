/*
 * Turns the stored desktop state into a usage-truth envelope. build_usage_truth_v2 checks the
 * clocks, screens provider identities and passes the remaining enabled providers to
 * project_provider, which converts window states into quota windows and the raw wallet JSON into a
 * quota wallet. Faulty input is recorded as a diagnostic code, and the part concerned is left out
 * or marked; an error is returned just for clocks in the wrong order or a broken contract. A
 * provider collects its codes in a set of its own, because that set decides between Complete and
 * Partial, and the sets are merged afterwards. Windows and providers are sorted so that storage
 * order does not matter.
 */
#include "core/hostsync/truth_v2_adapter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "core/hostsync/read_support.h"
#include "core/models/json/unicode_text.h"
#include "core/models/mobile/mobile_keys.h"
#include "core/models/truth/truth_ordering.h"

namespace corvane_hostsync::truth_v2_adapter {

using Code = UsageTruthV2DiagnosticCode;
namespace mobile_v3 = corvane_models::mobile_snapshot_v3;
using namespace corvane_hostsync::detail;

namespace {

// Call it through from_json_value, where read_document turns a failed read into an error result.
// The order in which the fields are declared is also their position when the wallet comes as an
// array, so inserting or moving one changes what such a wallet means.
LegacyQuotaWallet read_wallet(const json& value) {
    LegacyQuotaWallet w;
    RecordFields("LegacyQuotaWallet")
        .optional("bankedResetCount", [&](const json& v) { w.bankedResetCount = read_i64(v); })
        .defaulted("resetDetailsKnown", [&](const json& v) { w.resetDetailsKnown = read_boolean(v); })
        .defaulted("resets",
                   [&](const json& v) {
                       if (!v.is_array()) fail_type(v, "a sequence");
                       // The entries are kept as raw JSON and not examined; the projection asks
                       // only whether there are any.
                       w.resets.assign(v.begin(), v.end());
                   })
        .optional("creditBalanceUSD", [&](const json& v) { w.creditBalanceUSD = read_text(v); })
        .optional("creditsUnlimited", [&](const json& v) { w.creditsUnlimited = read_boolean(v); })
        .required("refreshedAt", [&](const json& v) { w.refreshedAt = read_general_date(v); })
        .read(value, /*exactLength=*/true);
    return w;
}

// Written out for ASCII because std::isalnum depends on the locale, and window identifiers must
// come out the same everywhere.
bool is_ascii_alnum(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool has_text(const std::optional<std::string>& text) { return text && !corvane_json::is_blank(*text); }

// A window that has a usable key, on its way to being projected. The pointer refers into the
// provider, which has to outlive it. Key and duration together form the identity by which
// duplicates are found.
struct Window {
    const model::UsageState* state;
    std::string key;  // trimmed
    std::optional<std::uint64_t> duration;
};

}  // namespace

model::ReadResult<LegacyQuotaWallet> LegacyQuotaWallet::from_json_value(const json& value) {
    return corvane_json::read_document([&] { return read_wallet(value); });
}

const char* message_of(UsageTruthV2ProjectionError error) {
    switch (error) {
        case UsageTruthV2ProjectionError::TransportBeforeContent:
            return "snapshot transport clock precedes snapshot content clock";
        case UsageTruthV2ProjectionError::ContractViolation:
            return "projected Usage Truth v2 content violates its contract";
    }
    // Reached only for a value outside the enumeration; the switch has no default, so a compiler
    // can warn when a new error is not handled.
    return "";
}

// Returns x times ten to the power of scale when that is a whole number, and nothing otherwise. It
// works on the shortest decimal text of x instead of multiplying, which would bring in binary
// rounding. With scale 4, 0.4235 gives the digits 4235 and four decimals, so k is 0 and the result
// 4235; 0.12345 gives k = -1, and since 12345 does not divide by 10 the answer is empty.
std::optional<__int128> exact_scaled_integer(double x, int scale) {
    if (!std::isfinite(x)) return std::nullopt;
    // Takes negative zero too, and ensures that n is not zero further down.
    if (x == 0) return 0;
    char buf[64];
    // Without a format argument to_chars picks the shortest text that reads back as the same
    // double, fixed or scientific, so the parser below has to handle both.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, x);
    if (ec != std::errc()) return std::nullopt;
    std::string_view text(buf, static_cast<std::size_t>(end - buf));
    bool negative = false;
    // The sign is set aside so that the digits build up as a non-negative number and the overflow
    // test needs just the upper limit.
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    __int128 n = 0;
    int fraction = 0;
    int exponent = 0;
    bool afterPoint = false;
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.') {
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            // The shortest text of a double has far fewer than the 38 digits that always fit in
            // 128 bits, so this cannot overflow.
            n = n * 10 + (c - '0');
            if (afterPoint) ++fraction;
        } else {
            break;
        }
    }
    if (i < text.size()) {
        if (text[i] != 'e' || i + 1 >= text.size()) return std::nullopt;
        // from_chars accepts a minus sign but not a plus, so the plus in a text such as 1e+20 is
        // skipped first.
        auto [p, err] = std::from_chars(text.data() + i + 1 + (text[i + 1] == '+' ? 1 : 0), text.data() + text.size(),
                                        exponent);
        if (err != std::errc()) return std::nullopt;
        (void)p;
    }
    // The value is n times ten to the power of exponent minus fraction, so k is the shift still to
    // be made. 0.5 at scale 4 gives n = 5, fraction = 1 and k = 3, hence 5000.
    const int k = scale + exponent - fraction;
    constexpr __int128 kMax = std::numeric_limits<__int128>::max();
    if (k >= 0) {
        // Ten to the power of 38 is the largest power of ten that fits in a signed 128-bit
        // integer, and n is at least 1, so a larger k could not succeed.
        if (k > 38) return std::nullopt;
        for (int j = 0; j < k; ++j) {
            // Tested before multiplying, because signed overflow is undefined behaviour.
            if (n > kMax / 10) return std::nullopt;
            n *= 10;
        }
    } else {
        if (-k > 38) return std::nullopt;
        __int128 divisor = 1;
        for (int j = 0; j < -k; ++j) divisor *= 10;
        // A remainder means that decimals would be lost, so the number is refused instead of
        // rounded.
        if (n % divisor != 0) return std::nullopt;
        n /= divisor;
    }
    return negative ? -n : n;
}

// Encodes byte by byte, so a character of several UTF-8 bytes becomes several %XX groups. As the
// percent sign and the slash are encoded as well, different texts give different results and none
// of them contains a slash.
std::string percent_encode_identifier(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes must be unsigned: as a negative char, a byte from 0x80 up would index outside
    // kHex.
    for (unsigned char c : text) {
        if (is_ascii_alnum(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

// Expects the key already trimmed, as " weekly" and "weekly" would give different identifiers.
// Changing the format changes the identity of the windows and the order in which they are sorted.
std::string legacy_window_id(std::string_view providerId, std::string_view trimmedWindowKey,
                             std::optional<std::uint64_t> durationSeconds) {
    return "legacy/v1/provider/" + percent_encode_identifier(providerId) + "/window/" +
           percent_encode_identifier(trimmedWindowKey) + "/duration/" +
           (durationSeconds ? std::to_string(*durationSeconds) : std::string("none"));
}

namespace {

// Returns nothing when the wallet is unreadable, dated after content_at or refused by the
// contract, and leaves readAt untouched then. On success readAt moves up to the wallet's refresh
// time if that is later.
std::optional<tv::QuotaWallet> project_wallet(const json& raw, const TruthClocks& clocks, DiagnosticSet& diagnostics,
                                              std::optional<Instant>& readAt) {
    auto read = LegacyQuotaWallet::from_json_value(raw);
    if (!read) {
        diagnostics.insert(Code::InvalidWallet);
        return std::nullopt;
    }
    const LegacyQuotaWallet& legacy = *read;
    if (legacy.refreshedAt > clocks.content_at) {
        diagnostics.insert(Code::FutureProviderReadAt);
        return std::nullopt;
    }
    // Kept apart until the wallet has been built, so a wallet that is refused reports
    // InvalidWallet without codes about its details.
    DiagnosticSet walletCodes;
    tv::QuotaWalletWire wire;
    wire.refreshedAt = legacy.refreshedAt;
    // The upper bound is the largest 32-bit unsigned value, which makes the cast lossless. A count
    // outside the range becomes Unknown with a code, while a missing one becomes Unknown without.
    if (legacy.bankedResetCount && *legacy.bankedResetCount >= 0 && *legacy.bankedResetCount <= 4294967295LL) {
        wire.bankedResetCount.state = tv::BankedResetCount::Observed{static_cast<std::uint32_t>(*legacy.bankedResetCount)};
    } else {
        if (legacy.bankedResetCount) walletCodes.insert(Code::InvalidWallet);
        wire.bankedResetCount.state = tv::BankedResetCount::Unknown{tv::UnknownReason::NotReported};
    }
    // The result always states that reset details are unavailable, so a wallet that did hold some
    // is flagged and the loss does not go unnoticed.
    if (legacy.resetDetailsKnown || !legacy.resets.empty()) walletCodes.insert(Code::UnrepresentableResetDetails);
    wire.resetDetails.state = tv::ResetDetails::Unavailable{tv::UnknownReason::ProviderDoesNotExposeDetails};

    // The wallet's credit balance counts the provider's credits, not money;
    // the envelope's pools and balance records carry money only, so it has
    // no place there.
    auto wallet = tv::QuotaWallet::from_wire(std::move(wire));
    if (!wallet) {
        // Unavailable details agree with any count; kept as a guard all the same.
        diagnostics.insert(Code::InvalidWallet);
        return std::nullopt;
    }
    diagnostics.insert(walletCodes.begin(), walletCodes.end());
    readAt = readAt ? std::max(*readAt, legacy.refreshedAt) : legacy.refreshedAt;
    return std::move(wallet).value();
}

}  // namespace

// Pass an empty diagnostics set, since its being empty at the end is what makes the status
// Complete. An empty return means either that there was nothing to project or that the contract
// was broken; contractViolation tells these apart. It may be null and is never reset here, so the
// caller sets it to false beforehand.
std::optional<tv::ProviderTruth> project_provider(const model::Provider& provider, const TruthClocks& clocks,
                                                  DiagnosticSet& diagnostics, bool* contractViolation) {
    const bool failed = has_text(provider.claudeAiUsageError) || has_text(provider.chatgptUsageError);
    if (failed) diagnostics.insert(Code::LegacyRefreshFailure);

    std::vector<Window> windows;
    // A window without a usable key is reported and dropped. A duration of zero or less counts as
    // not known, so -5 and a missing duration lead to the same identity.
    auto collect = [&](const model::UsageState& state) {
        if (!state.windowKey || corvane_json::is_blank(*state.windowKey)) {
            diagnostics.insert(Code::MissingWindowIdentity);
            return;
        }
        std::optional<std::uint64_t> duration;
        if (state.limitWindowSeconds && *state.limitWindowSeconds > 0)
            duration = static_cast<std::uint64_t>(*state.limitWindowSeconds);
        windows.push_back({&state, corvane_json::trim_unicode_whitespace(*state.windowKey), duration});
    };
    // The presence flag decides, not the contents: a windowStates that was present but empty gives
    // no windows, even if usageState is set.
    if (provider.windowStatesPresent) {
        for (const auto& [key, state] : provider.windowStates) collect(state);
    } else if (provider.usageState) {
        collect(*provider.usageState);
    }
    std::map<std::pair<std::string, std::optional<std::uint64_t>>, int> identities;
    // Counted in full before the loop below, so that all windows sharing an identity are dropped
    // and not just the later ones. Two windows weekly/none cancel each other, while weekly/604800
    // is untouched.
    for (const auto& w : windows) ++identities[{w.key, w.duration}];

    std::optional<Instant> readAt;
    std::vector<tv::QuotaWindow> projected;
    for (const auto& w : windows) {
        if (identities[{w.key, w.duration}] > 1) {
            diagnostics.insert(Code::AmbiguousWindowIdentity);
            continue;
        }
        const model::UsageState& s = *w.state;
        // Equal to content_at still passes; just a later read is refused.
        if (s.lastReadAt > clocks.content_at) {
            diagnostics.insert(Code::FutureProviderReadAt);
            continue;
        }
        // Moves only for windows that passed the checks above, and ends as the latest of their
        // read times. If it stays empty, the provider is not projected.
        readAt = readAt ? std::max(*readAt, s.lastReadAt) : s.lastReadAt;

        tv::TruthSource source = tv::TruthSource::Unknown;
        tv::TruthConfidence confidence = tv::TruthConfidence::Unknown;
        switch (s.confidence) {
            case model::Confidence::Imported:
                source = tv::TruthSource::Imported;
                confidence = tv::TruthConfidence::Imported;
                break;
            case model::Confidence::Estimated:
                source = tv::TruthSource::Derived;
                confidence = tv::TruthConfidence::Estimated;
                break;
            case model::Confidence::Official:
                // The provider kind matters for official readings alone: a subscription is read
                // from the web, other kinds through the API.
                source = provider.kind == model::ProviderKind::Subscription ? tv::TruthSource::ProviderWeb
                                                                            : tv::TruthSource::ProviderApi;
                confidence = tv::TruthConfidence::Official;
                break;
        }
        // A reset at exactly content_at has taken place, so the stored percent belongs to the
        // period before it.
        const bool expired = s.resetAt && *s.resetAt <= clocks.content_at;
        if (expired) diagnostics.insert(Code::ExpiredReset);
        const bool stale = failed || expired;

        tv::QuotaWindow q;
        q.stableWindowID = legacy_window_id(provider.id, w.key, w.duration);
        q.providerWindowKey = w.key;
        q.kind = "rateLimit";
        // A name that fails the check is no diagnostic; the window falls back to the general
        // scope.
        const bool modelScoped = w.key == "weekly_scoped" && s.scopeModelDisplayName &&
                                 mobile_v3::valid_model_scope_name(*s.scopeModelDisplayName);
        q.scope = modelScoped ? "model:" + *s.scopeModelDisplayName : std::string("providerReported");
        q.period = tv::QuotaPeriod::Unknown;
        q.durationSeconds = w.duration;

        using UsedState = tv::MetricState<tv::UsedPercent>;
        if (!s.directPercent) {
            q.usedPercent.state = UsedState::Unknown{tv::UnknownReason::NotReported};
        } else {
            const double x = *s.directPercent;
            std::optional<tv::UsedPercent> used;
            // The finite test is needed for NaN, which is neither below 0 nor above 1 and would
            // pass the other two comparisons.
            if (!std::isfinite(x) || x < 0 || x > 1) {
                diagnostics.insert(Code::InvalidUsedPercent);
            } else if (auto bp = exact_scaled_integer(x, 4); !bp || *bp < 0 || *bp > 65535) {
                diagnostics.insert(Code::UnsupportedUsedPercentPrecision);
            } else if (*bp > tv::kMaxBasisPoints) {
                diagnostics.insert(Code::InvalidUsedPercent);
            } else if (auto checked = tv::UsedPercent::from_wire({static_cast<std::uint16_t>(*bp)})) {
                used = *checked;
            } else {
                diagnostics.insert(Code::InvalidUsedPercent);
            }
            // The window stays in the list with its percent marked as an error, so its identity
            // and reset time are not lost.
            if (!used) {
                q.usedPercent.state = UsedState::Error{std::nullopt, tv::TruthErrorClass::Unknown};
            } else if (stale) {
                q.usedPercent.state = UsedState::Stale{*used, source, confidence, s.lastReadAt};
            } else {
                q.usedPercent.state = UsedState::Known{*used, source, confidence, s.lastReadAt};
            }
        }
        using ResetState = tv::MetricState<tv::ResetValue>;
        if (!s.resetAt) {
            q.reset.state = ResetState::Unknown{tv::UnknownReason::NotReported};
        } else {
            // An expired reset keeps its time and is marked Stale below, not removed.
            tv::ResetValue value{s.resetAt, std::nullopt};
            if (stale) {
                q.reset.state = ResetState::Stale{value, source, confidence, s.lastReadAt};
            } else {
                q.reset.state = ResetState::Known{value, source, confidence, s.lastReadAt};
            }
        }
        projected.push_back(std::move(q));
    }
    // The windows arrive in the order of their storage keys. Sorting by identifier makes the
    // result independent of that, and since duplicates are gone there are no ties.
    std::stable_sort(projected.begin(), projected.end(), [](const tv::QuotaWindow& a, const tv::QuotaWindow& b) {
        return tv::utf8_less(a.stableWindowID, b.stableWindowID);
    });

    std::optional<tv::QuotaWallet> wallet;
    // A JSON null counts as no wallet and gives no code. This has to come before the check of
    // readAt, because a wallet alone is enough to date a provider.
    if (provider.quotaWallet && !provider.quotaWallet->is_null())
        wallet = project_wallet(*provider.quotaWallet, clocks, diagnostics, readAt);

    // The codes collected so far remain in the caller's set, so the reason for leaving the
    // provider out still gets through.
    if (!readAt) return std::nullopt;
    tv::ProviderTruthWire wire;
    wire.stableProviderId = provider.id;
    wire.providerReadAt = *readAt;
    // Must follow the last step that can add a code. A single one is enough for Partial, even if
    // it concerns a window that was dropped.
    if (diagnostics.empty()) {
        wire.status.state = tv::ProviderTruthStatus::Complete{};
    } else {
        wire.status.state = tv::ProviderTruthStatus::Partial{{tv::TruthErrorClass::Unknown}};
    }
    wire.quotaWindows = std::move(projected);
    wire.wallet = std::move(wallet);
    auto truth = tv::ProviderTruth::from_wire(std::move(wire));
    if (!truth) {
        if (contractViolation) *contractViolation = true;
        return std::nullopt;
    }
    return std::move(truth).value();
}

tv::Expected<UsageTruthV2Projection, UsageTruthV2ProjectionError> build_usage_truth_v2(
    const model::PersistedState& state, const TruthClocks& clocks) {
    // Equal clocks are accepted.
    if (clocks.transport_at < clocks.content_at) return UsageTruthV2ProjectionError::TransportBeforeContent;

    // A first pass over the providers, so that the second already knows which ids occur more than
    // once. Disabled providers are not counted and cannot make an id a duplicate.
    std::size_t enabled = 0;
    std::map<std::string, int> idCounts;
    for (const auto& p : state.providers) {
        if (!p.enabled) continue;
        ++enabled;
        if (!corvane_json::is_blank(p.id)) ++idCounts[p.id];
    }
    DiagnosticSet global;
    std::vector<tv::ProviderTruth> truths;
    for (const auto& p : state.providers) {
        if (!p.enabled) continue;
        if (corvane_json::is_blank(p.id)) {
            global.insert(Code::MissingProviderIdentity);
            continue;
        }
        // Ids are compared as stored, without trimming, and every enabled holder of a repeated id
        // is dropped.
        if (idCounts[p.id] > 1) {
            global.insert(Code::DuplicateProviderIdentity);
            continue;
        }
        // A set per provider, so that a fault in one does not turn the next one Partial.
        DiagnosticSet own;
        bool violation = false;
        auto truth = project_provider(p, clocks, own, &violation);
        // A broken contract ends the whole build; providers already projected are given up as
        // well.
        if (violation) return UsageTruthV2ProjectionError::ContractViolation;
        // Merged before looking at truth, so a provider that yields nothing still reports its
        // codes.
        global.insert(own.begin(), own.end());
        if (truth) truths.push_back(std::move(*truth));
    }
    UsageTruthV2Projection out;
    out.diagnostics.assign(global.begin(), global.end());
    // The count separates two empty outcomes: enabled providers without content end here, while a
    // state with none enabled goes on to an empty envelope.
    if (enabled > 0 && truths.empty()) {
        out.kind = UsageTruthV2Projection::Kind::NoProjectableContent;
        return out;
    }
    // Makes the envelope independent of the order in which the state lists its providers. Repeated
    // ids were dropped above, so there are no ties.
    std::stable_sort(truths.begin(), truths.end(), [](const tv::ProviderTruth& a, const tv::ProviderTruth& b) {
        return tv::utf8_less(a.stableProviderId(), b.stableProviderId());
    });
    auto envelope = tv::SnapshotEnvelope::create(clocks.content_at, clocks.transport_at, std::move(truths));
    if (!envelope) return UsageTruthV2ProjectionError::ContractViolation;
    out.kind = UsageTruthV2Projection::Kind::Built;
    out.envelope = std::move(envelope).value();
    return out;
}

}  // namespace corvane_hostsync::truth_v2_adapter
