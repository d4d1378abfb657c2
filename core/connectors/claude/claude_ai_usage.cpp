#include "core/connectors/claude/claude_ai_usage.h"

#include <algorithm>
#include <cmath>

#include "core/models/json/unicode_text.h"

namespace corvane_connectors::claude_ai_official {

namespace {

constexpr std::string_view knownTopLevel[] = {
    "spend", "limits", "tangelo", "five_hour", "seven_day", "extra_usage", "copper_kite", "cinder_cove",
    "amber_ladder", "nimbus_quill", "juniper_tide", "seven_day_opus", "harbor_lantern", "iguana_necktie",
    "seven_day_sonnet", "seven_day_cowork", "seven_day_omelette", "seven_day_oauth_apps", "omelette_promotional",
    "member_dashboard_available",
};

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

const Json* member(const Json& object, std::string_view name) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

ConnectorError invalid_type(const Json& v, std::string_view expected) {
    return ConnectorError::responseParse("invalid type: " + describe_json_value(v) + ", expected " +
                                         std::string(expected));
}

// Absent or null: none. Text: an RFC 3339 instant. Anything else fails.
ConnectorResult<std::optional<UtcInstant>> read_reset_time(const Json* v, bool strict) {
    if (!v || v->is_null()) return std::optional<UtcInstant>{};
    if (!v->is_string()) return invalid_type(*v, "an RFC 3339 date-time string");
    const auto& text = v->get_ref<const std::string&>();
    auto parsed = strict ? corvane_json::parse_wire_date(text) : corvane_json::parse_rfc3339_lenient(text);
    if (!parsed) return ConnectorError::responseParse(parsed.error().message);
    return std::optional<UtcInstant>(parsed.value());
}

// A window read without the utilization gate: an object by name, a
// two-element array by position.
ConnectorResult<WindowBucket> read_bucket_value(const Json& v) {
    const Json* utilization = nullptr;
    const Json* resetsAt = nullptr;
    if (v.is_object()) {
        utilization = member(v, "utilization");
        resetsAt = member(v, "resets_at");
        if (!utilization) return ConnectorError::responseParse("missing field `utilization`");
    } else if (v.is_array()) {
        if (v.size() != 2)
            return ConnectorError::responseParse("invalid length " + std::to_string(v.size()) +
                                                 ", expected struct WindowBucket with 2 elements");
        utilization = &v[0];
        resetsAt = &v[1];
    } else {
        return invalid_type(v, "struct WindowBucket");
    }
    if (!utilization->is_number()) return invalid_type(*utilization, "f64");
    auto reset = read_reset_time(resetsAt, false);
    if (!reset) return reset.error();
    return WindowBucket{utilization->get<double>(), reset.value()};
}

bool passes_utilization_gate(const Json* v) {
    if (!v || !v->is_object()) return false;
    const Json* u = member(*v, "utilization");
    return u && u->is_number();
}

ConnectorResult<std::optional<WindowBucket>> read_window_bucket(const Json& top, std::string_view key) {
    const Json* v = member(top, key);
    if (!passes_utilization_gate(v)) return std::optional<WindowBucket>{};
    auto bucket = read_bucket_value(*v);
    if (!bucket) return bucket.error();
    return std::optional<WindowBucket>(bucket.value());
}

ConnectorResult<std::optional<OpusWindowBucket>> read_opus_window_bucket(const Json& top) {
    const Json* v = member(top, "seven_day_opus");
    if (!passes_utilization_gate(v)) return std::optional<OpusWindowBucket>{};
    auto bucket = read_bucket_value(*v);
    if (!bucket) return bucket.error();
    OpusWindowBucket out{bucket->utilization, bucket->resetsAt, std::nullopt};
    const Json* limit = member(*v, "monthly_limit");
    if (limit && !limit->is_null()) {
        if (!limit->is_number()) return invalid_type(*limit, "f64");
        out.monthlyLimit = limit->get<double>();
    }
    return std::optional<OpusWindowBucket>(out);
}

bool is_finite_non_negative(const Json* v) {
    if (!v || !v->is_number()) return false;
    double d = v->get<double>();
    return std::isfinite(d) && d >= 0.0;
}

std::optional<double> non_negative_amount(const Json* v) {
    if (!is_finite_non_negative(v)) return std::nullopt;
    return v->get<double>();
}

ConnectorResult<std::optional<std::string>> read_optional_string(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return invalid_type(*v, "a string");
    return std::optional<std::string>(v->get<std::string>());
}

constexpr FieldSpec extraUsageFields[] = {
    {"is_enabled"}, {"monthly_limit"}, {"used_credits"}, {"utilization"}, {"currency"}, {"disabled_reason"},
    {"decimal_places"},
};

// A currency's minor-unit exponent: a whole number from 0 to 9; anything
// else keeps cents.
constexpr int kMaxDecimalPlaces = 9;
int decimal_places(const Json* v) {
    if (!v || !v->is_number_integer()) return 2;
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        return n <= kMaxDecimalPlaces ? static_cast<int>(n) : 2;
    }
    const auto n = v->get<std::int64_t>();
    return n >= 0 && n <= kMaxDecimalPlaces ? static_cast<int>(n) : 2;
}

ConnectorResult<std::optional<ExtraUsageState>> read_extra_usage(const Json& top) {
    const Json* v = member(top, "extra_usage");
    if (!v || v->is_null()) return std::optional<ExtraUsageState>{};
    auto fields = read_record_fields(*v, "RawExtraUsageState", extraUsageFields);
    if (!fields) return fields.error();
    const auto& f = fields.value();

    ExtraUsageState out;
    if (f[0] && !f[0]->is_null()) {
        if (!f[0]->is_boolean()) return invalid_type(*f[0], "a boolean");
        out.isEnabled = f[0]->get<bool>();
    }
    out.monthlyLimit = non_negative_amount(f[1]);
    out.usedCredits = non_negative_amount(f[2]);
    out.utilization = non_negative_amount(f[3]);
    auto currency = read_optional_string(f[4]);
    if (!currency) return currency.error();
    auto reason = read_optional_string(f[5]);
    if (!reason) return reason.error();

    if (!out.utilization && out.monthlyLimit && out.usedCredits && *out.monthlyLimit > 0) {
        double computed = *out.usedCredits / *out.monthlyLimit * 100.0;
        if (std::isfinite(computed)) out.utilization = computed;
    }
    if (currency.value()) out.currency = *currency.value();
    out.disabledReason = reason.value();
    out.decimalPlaces = decimal_places(f[6]);
    return std::optional<ExtraUsageState>(std::move(out));
}

std::optional<LimitWindow> read_limit_window(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    const Json* kind = member(element, "kind");
    if (!kind || !kind->is_string()) return std::nullopt;
    std::string trimmed = corvane_json::trim_unicode_whitespace(kind->get_ref<const std::string&>());
    if (trimmed.empty()) return std::nullopt;
    const Json* percent = member(element, "percent");
    if (!percent || !percent->is_number()) return std::nullopt;
    auto reset = read_reset_time(member(element, "resets_at"), true);
    if (!reset) return std::nullopt;

    LimitWindow out;
    out.kind = std::move(trimmed);
    out.percent = percent->get<double>();
    out.resetsAt = reset.value();
    if (const Json* g = member(element, "group"); g && g->is_string()) out.group = g->get<std::string>();
    if (const Json* s = member(element, "severity"); s && s->is_string()) out.severity = s->get<std::string>();
    if (const Json* a = member(element, "is_active"); a && a->is_boolean()) out.isActive = a->get<bool>();
    if (const Json* scope = member(element, "scope")) {
        if (const Json* model = member(*scope, "model")) {
            if (const Json* name = member(*model, "display_name"); name && name->is_string()) {
                const auto& text = name->get_ref<const std::string&>();
                if (!corvane_json::is_blank(text)) out.scopeModelDisplayName = text;
            }
        }
    }
    return out;
}

std::string ascii_lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Byte length of the UTF-8 sequence that starts the text (1 for a broken one).
std::size_t first_code_point_length(std::string_view s) {
    auto c = static_cast<unsigned char>(s[0]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return 1;
    }
    return n;
}

bool accepted_top_level(const std::string& name, const Json& value) {
    if (std::find(std::begin(knownTopLevel), std::end(knownTopLevel), name) != std::end(knownTopLevel)) return true;
    if (has_usage_window_prefix(name)) return true;
    if (looks_like_window(value)) return true;
    return value.is_null() || value.is_boolean() || value.is_number() || value.is_string();
}

}  // namespace

