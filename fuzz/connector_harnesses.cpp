// The providers' answers as each connector parses them, and the local
// coding-assistant log lines. Bodies are taken as raw bytes, stricter than the
// HTTP path (which repairs the UTF-8 first); what parses is converted into the
// bridge's record as a fetch would and its texts are checked too. What a
// connector read is then held against a second reading of the same bytes
// (independent_reading.h): the windows, amounts, totals and reset times must
// agree, and the bridge's date texts must read back as the same instants.
#include <chrono>
#include <cstdio>
#include <limits>

#include "core/connectors/anthropic/anthropic_costs.h"
#include "core/connectors/chatgpt/chatgpt_usage.h"
#include "core/connectors/claude/claude_ai_official.h"
#include "core/connectors/claude/claude_ai_usage.h"
#include "core/connectors/claude_code/claude_code_local.h"
#include "core/connectors/openai/openai_costs.h"
#include "core/connectors/openrouter/openrouter.h"
#include "core/ffi/ffi_connectors.h"
#include "core/models/json/json_dates.h"
#include "fuzz/bridge_texts.h"
#include "fuzz/harnesses.h"
#include "fuzz/independent_reading.h"

namespace corvane_fuzz {
namespace {

namespace cc = corvane_connectors;
namespace claude = corvane_connectors::claude_ai_official;
namespace chatgpt = corvane_connectors::chatgpt_official;
namespace ind = independent;
using ind::Json;

// Each harness turns its input bytes into text, runs a connector's parser on it and checks the
// texts that come out. It then parses the same bytes a second time into a Json tree, works out the
// expected figures from that tree, and reports differences through same() or probe.expect(). The
// helpers come first, then one group of checks per provider, and the table at the end names the
// harnesses for connector_harnesses(). The fetch time below is a constant, so a given input is
// converted with the same time on every run.
const corvane_ffi::BridgeInstant kFetchedAt{std::chrono::seconds{1775000000}};
// The provider readers refuse deeper documents; the second reading has no
// such limit, so deeper ones are not compared.
constexpr std::size_t kReaderDepth = 128;

// Tells the caller whether value() may be used. A refusal is no finding in itself, since arbitrary
// bytes are mostly not a valid answer, but its error text is still checked.
template <class T>
bool connector_result(Probe& probe, const cc::ConnectorResult<T>& result) {
    if (!result.ok()) {
        probe.utf8("connector error", result.error().display());
        return false;
    }
    return true;
}

void drift_notes(Probe& probe, const std::vector<std::string>& notes) {
    for (const auto& n : notes) probe.utf8("drift note", n);
}

// A cost report's texts, and those of the bridge's result made of it.
void cost_texts(Probe& probe, const cc::ConnectorResult<cc::CostFetchReport>& parsed, const char* provider,
                const char* period) {
    // The notes and the bridge's result exist only for a report that was read, so a refused one
    // ends here after its error text was checked.
    if (!connector_result(probe, parsed)) return;
    drift_notes(probe, parsed.value().schema_drift_notes);
    bridge_texts(probe, corvane_ffi::cost_result(provider, period, parsed.value(), kFetchedAt), "result");
}

// ---- comparing the two readings ----

std::string shown(double v) {
    // Seventeen significant digits tell any two doubles apart, so a difference in the last bit
    // shows in the finding. The longest output, such as -2.2250738585072014e-308, has 24
    // characters and fits with room to spare.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}
std::string shown(std::int64_t v) { return std::to_string(v); }
std::string shown(std::uint64_t v) { return std::to_string(v); }
std::string shown(std::uint32_t v) { return std::to_string(v); }
std::string shown(bool v) { return v ? "true" : "false"; }
std::string shown(const std::string& v) { return "\"" + v + "\""; }
// Shows the held value through the overload for its type. A missing value prints as none without
// quotes, which sets it apart from the text "none", printed with quotes.
template <class T>
std::string shown(const std::optional<T>& v) {
    return v ? shown(*v) : std::string("none");
}

// A finding names the figure and both readings.
template <class A, class B>
void same(Probe& probe, std::string_view what, const A& connector, const B& independent) {
    // Equality is exact, with no tolerance for doubles, so both readings have to do their
    // arithmetic in the same order. A zero equals a negative zero. Where a plain value meets an
    // optional, they agree only if the optional holds that value. The message is built after this
    // test, so agreeing figures cost no text.
    if (connector == independent) return;
    probe.expect(false, std::string(what) + ": the connector read " + shown(connector) + ", the second reading " +
                            shown(independent));
}

// Counts nested arrays and objects: a bare number has depth 0, [] has 1 and [[1]] has 2. The open
// nodes sit on a heap-allocated list instead of the call stack, so a very deep document cannot
// exhaust the stack here.
std::size_t depth(const Json& root) {
    std::size_t deepest = 0;
    std::vector<std::pair<const Json*, std::size_t>> open{{&root, 0}};
    while (!open.empty()) {
        // The pair is copied out before pop_back() destroys the element it came from.
        const auto [value, level] = open.back();
        open.pop_back();
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, level + 1);
        // Iterating a Json object gives its values, so arrays and objects are walked the same way.
        // Scalars are put on the list too and are dropped by the test above.
        for (const auto& item : *value) open.push_back({&item, level + 1});
    }
    return deepest;
}

// A body both readers take as JSON, or none.
std::optional<Json> readable(std::string_view body) {
    // No tree can mean two things: the bytes are not JSON for the second reading, or they nest
    // deeper than 128 levels. A depth of exactly 128 is still compared. Callers that take a
    // missing tree for a refusal rely on the connectors refusing both cases.
    auto tree = ind::parse(body);
    if (tree && depth(*tree) > kReaderDepth) return std::nullopt;
    return tree;
}

std::int64_t nanoseconds(const corvane_json::Instant& instant) { return instant.time_since_epoch().count(); }

// A date text of the bridge reads back as the instant it was written from.
void reads_back(Probe& probe, std::string_view what, const std::optional<std::string>& text,
                const std::optional<std::int64_t>& nanos) {
    // Stays empty when there is no text and also when the text cannot be read. The last comparison
    // therefore catches a date missing from the bridge, a date written where no instant was
    // expected, and a date that reads back as another instant.
    std::optional<std::int64_t> back;
    if (text) {
        auto parsed = corvane_json::parse_wire_date(*text);
        probe.expect(parsed.ok(), std::string(what) + ": the bridge wrote a date it cannot read back: " + *text);
        if (parsed.ok()) back = nanoseconds(parsed.value());
    }
    same(probe, what, back, nanos);
}

// Setting bit 0x20 folds ASCII capitals to small letters, so "USD", "usd" and "Usd" all match: 'U'
// is 0x55 and becomes 0x75, which is 'u'. Nothing is trimmed, so a text with a space around the
// code fails the length test.
bool is_usd(const std::string& currency) {
    if (currency.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if ((currency[i] | 0x20) != "usd"[i]) return false;
    return true;
}

// What the second reading makes of a reset time: none, an instant, or a
// text whose form it leaves to the reader.
struct Reset {
    // When false, nanos says nothing and must not be compared.
    bool certain = true;
    bool readable = true;  // false: a kind no reader takes as a reset time
    // Nanoseconds since 1970. Empty together with certain means that no reset time was given.
    std::optional<std::int64_t> nanos;
};

// A missing or null value is surely no reset time. A number, boolean, array or object is marked as
// not readable, and a text counts as certain only when the plain date form yields an instant. So 5
// gives readable = false, while a text in some other date form gives certain = false.
Reset reset_of(const Json* v) {
    if (!v || v->is_null()) return {};
    if (!v->is_string()) return {true, false, std::nullopt};
    const auto reading = ind::rfc3339(v->get_ref<const std::string&>());
    if (!reading.plain || !reading.nanoseconds) return {false, true, std::nullopt};
    return {true, true, reading.nanoseconds};
}

// Brings the connector's optional instant into the form Reset and Expected use, so that same() can
// compare a missing time as well as a present one.
std::optional<std::int64_t> instant_of(const std::optional<corvane_json::Instant>& instant) {
    if (!instant) return std::nullopt;
    return nanoseconds(*instant);
}

// ---- Claude usage ----

// A window object whose "utilization" is a number (the fixed windows' gate).
const Json* gated_window(const Json& top, std::string_view name) {
    // Gives back the window itself, not its figure, so the caller can look up further members. A
    // missing window, one of another kind, or one whose utilization is a text or null gives
    // nullptr and counts as absent.
    const Json* v = ind::member(top, name);
    if (!v || !v->is_object()) return nullptr;
    const Json* u = ind::member(*v, "utilization");
    return u && u->is_number() ? v : nullptr;
}

// Checks one fixed window three ways: that the connector and the second reading agree on its
// presence, that its figure and reset time match, and that the report carries them on. The caller
// passes utilization as none when the connector has no such window.
void check_claude_window(Probe& probe, std::string_view name, const Json& top, const std::optional<double>& utilization,
                         const std::optional<corvane_json::Instant>& resetsAt,
                         const std::optional<double>& reportUtilization,
                         const std::optional<std::string>& reportReset, bool reportsFixedWindows) {
    const Json* window = gated_window(top, name);
    const std::string what = std::string(name);
    same(probe, what + " present", utilization.has_value(), window != nullptr);
    // With reportsFixedWindows false the report must leave this figure out, even though the
    // connector read it.
    same(probe, what + " in the report", reportUtilization, reportsFixedWindows ? utilization : std::nullopt);
    // A disagreement over presence has been reported by now; without both sides there is nothing
    // further to compare.
    if (!window || !utilization) return;
    same(probe, what + ".utilization", *utilization, ind::number(ind::member(*window, "utilization")));
    const Reset reset = reset_of(ind::member(*window, "resets_at"));
    // The connector should not give a window whose resets_at is, say, a number, so having read one
    // is itself a finding.
    probe.expect(reset.readable, what + ".resets_at of no date kind was read");
    if (reset.certain) same(probe, what + ".resets_at", instant_of(resetsAt), reset.nanos);
    // Held against the connector's own instant and not the second reading's, so the report's date
    // is checked even when the form of the original text was left uncertain.
    if (reportsFixedWindows) reads_back(probe, what + " reset in the report", reportReset, instant_of(resetsAt));
}

// The size test comes first because the subtraction is unsigned: with a suffix longer than the
// text it would wrap round to a huge offset and substr would throw.
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}
// substr cuts the length down to what is there, so a text shorter than the prefix simply compares
// unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The name must be one of the bases or continue it after an underscore: "daily" and "daily_chat"
// match, "dailyx" does not.
bool window_prefix(std::string_view name) {
    for (std::string_view base : {"five_hour", "seven_day", "daily", "monthly"})
        if (name == base || starts_with(name, std::string(base) + "_")) return true;
    return false;
}

// claude_extra_windows() leaves these names out because check_claude() compares them one by one.
// The two places must stay in step: a name listed here without a check there would be compared
// nowhere.
constexpr std::string_view kFixedWindows[] = {"five_hour",        "seven_day",          "seven_day_sonnet",
                                              "seven_day_opus",   "seven_day_oauth_apps", "seven_day_cowork",
                                              "seven_day_omelette"};

// One list entry the second reading expects: kept for sure, or perhaps
// (its reset time's form is the reader's to judge).
struct Expected {
    // Together with the figure this identifies an entry when same_list() pairs the two lists; the
    // reset time is compared only after a pair is found.
    std::string name;
    double figure = 0;
    std::optional<std::int64_t> reset;
    // False lets the connector leave the entry out, and leaves its reset time uncompared if the
    // entry is there.
    bool sure = true;
};

// The connector's list holds every sure entry and only expected ones, in
// their order, with their figures.
template <class Item, class Name, class Figure, class ResetOf>
void same_list(Probe& probe, std::string_view what, const std::vector<Expected>& expected,
               const std::vector<Item>& read, Name name, Figure figure, ResetOf resetOf) {
    // The position in the connector's list moves on only when an entry matches. With A and C sure,
    // B unsure and the connector holding A and C, A takes the first place, B fails to match C and
    // is passed over, and C takes the second place.
    std::size_t j = 0;
    for (const auto& e : expected) {
        const bool here = j < read.size() && name(read[j]) == e.name && figure(read[j]) == e.figure;
        if (here) {
            if (e.sure) same(probe, std::string(what) + " " + e.name + " reset", resetOf(read[j]), e.reset);
            ++j;
        } else if (e.sure) {
            // The walk stops at the first sure entry that is missing. From there on the lists are
            // out of step, and going on would report the same cause again and again.
            probe.expect(false, std::string(what) + ": " + e.name + " (" + shown(e.figure) + ") was not read");
            return;
        }
    }
    // Whatever is left over matched no expected entry. An entry out of order ends up here too, or
    // makes a sure one count as missing. One leftover is enough for a finding.
    if (j < read.size())
        probe.expect(false, std::string(what) + ": the connector read " + name(read[j]) + " that no reading gives");
}

// Builds the list of windows outside the fixed set that the connector should have kept, by
// applying the selection rules to the Json tree. Entries whose date form is uncertain stay in the
// list, marked as not sure.
std::vector<Expected> claude_extra_windows(const Json& top) {
    std::vector<Expected> out;
    for (auto it = top.begin(); it != top.end(); ++it) {
        const std::string& name = it.key();
        const Json& v = it.value();
        const bool fixed = std::find(std::begin(kFixedWindows), std::end(kFixedWindows), name) != std::end(kFixedWindows);
        // The limits list and extra_usage are compared by functions of their own, and the fixed
        // windows one by one, so none of them belongs in this list.
        if (name == "limits" || name == "extra_usage" || fixed || ends_with(name, "_breakdown") || v.is_null()) continue;
        // A name outside the known prefixes still counts if it is an object with one of the two
        // window fields. A name with a known prefix goes on whatever its value is, which lets the
        // array form below through.
        const bool windowLike = v.is_object() && (v.contains("utilization") || v.contains("resets_at"));
        if (!window_prefix(name) && !windowLike) continue;
        const Json* utilization = nullptr;
        const Json* resetsAt = nullptr;
        if (v.is_object()) {
            utilization = ind::member(v, "utilization");
            resetsAt = ind::member(v, "resets_at");
        } else if (v.is_array() && v.size() == 2) {
            // In the array form the place decides the meaning: [42.5, null] is a utilization of
            // 42.5 with no reset time. An array of another length gives no window.
            utilization = &v[0];
            resetsAt = &v[1];
        }
        // An object with a resets_at alone passes the test for a window but has no figure, so it
        // makes no entry.
        if (!utilization || !utilization->is_number()) continue;
        const Reset reset = reset_of(resetsAt);
        // A reset time of the wrong kind drops the whole window, not just its date.
        if (!reset.readable) continue;
        out.push_back({name, utilization->get<double>(), reset.nanos, reset.certain});
    }
    return out;
}

// Expected entries of the limits list, in the order of the array. A missing list, or one that is
// no array, gives an empty result, so the connector must then have no limits either.
std::vector<Expected> claude_limits(const Json& top) {
    std::vector<Expected> out;
    const Json* limits = ind::member(top, "limits");
    if (!limits || !limits->is_array()) return out;
    for (const auto& element : *limits) {
        const Json* kind = ind::member(element, "kind");
        const Json* percent = ind::member(element, "percent");
        if (!kind || !kind->is_string() || !percent || !percent->is_number()) continue;
        // The name is compared as trimmed, so " weekly " is expected as "weekly", and a kind made
        // up of blanks gives no entry.
        const std::string trimmed(ind::trimmed(kind->get_ref<const std::string&>()));
        if (trimmed.empty()) continue;
        const Reset reset = reset_of(ind::member(element, "resets_at"));
        if (!reset.readable) continue;
        out.push_back({trimmed, percent->get<double>(), reset.nanos, reset.certain});
    }
    return out;
}

// Zero is a valid amount; a negative or infinite one counts as not given, the same as a missing
// value or one that is no number.
std::optional<double> non_negative(const Json* v) {
    if (!v || !v->is_number()) return std::nullopt;
    const double d = v->get<double>();
    return std::isfinite(d) && d >= 0 ? std::optional<double>(d) : std::nullopt;
}

// Compares the paid extra usage in two steps: the connector's fields against the Json tree, then
// the report's minor-unit amounts against the same expected figures.
void check_claude_extra_usage(Probe& probe, const Json& top, const claude::ClaudeAiUsageResponse& read,
                              const corvane_ffi::ClaudeAiUsageReport& report) {
    const Json* v = ind::member(top, "extra_usage");
    // Presence asks only for a value other than null, so the array form takes part in this
    // comparison although its fields do not.
    same(probe, "extra_usage present", read.extraUsage.has_value(), v && !v->is_null());
    if (!v || !v->is_object() || !read.extraUsage) return;  // the array form is not compared
    const auto& e = *read.extraUsage;
    const Json* enabled = ind::member(*v, "is_enabled");
    // A missing or null flag is fine and stays none. One of another kind, such as the text "true",
    // should have kept the object from being read at all.
    probe.expect(!enabled || enabled->is_null() || enabled->is_boolean(), "extra_usage.is_enabled of no boolean kind was read");
    same(probe, "extra_usage.is_enabled", e.isEnabled,
         enabled && enabled->is_boolean() ? std::optional<bool>(enabled->get<bool>()) : std::nullopt);
    const auto limit = non_negative(ind::member(*v, "monthly_limit"));
    const auto used = non_negative(ind::member(*v, "used_credits"));
    // A utilization given in the document wins. Without a usable one it is worked out from the two
    // amounts: 20 used of 50 gives 40. A limit of 0 is left out to avoid dividing by it, and a
    // quotient that overflows to infinity leaves the figure at none.
    auto utilization = non_negative(ind::member(*v, "utilization"));
    if (!utilization && limit && used && *limit > 0 && std::isfinite(*used / *limit * 100.0))
        utilization = *used / *limit * 100.0;
    same(probe, "extra_usage.monthly_limit", e.monthlyLimit, limit);
    same(probe, "extra_usage.used_credits", e.usedCredits, used);
    same(probe, "extra_usage.utilization", e.utilization, utilization);
    const Json* currency = ind::member(*v, "currency");
    same(probe, "extra_usage.currency", e.currency,
         currency && currency->is_string() ? currency->get<std::string>() : std::string("USD"));
    // A whole number of places from 0 to 9; anything else keeps cents.
    const Json* places = ind::member(*v, "decimal_places");
    std::int64_t expectedPlaces = 2;
    // 3 gives 3 places, while 10, -1, 2.0 and "3" all keep the default of 2.
    if (places && places->is_number_integer() && !places->is_number_float()) {
        // Unsigned and signed numbers are read in their own type. A count above the signed range
        // would not survive being read as int64_t, so it is compared as uint64_t first and
        // converted only once it is known to be 9 or less.
        const bool small = places->is_number_unsigned() ? places->get<std::uint64_t>() <= 9
                                                        : places->get<std::int64_t>() >= 0 && places->get<std::int64_t>() <= 9;
        if (small) expectedPlaces = places->is_number_unsigned() ? static_cast<std::int64_t>(places->get<std::uint64_t>())
                                                                 : places->get<std::int64_t>();
    }
    same(probe, "extra_usage.decimal_places", static_cast<std::int64_t>(e.decimalPlaces), expectedPlaces);
    // The bridge counts whole minor units, halves away from zero.
    auto minor = [](const std::optional<double>& amount) {
        return amount ? std::optional<std::int64_t>(ind::rounded(*amount)) : std::nullopt;
    };
    same(probe, "extra usage spent in the report", report.extraUsageUsedCreditsMinor, minor(used));
    same(probe, "extra usage cap in the report", report.extraUsageMonthlyLimitMinor, minor(limit));
}

// The order of the tests decides the answer. A document may hold several of these windows at once,
// and the first match wins: one with seven_day_opus, seven_day and five_hour must give a max plan,
// not "pro" or "free".
std::optional<std::string> claude_plan_hint(const Json& top) {
    if (const Json* opus = gated_window(top, "seven_day_opus")) {
        const Json* limit = ind::member(*opus, "monthly_limit");
        // A monthly limit of 1000 gives "max20x" and 999 gives "max5x"; a missing limit, or one
        // that is no number, also gives "max5x".
        return limit && limit->is_number() && limit->get<double>() >= 1000 ? "max20x" : "max5x";
    }
    if (gated_window(top, "seven_day")) return "pro";
    if (gated_window(top, "five_hour")) return "free";
    return std::nullopt;
}

// Holds a whole usage document against the connector's reading and the report made of it. The
// caller has made sure that top is an object and that the connector accepted the same bytes.
void check_claude(Probe& probe, const Json& top, const claude::ClaudeAiUsageResponse& read,
                  const corvane_ffi::ClaudeAiUsageReport& report) {
    // One limit in the connector's list is enough to switch the report over. The fixed windows are
    // then expected to be empty there, while the connector's own fields are compared as before.
    const bool fixed = read.limitWindows.empty();  // the report shows the limits instead
    // The table holds pointers into read and report, so nothing is copied and both must outlive
    // the loop. The opus window has a type of its own with a monthly limit, which is why it is
    // handled after the loop.
    const std::tuple<std::string_view, const std::optional<claude::WindowBucket>*, const std::optional<double>*,
                     const std::optional<std::string>*>
        windows[] = {
            {"five_hour", &read.fiveHour, &report.fiveHourUtilization, &report.fiveHourResetsAtIso},
            {"seven_day", &read.sevenDay, &report.sevenDayUtilization, &report.sevenDayResetsAtIso},
            {"seven_day_sonnet", &read.sevenDaySonnet, &report.sevenDaySonnetUtilization, &report.sevenDaySonnetResetsAtIso},
            {"seven_day_oauth_apps", &read.sevenDayOauthApps, &report.sevenDayOauthAppsUtilization,
             &report.sevenDayOauthAppsResetsAtIso},
            {"seven_day_cowork", &read.sevenDayCowork, &report.sevenDayCoworkUtilization, &report.sevenDayCoworkResetsAtIso},
            {"seven_day_omelette", &read.sevenDayOmelette, &report.sevenDayOmeletteUtilization,
             &report.sevenDayOmeletteResetsAtIso},
        };
    for (const auto& [name, bucket, utilization, reset] : windows) {
        std::optional<double> u;
        std::optional<corvane_json::Instant> r;
        // Both assignments are joined by the comma and so depend on the if; without a bucket, both
        // values stay none.
        if (*bucket) u = (*bucket)->utilization, r = (*bucket)->resetsAt;
        check_claude_window(probe, name, top, u, r, *utilization, *reset, fixed);
    }
    std::optional<double> opusUtilization;
    std::optional<corvane_json::Instant> opusReset;
    if (read.sevenDayOpus) opusUtilization = read.sevenDayOpus->utilization, opusReset = read.sevenDayOpus->resetsAt;
    check_claude_window(probe, "seven_day_opus", top, opusUtilization, opusReset, report.sevenDayOpusUtilization,
                        report.sevenDayOpusResetsAtIso, fixed);
    // The limit is compared only where both readings have the window, since a disagreement over
    // its presence was reported just above.
    if (const Json* opus = gated_window(top, "seven_day_opus"); opus && read.sevenDayOpus) {
        const Json* limit = ind::member(*opus, "monthly_limit");
        probe.expect(!limit || limit->is_null() || limit->is_number(), "seven_day_opus.monthly_limit of no number kind was read");
        same(probe, "seven_day_opus.monthly_limit", read.sevenDayOpus->monthlyLimit,
             limit && limit->is_number() ? std::optional<double>(limit->get<double>()) : std::nullopt);
    }

    using ExtraWindow = std::pair<std::string, claude::WindowBucket>;
    // Unlike the fixed windows these have no set names, so the whole list is compared in order.
    // The lambdas tell same_list() how to get name, figure and reset time from this element type.
    same_list(
        probe, "extra windows", claude_extra_windows(top), read.extraWindows, [](const ExtraWindow& w) { return w.first; },
        [](const ExtraWindow& w) { return w.second.utilization; },
        [](const ExtraWindow& w) { return instant_of(w.second.resetsAt); });
    same_list(
        probe, "limits", claude_limits(top), read.limitWindows, [](const claude::LimitWindow& l) { return l.kind; },
        [](const claude::LimitWindow& l) { return l.percent; },
        [](const claude::LimitWindow& l) { return instant_of(l.resetsAt); });
    // The report's own list: the limits, or else the extra windows, in order.
    const std::size_t listed = fixed ? read.extraWindows.size() : read.limitWindows.size();
    same(probe, "windows listed in the report", static_cast<std::uint64_t>(report.extraWindows.size()),
         static_cast<std::uint64_t>(listed));
    // The loop runs to the shorter of the two lists, because a difference in length is a finding
    // but does not end the check. The rows are held against the connector's own lists, which were
    // compared with the second reading above.
    for (std::size_t i = 0; i < std::min(listed, report.extraWindows.size()); ++i) {
        const auto& row = report.extraWindows[i];
        const auto& key = fixed ? read.extraWindows[i].first : read.limitWindows[i].kind;
        const double figure = fixed ? read.extraWindows[i].second.utilization : read.limitWindows[i].percent;
        const auto reset = fixed ? read.extraWindows[i].second.resetsAt : read.limitWindows[i].resetsAt;
        same(probe, "report window " + key, row.key, key);
        same(probe, "report window " + key + " figure", row.utilization, std::optional<double>(figure));
        reads_back(probe, "report window " + key + " reset", row.resetsAtIso, instant_of(reset));
    }
    check_claude_extra_usage(probe, top, read, report);
}

// Runs three readers over the same bytes: the usage document, the plan hint and the rate limit
// tier. None of them depends on the others having succeeded, so an organisation list refused as a
// usage document still reaches the tier check.
void claude_usage(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    const auto tree = readable(body);
    auto parsed = claude::parse_usage_response(body);
    if (connector_result(probe, parsed)) {
        drift_notes(probe, parsed.value().schemaDriftNotes);
        const auto report = corvane_ffi::claude_report(parsed.value(), std::string(body), kFetchedAt);
        bridge_texts(probe, report, "report");
        // Without a tree there is nothing to judge by, so the connector's success passes. With
        // one, a top-level array, text or number should have been refused.
        probe.expect(!tree || tree->is_object(), "the connector read a usage document that is no JSON object");
        if (tree && tree->is_object()) check_claude(probe, *tree, parsed.value(), report);
    }
    // The hint is inferred from the raw text and not from the parsed answer, so its agreement with
    // the parser has to be checked separately.
    const auto hint = claude::infer_plan_hint_from_json(body);
    if (hint) probe.utf8("plan hint", *hint);
    if (tree && tree->is_object() && parsed.ok()) same(probe, "plan hint", hint, claude_plan_hint(*tree));
    // When the usage document was refused, the hint must be none, whether or not the second
    // reading got a tree.
    if (!parsed.ok()) same(probe, "plan hint of an unreadable document", hint, std::optional<std::string>());

    auto tier = claude::extract_rate_limit_tier_from_organizations_body(body, "org-1");
    if (connector_result(probe, tier) && tier.value()) probe.utf8("rate limit tier", *tier.value());
    if (tree) {
        // The first organisation "org-1" that names a tier.
        std::optional<std::string> expected;
        if (tree->is_array())
            for (const auto& org : *tree) {
                const Json* uuid = ind::member(org, "uuid");
                const Json* t = ind::member(org, "rate_limit_tier");
                // The id and a tier given as text must stand in the same entry. An "org-1" without
                // such a tier is passed over, and a later one may still supply it.
                if (uuid && uuid->is_string() && *uuid == "org-1" && t && t->is_string()) {
                    expected = t->get<std::string>();
                    break;
                }
            }
        // Every JSON document is expected to be accepted here, even one that is no list; that
        // simply gives no tier.
        probe.expect(tier.ok(), "an organisation list that is JSON was refused");
        if (tier.ok()) same(probe, "rate limit tier", tier.value(), expected);
    }
}

// ---- ChatGPT usage ----

void check_chatgpt_window(Probe& probe, const std::string& what, const Json* v,
                          const std::optional<chatgpt::RateLimitWindowSnapshot>& read,
                          const std::optional<corvane_ffi::ChatGptWindow>& reported) {
    if (v && v->is_array()) return;  // the array form is not compared
    const Json* used = v && v->is_object() ? ind::member(*v, "used_percent") : nullptr;
    // A window counts as present when used_percent is a number. An object without it, like a
    // missing or null window, must have been read as none.
    const bool present = used && used->is_number();
    same(probe, what + " present", read.has_value(), present);
    same(probe, what + " in the report", reported.has_value(), read.has_value());
    // present covers v as well: it is true only when v points to an object that holds
    // used_percent, so the dereferences below need no further test.
    if (!present || !read) return;
    same(probe, what + ".used_percent", read->usedPercent, used->get<double>());
    const std::int64_t length = ind::integer(ind::member(*v, "limit_window_seconds"));
    const std::int64_t resetAt = ind::integer(ind::member(*v, "reset_at"));
    same(probe, what + ".limit_window_seconds", read->limitWindowSeconds, length);
    same(probe, what + ".reset_after_seconds", read->resetAfterSeconds, ind::integer(ind::member(*v, "reset_after_seconds")));
    same(probe, what + ".reset_at", read->resetAt, resetAt);
    if (!reported) return;
    same(probe, what + " percent in the report", reported->usedPercent, read->usedPercent);
    same(probe, what + " length in the report", reported->limitWindowSeconds, length);
    // A reset after 1970 that the bridge's nanosecond instants can hold.
    constexpr std::int64_t kLastSecond = std::numeric_limits<std::int64_t>::max() / 1'000'000'000;
    std::optional<std::int64_t> expected;
    // The largest whole second that fits is 9223372036, since 9223372037 times 1000000000 would
    // overflow the signed 64-bit range. A value beyond it, and likewise 0 or a negative one, must
    // give no date in the report.
    if (resetAt > 0 && resetAt <= kLastSecond) expected = resetAt * 1'000'000'000;
    reads_back(probe, what + " reset in the report", reported->resetAtIso, expected);
}

void check_chatgpt_rate_limit(Probe& probe, const std::string& what, const Json* v,
                              const std::optional<chatgpt::RateLimitStatusDetails>& read,
                              const std::optional<corvane_ffi::ChatGptWindow>& primary,
                              const std::optional<corvane_ffi::ChatGptWindow>& secondary) {
    // The array form is left out here as it is for single windows, presence included.
    if (v && v->is_array()) return;
    same(probe, what + " present", read.has_value(), v && v->is_object());
    // Only an object on the one side and a value on the other allow the two windows to be
    // compared; a mismatch was reported by the line above.
    if (!read || !v || !v->is_object()) return;
    check_chatgpt_window(probe, what + ".primary_window", ind::member(*v, "primary_window"), read->primaryWindow, primary);
    check_chatgpt_window(probe, what + ".secondary_window", ind::member(*v, "secondary_window"), read->secondaryWindow,
                         secondary);
}

// An optional text the connector wrote: a text as it stands, a number by its
// value (its written form is the writer's).
void same_text(Probe& probe, const std::string& what, const std::optional<std::string>& read, const Json* v) {
    // The number goes back through a decimal reading, so two spellings of the same value agree. If
    // the connector has no text for it, that shows as none against a number.
    if (v && v->is_number()) {
        same(probe, what, read ? ind::decimal(*read) : std::nullopt, ind::optional_number(v));
        return;
    }
    same(probe, what, read, ind::optional_text(v));
}
// A text field, which is empty where the optional text is none.
void same_text(Probe& probe, const std::string& what, const std::string& read, const Json* v) {
    // Wrapping the text in an optional selects the overload above, which holds the rule for
    // numbers. Without the wrapper the call would come back to this function.
    if (v && v->is_number()) {
        same_text(probe, what, std::optional<std::string>(read), v);
        return;
    }
    same(probe, what, read, ind::optional_text(v).value_or(""));
}

// Compares the plan, the main limits, the additional limits, the credits and the banked resets.
// Array forms that are read by position are stepped round in each part, so a document may be
// compared in some parts and not in others.
void check_chatgpt(Probe& probe, const Json& top, const chatgpt::ChatGptUsageResponse& read,
                   const corvane_ffi::ChatGptUsageReport& report) {
    same_text(probe, "plan_type", read.planType, ind::member(top, "plan_type"));
    check_chatgpt_rate_limit(probe, "rate_limit", ind::member(top, "rate_limit"), read.rateLimit, report.primary,
                             report.secondary);

    const Json* additional = ind::member(top, "additional_rate_limits");
    // Elements read by position are not compared.
    const bool byName = additional && additional->is_array() &&
                        std::all_of(additional->begin(), additional->end(), [](const Json& e) { return e.is_object(); });
    // An empty array passes as well, because all_of is true for no elements, and the connector
    // must then have no additional limits. An array with even one element that is no object is not
    // compared at all.
    if (byName) {
        same(probe, "additional limits", static_cast<std::uint64_t>(read.additionalRateLimits.size()),
             static_cast<std::uint64_t>(additional->size()));
        same(probe, "additional limits in the report", static_cast<std::uint64_t>(report.additionalLimits.size()),
             static_cast<std::uint64_t>(read.additionalRateLimits.size()));
        // Three lists are indexed together, so the shortest sets the bound; differences in length
        // were reported just before.
        const std::size_t n = std::min({additional->size(), read.additionalRateLimits.size(), report.additionalLimits.size()});
        for (std::size_t i = 0; i < n; ++i) {
            const Json& element = (*additional)[i];
            const auto& limit = read.additionalRateLimits[i];
            const std::string what = "additional_rate_limits[" + std::to_string(i) + "]";
            same_text(probe, what + ".limit_name", limit.limitName, ind::member(element, "limit_name"));
            same_text(probe, what + ".metered_feature", limit.meteredFeature, ind::member(element, "metered_feature"));
            check_chatgpt_rate_limit(probe, what + ".rate_limit", ind::member(element, "rate_limit"), limit.rateLimit,
                                     report.additionalLimits[i].primary, report.additionalLimits[i].secondary);
        }
    } else if (!additional || !additional->is_array()) {
        // A missing value or one of another kind, such as null or a text, must leave the list
        // empty.
        same(probe, "additional limits", static_cast<std::uint64_t>(read.additionalRateLimits.size()), std::uint64_t{0});
    }

    const Json* credits = ind::member(top, "credits");
    // The presence test belongs inside this condition: an array of credits may or may not be read,
    // and neither outcome counts as a finding.
    if (!(credits && credits->is_array())) {
        same(probe, "credits present", read.credits.has_value(), credits && credits->is_object());
        if (read.credits && credits && credits->is_object()) {
            same(probe, "credits.has_credits", read.credits->hasCredits, ind::flag(ind::member(*credits, "has_credits")));
            same(probe, "credits.unlimited", read.credits->unlimited, ind::flag(ind::member(*credits, "unlimited")));
            same_text(probe, "credits.balance", read.credits->balance, ind::member(*credits, "balance"));
            same(probe, "credits balance in the report", report.creditsBalance, read.credits->balance);
        }
    }

    // A bare count of banked resets; the summary object is not compared.
    const Json* resets = ind::member(top, "rate_limit_reset_credits");
    // A null goes on past this line and must give no count, while a missing member ends the check.
    if (!resets || resets->is_object()) return;
    std::optional<std::int64_t> count;
    // The count must fit a signed 64-bit number, so an unsigned one above that range is expected
    // to be none. A negative whole number is kept as it is, and a fraction such as 2.5 gives none.
    if (resets->is_number_unsigned() && resets->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int64_t>::max()))
        count = static_cast<std::int64_t>(resets->get<std::uint64_t>());
    else if (resets->is_number_integer() && !resets->is_number_unsigned())
        count = resets->get<std::int64_t>();
    same(probe, "banked resets present", read.rateLimitResetCredits.has_value(), count.has_value());
    // If the connector has a count where none is expected, this reports the number as well, since
    // a plain value never equals an empty optional.
    if (read.rateLimitResetCredits) same(probe, "banked resets", read.rateLimitResetCredits->availableCount, count);
    same(probe, "banked resets in the report", report.resetCreditsAvailableCount, count);
}

// Parses the usage answer, checks the texts of the notes and of the report, and only then compares
// the figures. A refused answer ends the run after its error text was checked.
void chatgpt_usage(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    auto parsed = chatgpt::parse_usage_response(body);
    if (!connector_result(probe, parsed)) return;
    drift_notes(probe, parsed.value().schemaDriftNotes);
    const auto report = corvane_ffi::chatgpt_report(parsed.value(), kFetchedAt);
    bridge_texts(probe, report, "report");
    const auto tree = readable(body);
    // An array passes here because records may also be written by position, but only an object
    // goes on to the detailed comparison.
    probe.expect(!tree || tree->is_object() || tree->is_array(), "the connector read a usage document of no record kind");
    if (tree && tree->is_object()) check_chatgpt(probe, *tree, parsed.value(), report);
}

// ---- cost reports ----

// What the second reading makes of a cost report: the cost lines it gives
// (day and dollars, in order), a refusal for another currency, or that it
// cannot tell.
struct CostReading {
    // False makes compare_costs() skip the report altogether, whatever else has been collected.
    bool certain = true;
    bool refused = false;  // not JSON, no record, or a currency other than USD
    std::optional<std::string> currency;  // the one refused, when the document wrote it as text
    // The order counts: compare_costs() pairs these lines with the connector's records by index
    // and adds them up in the same order.
    std::vector<std::pair<std::int64_t, double>> lines;  // days since 1970, dollars

