// Phase one of an evaluation: every event occurrence the snapshot makes
// relevant now, with the ledger changes the pass prepares.
#include <algorithm>
#include <chrono>
#include <limits>

#include "core/models/notifications/evaluator.h"

namespace corvane_notifications {

namespace {

namespace mobile = corvane_models::mobile_snapshot_v3;
using std::chrono::duration_cast;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// Exact nanoseconds in 128 bits, so second counts up to the 64-bit limit
// (settings, periods) never overflow the instant arithmetic.
using Nanos128 = __int128;
constexpr Nanos128 kNanosPerSecond = 1'000'000'000;

Nanos128 ns_of(Instant t) { return static_cast<Nanos128>(t.time_since_epoch().count()); }
Nanos128 ns_of_seconds(std::int64_t s) { return static_cast<Nanos128>(s) * kNanosPerSecond; }
// Whole seconds of a difference, truncated toward zero.
std::int64_t whole_seconds(Instant later, Instant earlier) {
    // A gap of 900.9 s counts as 900, so limits compared with the result work in whole seconds.
    return duration_cast<seconds>(later - earlier).count();
}

// A key failure inside one window: the window is left out.
struct WindowRefused {};

// Turns a refused key into an exception, so window_candidates can build keys inline;
// build_candidates catches it and leaves out that window's results.
NotificationEventKeyV2 take(NotificationsV2Result<NotificationEventKeyV2> key) {
    if (!key.ok()) throw WindowRefused{};
    return std::move(key).value();
}

// A window's usage as the rest of the pass sees it, whichever metric state it came from. One basis
// point is 0.01 %, so 10000 is a full limit.
struct Reading {
    std::uint16_t basisPoints = 0;
    bool stale = false;
    std::optional<Instant> readAt;  // only for a known reading
};

// A known value is stale only when the provider is. A stale value, or an error that kept its last
// value, is usable but marked stale and has no read time, so it can raise candidates but does not
// become a sample. Otherwise the result is empty and the window is skipped.
std::optional<Reading> reading_of(const mobile::MobileMetricStateV3<mobile::UsedPercent>& used, bool providerStale) {
    using S = mobile::MobileMetricStateV3<mobile::UsedPercent>;
    if (const auto* k = std::get_if<S::Known>(&used.state))
        return Reading{k->value.basisPoints(), providerStale, k->providerReadAt};
    if (const auto* s = std::get_if<S::Stale>(&used.state)) return Reading{s->lastKnown.basisPoints(), true, {}};
    if (const auto* e = std::get_if<S::Error>(&used.state)) {
        if (e->lastKnown) return Reading{e->lastKnown->value.basisPoints(), true, {}};
    }
    return std::nullopt;
}

// The last known reset time is accepted from stale and error states too, without marking anything
// stale.
std::optional<Instant> reset_of(const mobile::MobileMetricStateV3<mobile::MobileResetValueV3>& reset) {
    using S = mobile::MobileMetricStateV3<mobile::MobileResetValueV3>;
    if (const auto* k = std::get_if<S::Known>(&reset.state)) return k->value.resetsAt;
    if (const auto* s = std::get_if<S::Stale>(&reset.state)) return s->lastKnown.resetsAt;
    if (const auto* e = std::get_if<S::Error>(&reset.state)) {
        if (e->lastKnown) return e->lastKnown->value.resetsAt;
    }
    return std::nullopt;
}

bool event_listed(const std::vector<NotificationEventV2>& list, NotificationEventV2 event) {
    return std::find(list.begin(), list.end(), event) != list.end();
}

// A reported duration wins over the key. Values above the signed 64-bit range are clamped, since a
// plain cast would not keep them positive. Without a duration, only the daily and weekly keys
// below have a period; a five_hour window then has none.
std::optional<std::int64_t> renewal_period(const mobile::MobileQuotaWindowV3& w) {
    if (w.durationSeconds) {
        if (*w.durationSeconds > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::numeric_limits<std::int64_t>::max();
        return static_cast<std::int64_t>(*w.durationSeconds);
    }
    const auto& key = w.windowKey.text();
    if (key == "daily") return 86400;
    if (key == "weekly" || key == "weekly_scoped") return 604800;
    return std::nullopt;
}

// The renewal kind once a renewal at E is established.
NotificationEventV2 renewal_kind(const mobile::MobileQuotaWindowV3& w, const NotificationWindowSampleV2* previous,
                                 Instant renewedAt, std::optional<Instant> resetAt) {
    // Without an earlier reset time there is nothing to compare with, and windows of five hours or
    // less (18000 s) always count as plain renewals.
    if (!previous || !previous->resetAt || (w.durationSeconds && *w.durationSeconds <= 18000))
        return NotificationEventV2::UsageLimitRenewed;
    const Nanos128 previousReset = ns_of(*previous->resetAt);
    Nanos128 comparison = ns_of(renewedAt);
    std::int64_t tolerance = 900;
    // For a weekly window the period is 604800 s and the tolerance 604800 / 100 = 6048 s. If the
    // stored sample expected its reset 172800 s (two days) after the comparison time, the gap is
    // over 6048 and the result is UsageProviderReset; at 1000 s it is UsageLimitRenewed. For a
    // daily window 1 % is 864 s, so the floor of 900 applies.
    if (auto period = renewal_period(w)) {
        constexpr std::int64_t kLargestPeriod = 9223372036854775;
        // One period back from the new reset is the start of the new cycle, which may lie before
        // the moment the renewal was noticed; the earlier of the two is used.
        if (resetAt && *period <= kLargestPeriod)
            comparison = std::min(comparison, ns_of(*resetAt) - ns_of_seconds(*period));
        tolerance = std::max<std::int64_t>(*period / 100, 900);
    }
    const Nanos128 gapSeconds = (previousReset - comparison) / kNanosPerSecond;  // truncates toward zero
    return gapSeconds > tolerance ? NotificationEventV2::UsageProviderReset : NotificationEventV2::UsageLimitRenewed;
}

// What one window adds to the pass. It is returned as a whole and not written to the pass
// directly, so a refused key leaves nothing half done.
struct WindowOutput {
    std::vector<Candidate> candidates;
    std::optional<CandidateWorkLists::NewSample> sample;
    std::optional<CandidateWorkLists::GroupRef> rearm;
};

WindowOutput window_candidates(const NotificationDecisionLedgerV2& ledger, const mobile::MobileSnapshotV3Wire& snapshot,
                               const mobile::MobileProviderV3& provider, const mobile::MobileQuotaWindowV3& w,
                               const Reading& reading, const NotificationAccountScopeV2& account,
                               const NotificationSettingsV2& settings, bool providerStale) {
    (void)providerStale;
    WindowOutput out;
    const std::string& providerKey = provider.providerKey.text();
    const std::uint16_t U = reading.basisPoints;
    const std::optional<Instant> T = reset_of(w.reset);
    // The reset time goes into the window's keys as their instance, which ties them to the cycle
    // that ends then.
    const auto instance = NotificationInstanceV2::fromOptionalInstant(T);
    auto windowKey = [&](NotificationEventV2 event, std::optional<std::uint16_t> level) {
        return take(NotificationEventKeyV2::window(account, event, providerKey, w.stableWindowID, instance, level));
    };

    const std::string sampleDigest = notification_window_sample_digest(account, providerKey, w.stableWindowID);
    std::optional<NotificationWindowSampleV2> previous;
    if (const auto* s = ledger.sample(sampleDigest)) previous = *s;
    // Without a read time there is no sample, which also switches off the two steps below that
    // compare samples: the fall in usage and the forecast.
    if (reading.readAt) out.sample = CandidateWorkLists::NewSample{sampleDigest, *reading.readAt, U, T};
    const auto& fresh = out.sample;

    // usage.threshold: the highest rung at or below the reading.
    const auto ladder = settings.usageThresholdLadder();
    // Walks down from the top and stops at the first rung reached, which relies on an ascending
    // ladder. With rungs 5000, 8000 and 9500, a reading of 8300 gives one candidate, for 8000.
    for (auto it = ladder.rbegin(); it != ladder.rend(); ++it) {
        if (*it > U) continue;
        // At 100 % the limit-reached candidate below covers the same fact, so the 10000 rung is
        // marked suppressed. If that event is disabled, the rung stays unsuppressed in its place.
        const bool suppressed = U >= 10000 && *it == 10000 &&
                                !event_listed(settings.disabledEvents, NotificationEventV2::UsageLimitReached);
        out.candidates.push_back({windowKey(NotificationEventV2::UsageThreshold, *it), reading.stale, suppressed, {}});
        break;
    }

    if (U >= 10000)
        out.candidates.push_back({windowKey(NotificationEventV2::UsageLimitReached, std::nullopt), reading.stale,
                                  false, {}});

    // Renewal: the change ledger first, then the samples.
    std::optional<Instant> renewedAt;
    for (const auto& entry : snapshot.changeLedger.entries) {
        if (entry.eventKind != mobile::ChangeLedgerEventKindV1::Reset) continue;
        if (entry.providerKey.text() != providerKey || entry.stableWindowID != w.stableWindowID) continue;
        // Entries at or before the time of the stored sample are passed over, so a renewal that
        // sample already reflects is not found again.
        if (previous && !(entry.observedAt > previous->observedAt)) continue;
        if (!renewedAt || entry.observedAt > *renewedAt) renewedAt = entry.observedAt;
    }
    // Fallback when the ledger gives no reset: usage fell from at least 50 % to at most 15 %
    // between the samples, for example from 7200 to 900. A fall from 4900 to 0 does not count.
    if (!renewedAt && previous && fresh && previous->observedAt < fresh->observedAt && previous->basisPoints >= 5000 &&
        U <= 1500)
        renewedAt = fresh->observedAt;
    if (renewedAt) {
        const auto kind = renewal_kind(w, previous ? &*previous : nullptr, *renewedAt, T);
        out.candidates.push_back({windowKey(kind, std::nullopt), reading.stale, false, {}});
    }

    // Forecast risk: a linear projection that reaches 100 % by the reset.
    bool forecast = false;
    if (T && previous && fresh) {
        const std::int64_t elapsed = whole_seconds(fresh->observedAt, previous->observedAt);
        // The samples must lie 15 minutes to 6 hours apart and usage must have risen. The lower
        // limit also keeps the divisor below from being zero or negative.
        if (elapsed >= 900 && elapsed <= 21600 && U > previous->basisPoints) {
            // Basis points per second. A rise from 4000 to 5000 in 3600 s is about 0.278, or 1000
            // an hour; with 21600 s left to the reset this adds 6000, and the projection of 11000
            // passes 10000.
            const double rate = static_cast<double>(U - previous->basisPoints) / static_cast<double>(elapsed);
            const std::int64_t toReset = whole_seconds(*T, fresh->observedAt);
            // Rates above 12000 basis points an hour are ignored, and so is a reset less than one
            // whole second after the reading.
            if (rate * 3600.0 <= 12000.0 && toReset >= 1 &&
                rate * static_cast<double>(toReset) + static_cast<double>(U) >= 10000.0) {
                const auto& rungs = settings.forecastRiskBasisPoints;
                for (auto it = rungs.rbegin(); it != rungs.rend(); ++it) {
                    // The rung is chosen by present usage, not by the projection. Below the lowest
                    // rung no candidate is added and forecast stays false, so the rearm step can
                    // still run.
                    if (*it > U) continue;
                    out.candidates.push_back(
                        {windowKey(NotificationEventV2::UsageForecastRisk, *it), reading.stale, false, {}});
                    forecast = true;
                    break;
                }
            }
        }
    }
    // Rearming needs usage below the rearm level and no forecast candidate from this pass. The
    // check for an empty list guards front(), whose rung serves to build a key for the group
    // digest.
    if (!forecast && U < settings.forecastRearmBasisPoints && !settings.forecastRiskBasisPoints.empty()) {
        const auto key = windowKey(NotificationEventV2::UsageForecastRisk, settings.forecastRiskBasisPoints.front());
        out.rearm = CandidateWorkLists::GroupRef{key.levelGroupDigest(), NotificationEventV2::UsageForecastRisk};
    }
    return out;
}

// Saturating sum of minor units.
std::int64_t add_saturating(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    // A sum can only overflow when both operands have the same sign, so the sign of b tells which
    // limit to return.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

// True when X - now is at most the lead time (any lead time, up to 64 bits of seconds).
bool within_lead(Instant x, Instant now, std::int64_t leadSeconds) {
    // Inclusive: an instant exactly leadSeconds ahead counts, one nanosecond more does not. Past
    // instants pass as well, so the callers test for those themselves.
    return ns_of(x) - ns_of(now) <= ns_of_seconds(leadSeconds);
}

// The candidates added here take the provider's staleness. A key that cannot be built drops that
// one candidate, unlike in a window, where a refused key discards the window's whole output.
void wallet_candidates(std::vector<Candidate>& out, const mobile::MobileProviderV3& provider,
                       const NotificationAccountScopeV2& account, const NotificationSettingsV2& settings,
                       bool providerStale, Instant now) {
    if (!provider.wallet) return;
    const auto& wallet = *provider.wallet;
    const std::string& providerKey = provider.providerKey.text();
    auto providerKeyOf = [&](NotificationEventV2 event, NotificationInstanceV2 instance,
                             std::optional<std::uint16_t> level) -> std::optional<NotificationEventKeyV2> {
        auto key = NotificationEventKeyV2::provider(account, event, providerKey, instance, level);
        if (!key.ok()) return std::nullopt;  // cannot happen for catalogue keys; never stops the run
        return std::move(key).value();
    };
    auto push = [&](std::optional<NotificationEventKeyV2> key) {
        if (key) out.push_back({std::move(*key), providerStale, false, {}});
    };

    // The count is the level of the key, so a different count up to the cap gives a different
    // level. It is capped at 10000 before the cast to 16 bits, which could otherwise wrap: 12000
    // becomes 10000. Zero gives nothing.
    if (const auto* observed = std::get_if<mobile::BankedResetCount::Observed>(&wallet.bankedResetCount.state)) {
        if (observed->count > 0)
            push(providerKeyOf(NotificationEventV2::WalletResetGranted, NotificationInstanceV2::none(),
                               static_cast<std::uint16_t>(std::min<std::uint32_t>(observed->count, 10000))));
    }

    // Known and capped details both carry a list; in any other state the pointer stays null and
    // the step is skipped.
    const std::vector<mobile::MobileBankedResetV3>* resets = nullptr;
    if (const auto* k = std::get_if<mobile::MobileResetDetailsV3::Known>(&wallet.resetDetails.state)) resets = &k->resets;
    if (const auto* c = std::get_if<mobile::MobileResetDetailsV3::Capped>(&wallet.resetDetails.state)) resets = &c->resets;
    if (resets) {
        for (const auto& reset : *resets) {
            if (!reset.expiresAt) continue;
            const Instant x = *reset.expiresAt;
            // In one pass a reset is either expired or expiring, not both; at the exact expiry
            // instant it is already expired.
            if (now >= x)
                push(providerKeyOf(NotificationEventV2::WalletResetExpired, NotificationInstanceV2::at(x), std::nullopt));
            else if (within_lead(x, now, settings.resetExpiringWithinSeconds))
                push(providerKeyOf(NotificationEventV2::WalletResetExpiring, NotificationInstanceV2::at(x),
                                   std::nullopt));
        }
    }

    if (!wallet.creditPools.empty()) {
        // Amounts in different currencies cannot be added, so a mixed wallet gives neither the low
        // nor the depleted candidate. A wallet without pools gives neither as well, in contrast to
        // pools that sum to zero.
        const std::string& currency = wallet.creditPools.front().balance.currency();
        const bool oneCurrency = std::all_of(wallet.creditPools.begin(), wallet.creditPools.end(),
                                             [&](const auto& pool) { return pool.balance.currency() == currency; });
        if (oneCurrency) {
            std::int64_t sum = 0;
            for (const auto& pool : wallet.creditPools) sum = add_saturating(sum, pool.balance.amountMinor());
            // The first day of the current UTC month is the instance, so passes within one month
            // share it. With now on 2026-03-17 it is 2026-03-01.
            const auto monthStart = std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(now));
            const auto instance = NotificationInstanceV2::onDate(monthStart.year() / monthStart.month() / 1);
            // Tested first, because a sum of zero or less could also be under the low limit.
            if (sum <= 0)
                push(providerKeyOf(NotificationEventV2::WalletCreditDepleted, instance, std::nullopt));
            else if (sum <= settings.creditLowMinor)
                push(providerKeyOf(NotificationEventV2::WalletCreditLow, instance, std::nullopt));
        }
    }

    for (const auto& pool : wallet.creditPools) {
        // Purchased credit with an expiry raises no promo candidate. Credit that has already
        // expired gives nothing either.
        if (pool.origin != mobile::CreditOrigin::Referral && pool.origin != mobile::CreditOrigin::Promotional) continue;
        if (!pool.expiresAt) continue;
        const Instant x = *pool.expiresAt;
        if (now < x && within_lead(x, now, settings.promoEndingWithinSeconds))
            push(providerKeyOf(NotificationEventV2::WalletPromoEnding, NotificationInstanceV2::at(x), std::nullopt));
    }
}

// One connection problem tracked as an episode under its base key.
void episode(std::vector<Candidate>& out, CandidateWorkLists& lists, const NotificationDecisionLedgerV2& ledger,
             const NotificationEventKeyV2& base, bool present, const NotificationAccountScopeV2& account, Instant now) {
    const std::string groupDigest = base.episodeGroupDigest();
    const auto* group = ledger.group(groupDigest);
    if (present) {
        // The start time identifies an episode. While the problem lasts, the start stored in the
        // ledger is reused, so later passes put the same instance in the key; now is used only
        // when no episode is open.
        const Instant start = group && group->episodeStartedAt ? *group->episodeStartedAt : now;
        // Listed on each pass in which the problem is present, also when the episode is already
        // open.
        lists.episodesToOpen.push_back({groupDigest, base.event(), start});
        auto key = base.withInstance(NotificationInstanceV2::at(start));
        if (key.ok()) out.push_back({std::move(key).value(), false, false, start});
        return;
    }
    // Neither present nor open, so there is nothing to close or report.
    if (!group || !group->episodeStartedAt) return;
    lists.episodesToClose.push_back({groupDigest, base.event()});
    // The close is listed in either case, but recovery is reported only for a group that is not
    // armed. Its key is account-wide and carries the start of the closed episode.
    if (!group->armed) {
        auto key = NotificationEventKeyV2::account(account, NotificationEventV2::ConnectionSyncRecovered,
                                                   NotificationInstanceV2::at(*group->episodeStartedAt));
        if (key.ok()) out.push_back({std::move(key).value(), false, false, {}});
    }
}

}  // namespace

// Goes through the windows, wallet and sign-in state of each provider, then the account-wide
// connection problems, the budget and the digests. The ledger is only read: samples, rearms and
// episodes to open or close come back in pass.lists for the caller to apply.
CandidatePass build_candidates(const NotificationDecisionLedgerV2& ledger, const mobile::MobileSnapshotV3Wire& snapshot,
                               const NotificationAccountScopeV2& account, const NotificationSettingsV2& settings,
                               const NotificationDeviceScopeV2& device, Instant now) {
    CandidatePass pass;
    // Strictly more than the limit: with 600 configured, a snapshot aged 600.9 s counts as 600 and
    // is still fresh.
    const bool snapshotStale = whole_seconds(now, snapshot.snapshotContentAt) > settings.staleAfterSeconds;

    for (const auto& provider : snapshot.providers) {
        const bool providerStale =
            snapshotStale || provider.availability != mobile::MobileProviderAvailabilityV3::Active;
        for (const auto& w : provider.windows) {
            const auto reading = reading_of(w.usedPercent, providerStale);
            if (!reading) continue;  // no value: no key, no sample
            try {
                auto out = window_candidates(ledger, snapshot, provider, w, *reading, account, settings, providerStale);
                for (auto& c : out.candidates) pass.candidates.push_back(std::move(c));
                if (out.sample) pass.lists.newSamples.push_back(std::move(*out.sample));
                if (out.rearm) pass.lists.forecastRearms.push_back(std::move(*out.rearm));
            } catch (const WindowRefused&) {
                // One malformed window must not silence every other notice.
                ++pass.skippedWindows;
            }
        }
        wallet_candidates(pass.candidates, provider, account, settings, providerStale, now);
        // The base key has no instance; episode() fills in the start. It is called when sign-in is
        // fine too, because that call is what closes an open episode.
        auto auth = NotificationEventKeyV2::provider(account, NotificationEventV2::ConnectionAuthExpired,
                                                     provider.providerKey.text(), NotificationInstanceV2::none(),
                                                     std::nullopt);
        if (auth.ok())
            episode(pass.candidates, pass.lists, ledger, auth.value(),
                    provider.availability == mobile::MobileProviderAvailabilityV3::NeedsReauth, account, now);
    }

    // Account-wide problems follow the same rule: pass present as false as well, or an open
    // episode would not be closed.
    auto accountEpisode = [&](NotificationEventV2 event, bool present) {
        auto key = NotificationEventKeyV2::account(account, event, NotificationInstanceV2::none());
        if (key.ok()) episode(pass.candidates, pass.lists, ledger, key.value(), present, account, now);
    };
    accountEpisode(NotificationEventV2::ConnectionPublisherStale, snapshotStale);
    accountEpisode(NotificationEventV2::ConnectionPairingRepair, device.needsPairingRepair());

    // Budget: spend in the budget's currency against the monthly amount.
    if (snapshot.budget && snapshot.budget->amountMinor() > 0) {
        const auto& budget = *snapshot.budget;
        std::int64_t spend = 0;
        bool matched = false;
        bool costsStale = false;
        for (const auto& provider : snapshot.providers) {
            if (!provider.costs) continue;
            // An inactive provider with costs marks the result stale even if its amounts are in
            // another currency.
            if (provider.availability != mobile::MobileProviderAvailabilityV3::Active) costsStale = true;
            // Either amount may be absent, and other currencies are left out without conversion.
            // matched tells a spend of zero from no usable amount at all.
            for (const auto* money : {&provider.costs->spendMtd, &provider.costs->extraUsageSpendMtd}) {
                if (*money && (*money)->currency() == budget.currency()) {
                    spend = add_saturating(spend, (*money)->amountMinor());
                    matched = true;
                }
            }
        }
        if (matched) {
            // Share of the budget in basis points: 750 spent of 1000 gives 7500. The product needs
            // 128 bits because a 64-bit amount times 10000 may not fit in 64, and the clamp keeps
            // negative spend and large overspending within 16 bits.
            const __int128 ratio = static_cast<__int128>(spend) * 10000 / budget.amountMinor();
            const auto spent = static_cast<std::uint16_t>(std::clamp<__int128>(ratio, 0, 65535));
            const auto& rungs = settings.budgetThresholdBasisPoints;
            for (auto it = rungs.rbegin(); it != rungs.rend(); ++it) {
                if (*it > spent) continue;
                // The month comes from the snapshot's content time, not from now, so a snapshot
                // taken just before a UTC month ends stays with that month when evaluated later.
                auto key = NotificationEventKeyV2::budget(
                    account, NotificationUtcMonthV2::containing(snapshot.snapshotContentAt), *it);
                if (key.ok()) pass.candidates.push_back({std::move(key).value(), snapshotStale || costsStale, false, {}});
                break;
            }
        }
    }

    // Digests, in local time.
    const Instant local = now + std::chrono::minutes(settings.utcOffsetMinutes);
    const auto localDay = std::chrono::floor<std::chrono::days>(local);
    const auto localHour = std::chrono::duration_cast<std::chrono::hours>(local - localDay).count();
    // From the digest hour until local midnight each pass builds the candidate again, with the
    // same date as instance.
    if (localHour >= static_cast<std::int64_t>(settings.digestHour)) {
        const auto instance = NotificationInstanceV2::onDate(std::chrono::year_month_day(localDay));
        auto daily = NotificationEventKeyV2::account(account, NotificationEventV2::DigestDaily, instance);
        if (daily.ok()) pass.candidates.push_back({std::move(daily).value(), snapshotStale, false, {}});
        const unsigned weekday = std::chrono::weekday(localDay).iso_encoding() - 1;  // 0 = Monday
        // Being inside the hour check, the weekly digest is raised on its weekday in addition to
        // the daily one and not instead of it.
        if (weekday == settings.weeklyDigestWeekday) {
            auto weekly = NotificationEventKeyV2::account(account, NotificationEventV2::DigestWeekly, instance);
            if (weekly.ok()) pass.candidates.push_back({std::move(weekly).value(), snapshotStale, false, {}});
        }
    }
    return pass;
}

}  // namespace corvane_notifications