bool has_usage_window_prefix(std::string_view name) {
    for (std::string_view base : {"five_hour", "seven_day", "daily", "monthly"}) {
        if (name == base) return true;
        if (starts_with(name, std::string(base) + "_")) return true;
    }
    return false;
}

bool is_known_window_key(std::string_view name) {
    return std::any_of(std::begin(KNOWN_WINDOW_LABELS), std::end(KNOWN_WINDOW_LABELS),
                       [&](const KnownWindowLabel& k) { return k.member == name; });
}

bool looks_like_window(const Json& value) {
    return value.is_object() && (value.contains("utilization") || value.contains("resets_at"));
}

std::vector<std::pair<std::string, WindowBucket>> collect_extra_windows(const Json& topLevel) {
    std::vector<std::pair<std::string, WindowBucket>> out;
    if (!topLevel.is_object()) return out;
    for (auto it = topLevel.begin(); it != topLevel.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "limits" || key == "extra_usage" || is_known_window_key(key) || ends_with(key, "_breakdown") ||
            value.is_null())
            continue;
        if (!has_usage_window_prefix(key) && !looks_like_window(value)) continue;
        auto bucket = read_bucket_value(value);
        if (bucket) out.emplace_back(key, bucket.value());
    }
    return out;
}

std::vector<LimitWindow> collect_limit_windows(const Json& topLevel) {
    std::vector<LimitWindow> out;
    const Json* limits = member(topLevel, "limits");
    if (!limits || !limits->is_array()) return out;
    for (const auto& element : *limits) {
        if (auto limit = read_limit_window(element)) out.push_back(std::move(*limit));
    }
    return out;
}