    // A refusal covers the whole report, so lines already gathered from earlier buckets are thrown
    // away. The currency is kept only if the document wrote it as text; for a number the exact
    // wording of the error is then not compared.
    void refuse(const Json* given, const std::string& read) {
        refused = true;
        if (given && given->is_string()) currency = read;
        lines.clear();
    }
};

// The calendar the readers' dates hold (years -32767 to 32767).
bool in_calendar(std::int64_t days) {
    // Both ends are included, from the first day of the lowest year to the last day of the
    // highest.
    return days >= ind::days_from_civil(-32767, 1, 1) && days <= ind::days_from_civil(32767, 12, 31);
}

// Integer division in C++ rounds towards zero, which would put times just before 1970 on the wrong
// day. Here -1 second over 86400 gives 0 with a remainder of -1, and since the signs differ, 1 is
// taken off: day -1, the last day of 1969. The divisor must not be 0; the callers pass positive
// constants.
std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The walk shared by the cost reports: it finds the list of buckets and passes the requested
// fields of each to the line function, in the order of bucketFields. That function appends to out
// and returns false to end the whole walk, or true to go on with the next bucket.
template <class Line>
CostReading read_costs(const std::optional<Json>& tree, const char* bucketsKey,
                       const std::vector<std::string_view>& bucketFields, Line&& line) {
    CostReading out;
    // The values set certain and refused. Without a tree, or with a top level that is no record,
    // the connector must refuse the report.
    if (!tree) return {true, true, {}};
    const auto envelope = ind::record(*tree, {bucketsKey});
    if (!envelope) return {true, true, {}};
    const Json* buckets = (*envelope)[0];
    // A record without a list of buckets is no refusal: it is expected to be read as a report with
    // no lines.
    if (!buckets || !buckets->is_array()) return out;
    for (const auto& bucket : *buckets) {
        const auto fields = ind::record(bucket, bucketFields);
        // A bucket that is no record is skipped, and the ones after it still count.
        if (!fields) continue;
        if (!line(*fields, out)) return out;
    }
    return out;
}

void compare_costs(Probe& probe, const cc::ConnectorResult<cc::CostFetchReport>& parsed, const CostReading& expected,
                   const std::string& currencyRefusal) {
    if (!expected.certain) return;
    same(probe, "the report read", parsed.ok(), !expected.refused);
    // With a known currency the full wording of the error is compared, so currencyRefusal must
    // match the connector's own text up to the point where the currency follows.
    if (!parsed.ok() && expected.currency) same(probe, "the refusal", parsed.error().text(), currencyRefusal + *expected.currency);
    // Lines are compared only when both sides accepted the report; a disagreement over that has
    // been reported above.
    if (!parsed.ok() || expected.refused) return;
    const auto& records = parsed.value().records;
    same(probe, "cost lines", static_cast<std::uint64_t>(records.size()), static_cast<std::uint64_t>(expected.lines.size()));
    // Negative zero is the neutral start for a sum: adding an amount to it gives that amount
    // unchanged, even when the amount is itself a negative zero.
    double total = -0.0;
    for (std::size_t i = 0; i < std::min(records.size(), expected.lines.size()); ++i) {
        const std::string what = "cost line " + std::to_string(i);
        // A sys_days value counts days since 1970, the same unit as the first part of an expected
        // line.
        same(probe, what + " day", static_cast<std::int64_t>(date::sys_days(records[i].day).time_since_epoch().count()),
             expected.lines[i].first);
        same(probe, what + " dollars", records[i].amountUsd, expected.lines[i].second);
        // Sums of doubles depend on their order, so the amounts are added in list order to meet
        // the exact comparison below.
        total += expected.lines[i].second;
    }
    const auto result = corvane_ffi::cost_result("provider", "month_to_date_utc", parsed.value(), kFetchedAt);
    // When the counts differ the loop stopped at the shorter list and total may be incomplete, so
    // it is not compared.
    if (records.size() == expected.lines.size()) same(probe, "the month's total", result.totalUsd, total);
}

void openai_costs(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    auto parsed = cc::openai::parse_costs_response_with_drift(body);
    cost_texts(probe, parsed, "openai", "month_to_date_utc");
    const auto expected = read_costs(readable(body), "data", {"start_time", "end_time", "results"},
                                     [](const std::vector<const Json*>& page, CostReading& out) {
        // The places follow the field list passed above: 0 is start_time, 1 is end_time, 2 is
        // results. The end time takes no part in the expected lines. Without a usable start the
        // bucket has no day and is passed over.
        const auto start = ind::optional_integer(page[0]);
        if (!start) return true;
        // Seconds become whole UTC days: 90000 gives day 1 and -1 gives day -1.
        const std::int64_t days = floor_div(*start, 86400);
        // A day the date type cannot hold drops its bucket and does not refuse the report.
        if (!in_calendar(days)) return true;
        if (!page[2] || !page[2]->is_array()) return true;
        for (const auto& result : *page[2]) {
            const auto line = ind::record(result, {"amount"});
            if (!line || !(*line)[0]) continue;
            const auto amount = ind::record(*(*line)[0], {"value", "currency"});
            if (!amount) continue;
            const auto currency = ind::optional_text((*amount)[1]);
            if (!currency) continue;
            // The currency is judged before the value is read, so a line in another currency
            // refuses the report even if its amount is unusable. A line with no currency is merely
            // skipped.
            if (!is_usd(*currency)) {
                out.refuse((*amount)[1], *currency);
                return false;
            }
            const auto value = ind::optional_number((*amount)[0]);
            if (value) out.lines.push_back({days, *value});
        }
        return true;
    });
    compare_costs(probe, parsed, expected, "OpenAI Costs currency must be USD, got ");
}

void anthropic_costs(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    auto parsed = cc::anthropic::parse_cost_response_with_drift(body);
    cost_texts(probe, parsed, "anthropic", "month_to_date_utc");
    const auto expected = read_costs(readable(body), "data", {"starting_at", "ending_at", "results"},
                                     [](const std::vector<const Json*>& bucket, CostReading& out) {
        // The places are those of the field list above: 0 is starting_at and 2 is results. An
        // empty or missing start skips the bucket.
        const auto starting = ind::optional_text(bucket[0]);
        if (!starting || starting->empty()) return true;
        const auto at = ind::rfc3339(*starting);
        // A date in another form might or might not be accepted by the connector, and the lines
        // after it would then shift. The whole comparison is therefore given up, not just this
        // bucket.
        if (!at.plain) {
            out.certain = false;
            return false;
        }
        // Here the form is plain but gives no instant, so the bucket is surely skipped and the
        // rest can still be compared.
        if (!at.nanoseconds) return true;
        // The typed 86400 makes the multiplication 64 bits wide; the product, 86400000000000
        // nanoseconds in a day, does not fit a 32-bit int.
        const std::int64_t days = floor_div(*at.nanoseconds, std::int64_t{86400} * 1'000'000'000);
        if (!bucket[2] || !bucket[2]->is_array()) return true;
        for (const auto& result : *bucket[2]) {
            const auto line = ind::record(result, {"amount", "currency", "description", "workspace_id"});
            if (!line) continue;
            // Description and workspace are texts or nothing; anything else drops the line.
            auto strict = [](const Json* v) { return !v || v->is_null() || v->is_string(); };
            if (!strict((*line)[2]) || !strict((*line)[3])) continue;
            const Json* amount = (*line)[0];
            // After this line the amount is an object, a number or a text, which the branches
            // below rely on.
            if (!amount || amount->is_null() || amount->is_boolean() || amount->is_array()) continue;
            std::optional<std::string> currency;
            const Json* given = nullptr;
            std::optional<double> dollars;
            // The two forms differ in unit as well as in shape. An object carries dollars and its
            // own currency; a bare amount is in hundredths and takes the currency of the line.
            if (amount->is_object()) {
                const auto fields = ind::record(*amount, {"value", "currency"});
                if (!fields) continue;
                given = (*fields)[1];
                currency = ind::optional_text(given);
                if (!currency) continue;
                // For another currency the amount is left unread, and the refusal after the
                // branches takes over.
                if (is_usd(*currency)) {
                    const auto value = ind::optional_text((*fields)[0]);
                    if (!value) continue;
                    dollars = (*fields)[0]->is_number() ? ind::optional_number((*fields)[0]) : ind::decimal(*value);
                }
            } else {
                given = (*line)[1];
                currency = ind::optional_text(given);
                if (!currency) continue;
                if (is_usd(*currency)) {
                    // Hundredths of a dollar, as text or as a number.
                    const auto cents = amount->is_number() ? ind::optional_number(amount)
                                                           : ind::decimal(ind::trimmed(amount->get_ref<const std::string&>()));
                    // An amount of "1234.5" becomes 12.345 dollars. A text that is no decimal
                    // leaves dollars empty, and the line is dropped further down.
                    if (cents) dollars = *cents / 100;
                }
            }
            // Every path that gets here has set currency, since both branches skip the line when
            // there is none.
            if (!is_usd(*currency)) {
                out.refuse(given, *currency);
                return false;
            }
            if (dollars) out.lines.push_back({days, *dollars});
        }
        return true;
    });
    compare_costs(probe, parsed, expected, "Anthropic Cost Report currency must be USD, got ");
}

// Feeds the same bytes to two parsers, one for the account's credits and one for the status of a
// key, and holds each against the same tree.
void openrouter(Bytes input, Probe& probe) {
    const auto body = as_text(input);
    const auto tree = readable(body);
    auto credits = cc::openrouter::parse_credits_response_with_drift(body);
    cost_texts(probe, credits, "openrouter", "account_lifetime");
    // One line of the account's usage since it began: data.total_usage. A
    // success status with an error object in place of the document is the
    // provider's refusal, not a usage of 0.
    const Json* error = tree ? ind::member(*tree, "error") : nullptr;
    // An error member that is null does not count as a refusal.
    const bool refusal = error && !error->is_null();
    const auto envelope = tree && !refusal ? ind::record(*tree, {"data"}) : std::nullopt;
    // Both directions are checked: the connector must read the credits exactly when there is a
    // record and no refusal.
    same(probe, "the credits read", credits.ok(), envelope.has_value());
    if (credits.ok() && envelope) {
        // A record without usable data still counts as read and must give one line with a usage of
        // 0.
        const auto data = (*envelope)[0] ? ind::record(*(*envelope)[0], {"total_credits", "total_usage"}) : std::nullopt;
        const double usage = data ? ind::number((*data)[1]) : 0.0;
        same(probe, "credit lines", static_cast<std::uint64_t>(credits.value().records.size()), std::uint64_t{1});
        if (!credits.value().records.empty()) same(probe, "usage since the account began", credits.value().records[0].amountUsd, usage);
    }

    auto key = cc::openrouter::parse_auth_key_response(body);
    // Called for its check of the error text; the outcome is tested again on the next line.
    connector_result(probe, key);
    // Only success is questioned here. If the parser refuses a document that the second reading
    // accepts, nothing is reported.
    if (key.ok()) {
        probe.expect(tree.has_value(), "the connector read a key document that is not JSON");
        probe.expect(!refusal, "the connector read the provider's refusal as a key status");
        const auto top = tree ? ind::record(*tree, {"data"}) : std::nullopt;
        probe.expect(!tree || top.has_value(), "the connector read a key document of no record kind");
        if (top) {
            const auto data = (*top)[0] ? ind::record(*(*top)[0], {"label", "limit", "usage", "limit_remaining", "is_free_tier"})
                                        : std::nullopt;
            // The places follow the field list: 1 is limit, 2 is usage, 3 is limit_remaining.
            // Without data the usage is expected to be 0, while the two limits are none.
            same(probe, "key usage", key.value().usage, data ? ind::number((*data)[2]) : 0.0);
            same(probe, "key limit", key.value().limit, data ? ind::optional_number((*data)[1]) : std::nullopt);
            same(probe, "key limit remaining", key.value().limit_remaining,
                 data ? ind::optional_number((*data)[3]) : std::nullopt);
        }
    }
}

// ---- the coding assistant's log lines ----

std::optional<std::uint64_t> token_count(const Json* v) {
    if (!v) return std::nullopt;
    // Accepts whole numbers from 0 upwards. A count written as 3.0, -1 or "3" is none, which for
    // output_tokens means that the line is no usage line.
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && !v->is_number_float() && v->get<std::int64_t>() >= 0)
        return static_cast<std::uint64_t>(v->get<std::int64_t>());
    return std::nullopt;
}

std::optional<std::string> string_of(const Json* v) {
    // An empty text is still a text and stays apart from none, so an empty id takes part in the
    // key below.
    return v && v->is_string() ? std::optional<std::string>(v->get<std::string>()) : std::nullopt;
}

// Reads one log line both ways and compares whether it counts as usage, then its token counts,
// model, time and the key by which copies are recognised.
void local_log_line(Bytes input, Probe& probe) {
    const auto text = as_text(input);
    auto line = cc::claude_code_local::read_usage_line(text);
    if (line) {
        probe.utf8("model", line->record.model);
        if (line->dedupKey) probe.utf8("dedup key", *line->dedupKey);
    }
    // A usage line: message.usage.output_tokens a whole number, and a time.
    const auto tree = readable(ind::trimmed(text));
    const Json* message = tree ? ind::member(*tree, "message") : nullptr;
    const Json* usage = message && message->is_object() ? ind::member(*message, "usage") : nullptr;
    const auto output = usage && usage->is_object() ? token_count(ind::member(*usage, "output_tokens")) : std::nullopt;
    const auto timestamp = tree ? string_of(ind::member(*tree, "timestamp")) : std::nullopt;
    const auto at = timestamp ? ind::rfc3339(*timestamp) : ind::DateReading{};
    // Even the question whether this is a usage line is left open then. A line with no timestamp
    // goes on and must have been read as none.
    if (timestamp && (!at.plain || !at.nanoseconds)) return;  // the time's form is the reader's to judge
    const bool usable = output && timestamp;
    same(probe, "a usage line", line.has_value(), usable);
    if (!line || !usable) return;

    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t tokensIn = 0;
    for (const char* term : {"input_tokens", "cache_creation_input_tokens", "cache_read_input_tokens"}) {
        const std::uint64_t n = token_count(ind::member(*usage, term)).value_or(0);
        // The sum stops at the maximum instead of wrapping round. The test subtracts first, so it
        // cannot overflow itself: with 1 left to the maximum and n = 5, the result is the maximum.
        // A wrapped sum would be small and pass for a real count.
        tokensIn = n > kMax - tokensIn ? kMax : tokensIn + n;
    }
    constexpr std::uint64_t kU32 = std::numeric_limits<std::uint32_t>::max();
    // Counts above the 32-bit range are held at its end, so 5000000000 tokens are expected as
    // 4294967295.
    same(probe, "input tokens", line->record.inputTokens, static_cast<std::uint32_t>(std::min(tokensIn, kU32)));
    same(probe, "output tokens", line->record.outputTokens, static_cast<std::uint32_t>(std::min(*output, kU32)));
    // A missing model, or one that is no text, is expected as "unknown".
    same(probe, "model", line->record.model, string_of(ind::member(*message, "model")).value_or("unknown"));
    // Rounds down and not towards zero, so a time 1 nanosecond before 1970 belongs to microsecond
    // -1.
    const std::int64_t micros = floor_div(*at.nanoseconds, 1000);
    same(probe, "time", static_cast<std::int64_t>(line->record.timestamp.time_since_epoch().count()), micros);

    // Copies of one response share the message id (with the request id);
    // else the line's uuid, where it has one, else its request id.
    const auto messageId = string_of(ind::member(*message, "id"));
    const auto requestId = string_of(ind::member(*tree, "requestId"));
    std::optional<std::string> key;
    if (messageId) {
        // Message id "a" with request id "b" gives "m:a:b", and without a request id "m:a".
        key = "m:" + *messageId + (requestId ? ":" + *requestId : "");
    } else if (const Json* uuid = ind::member(*tree, "uuid")) {
        // A uuid that is there but is no text leaves the key empty; the request id is not tried in
        // its place.
        if (uuid->is_string()) key = "u:" + uuid->get<std::string>();
    } else if (requestId) {
        // Shares the "u:" prefix with the uuid form, while keys made from a message id start with
        // "m:".
        key = "u:" + *requestId;
    }
    same(probe, "the copies' key", line->dedupKey, key);
}

// A harness can be reached from outside only through this table, as the functions themselves are
// local to the file.
const Harness kConnectorHarnesses[] = {
    {"claude_usage", claude_usage},   {"chatgpt_usage", chatgpt_usage}, {"openai_costs", openai_costs},
    {"anthropic_costs", anthropic_costs}, {"openrouter", openrouter},   {"local_log_line", local_log_line},
};

}  // namespace

// The span points at an array with static storage, so it stays valid for the life of the program.
std::span<const Harness> connector_harnesses() { return kConnectorHarnesses; }

}  // namespace corvane_fuzz