ConnectorResult<ClaudeAiUsageResponse> read_usage_record(const Json& tree) {
    if (!tree.is_object()) return invalid_type(tree, "struct ClaudeAiUsageResponse");
    ClaudeAiUsageResponse out;
    auto opus = read_opus_window_bucket(tree);
    if (!opus) return opus.error();
    out.sevenDayOpus = opus.value();

    const std::pair<std::string_view, std::optional<WindowBucket>*> fixed[] = {
        {"five_hour", &out.fiveHour},
        {"seven_day", &out.sevenDay},
        {"seven_day_sonnet", &out.sevenDaySonnet},
        {"seven_day_oauth_apps", &out.sevenDayOauthApps},
        {"seven_day_cowork", &out.sevenDayCowork},
        {"seven_day_omelette", &out.sevenDayOmelette},
    };
    for (const auto& [key, field] : fixed) {
        auto bucket = read_window_bucket(tree, key);
        if (!bucket) return bucket.error();
        *field = bucket.value();
    }
    out.extraWindows = collect_extra_windows(tree);
    out.limitWindows = collect_limit_windows(tree);
    auto extra = read_extra_usage(tree);
    if (!extra) return extra.error();
    out.extraUsage = std::move(extra).value();
    return out;
}

ConnectorResult<ClaudeAiUsageResponse> read_usage_record_text(std::string_view body) {
    auto tree = parse_provider_json(body);
    if (!tree) return tree.error();
    return read_usage_record(tree.value());
}

DriftNotes usage_drift_notes(const Json& tree) {
    DriftNotes notes;
    note_unknown_top_level_fields(tree, notes, accepted_top_level);
    if (!tree.is_object()) return notes;

    // Window pass.
    for (auto it = tree.begin(); it != tree.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "limits" || key == "extra_usage" || ends_with(key, "_breakdown")) continue;
        bool candidate = ((is_known_window_key(key) || has_usage_window_prefix(key)) && !value.is_null()) ||
                         looks_like_window(value);
        if (!candidate) continue;
        check_member_kind(tree, key, key, JsonKind::Object, std::nullopt, notes);
        if (!value.is_object()) continue;
        const Json* u = member(value, "utilization");
        if (!u || u->is_null()) notes.push_back(missing_utilization_note(key));
        check_member_kind(value, "utilization", member_label(key, "utilization"), JsonKind::Number, std::nullopt,
                          notes);
        check_member_kind(value, "resets_at", member_label(key, "resets_at"), JsonKind::String, std::nullopt, notes);
    }

    check_member_kind(tree, "extra_usage", "extra_usage", JsonKind::Object, std::nullopt, notes);
    if (const Json* extra = member(tree, "extra_usage"); extra && extra->is_object()) {
        const Json* monthly = member(*extra, "monthly_limit");
        if (!(monthly && (monthly->is_null() || is_finite_non_negative(monthly))))
            notes.push_back(unavailable_reading_note("monthly_limit"));
        if (!is_finite_non_negative(member(*extra, "used_credits")))
            notes.push_back(unavailable_reading_note("used_credits"));
        const std::tuple<std::string_view, JsonKind, std::optional<std::string_view>> checks[] = {
            {"is_enabled", JsonKind::Boolean, std::nullopt},  {"monthly_limit", JsonKind::Number, std::nullopt},
            {"used_credits", JsonKind::Number, std::nullopt}, {"utilization", JsonKind::Number, std::nullopt},
            {"currency", JsonKind::String, "USD"},            {"disabled_reason", JsonKind::String, std::nullopt},
            {"decimal_places", JsonKind::Number, "2"},
        };
        for (const auto& [name, kind, replacement] : checks)
            check_member_kind(*extra, name, member_label("extra_usage", name), kind, replacement, notes);
    }

    check_member_kind(tree, "limits", "limits", JsonKind::Array, std::nullopt, notes);
    if (const Json* limits = member(tree, "limits"); limits && limits->is_array()) {
        const std::tuple<std::string_view, JsonKind, std::optional<std::string_view>> checks[] = {
            {"group", JsonKind::String, std::nullopt},   {"kind", JsonKind::String, std::nullopt},
            {"scope", JsonKind::Object, std::nullopt},   {"percent", JsonKind::Number, std::nullopt},
            {"resets_at", JsonKind::String, std::nullopt}, {"severity", JsonKind::String, std::nullopt},
            {"is_active", JsonKind::Boolean, "false"},
        };
        for (std::size_t i = 0; i < limits->size(); ++i) {
            const Json& element = (*limits)[i];
            if (!element.is_object()) continue;
            const std::string prefix = index_label("limits", i);
            for (const auto& [name, kind, replacement] : checks)
                check_member_kind(element, name, member_label(prefix, name), kind, replacement, notes);
        }
    }
    return notes;
}

ConnectorResult<ClaudeAiUsageResponse> parse_usage_response(std::string_view body) {
    auto doc = read_json_document(body, [](const Json& tree) { return read_usage_record(tree); });
    if (!doc) return doc.error();
    ClaudeAiUsageResponse out = std::move(doc.value().record);
    out.schemaDriftNotes = usage_drift_notes(doc.value().tree);
    return out;
}

std::string humanize_word(std::string_view piece, bool capitalise) {
    std::string lower = ascii_lower(piece);
    if (lower == "oauth") return "OAuth";
    if (lower == "api") return "API";
    if (lower == "ai") return "AI";
    if (lower == "ui") return "UI";
    if (!capitalise || piece.empty()) return lower;
    std::size_t n = first_code_point_length(piece);
    return corvane_json::to_upper_unicode(piece.substr(0, n)) + ascii_lower(piece.substr(n));
}

std::string humanize_words(std::string_view text, bool capitaliseAll) {
    std::string out;
    std::size_t index = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('_', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view piece = text.substr(start, end - start);
        if (!piece.empty()) {
            if (index > 0) out += ' ';
            out += humanize_word(piece, index == 0 || capitaliseAll);
            ++index;
        }
        start = end + 1;
    }
    return index == 0 ? std::string("Window") : out;
}

std::string humanize_window_key(std::string_view key) {
    for (const auto& known : KNOWN_WINDOW_LABELS) {
        if (known.member == key) return std::string(known.label);
    }
    if (starts_with(key, "seven_day_")) return "Weekly \u00B7 " + humanize_words(key.substr(10), false);
    if (starts_with(key, "five_hour_")) return humanize_words(key.substr(10), false) + " session";
    if (starts_with(key, "daily_")) return "Daily \u00B7 " + humanize_words(key.substr(6), false);
    if (starts_with(key, "monthly_")) return "Monthly \u00B7 " + humanize_words(key.substr(8), false);
    return humanize_words(key, true);
}

std::string limit_window_label(const LimitWindow& limit) {
    const std::string& kind = limit.kind;
    if (kind == "session") return "Current session (5h)";
    if (kind == "weekly_all") return "Weekly \u00B7 All models";
    if (kind == "weekly_opus") return "Weekly \u00B7 Opus";
    if (kind == "weekly_scoped") {
        if (limit.scopeModelDisplayName && !corvane_json::is_blank(*limit.scopeModelDisplayName))
            return "Weekly \u00B7 " + *limit.scopeModelDisplayName;
        return "Weekly \u00B7 Scoped";
    }
    if (starts_with(kind, "weekly_")) return "Weekly \u00B7 " + humanize_words(std::string_view(kind).substr(7), false);
    return humanize_words(kind, true);
}

std::optional<std::string> plan_hint_from_rate_limit_tier(std::string_view tier) {
    const std::string lower = corvane_json::to_lower_unicode(tier);
    if (lower.find("max_20x") != std::string::npos) return "max20x";
    if (lower.find("max_5x") != std::string::npos) return "max5x";
    if (lower.find("pro") != std::string::npos) return "pro";
    if (lower.find("free") != std::string::npos) return "free";
    return std::nullopt;
}

std::optional<std::string> infer_plan_hint_from_json(std::string_view body) {
    auto record = read_usage_record_text(body);
    if (!record) return std::nullopt;
    const auto& r = record.value();
    if (r.sevenDayOpus) return (r.sevenDayOpus->monthlyLimit && *r.sevenDayOpus->monthlyLimit >= 1000) ? "max20x" : "max5x";
    if (r.sevenDay) return "pro";
    if (r.fiveHour) return "free";
    return std::nullopt;
}

}  // namespace corvane_connectors::claude_ai_official
