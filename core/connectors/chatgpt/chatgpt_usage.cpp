#include "core/connectors/chatgpt/chatgpt_usage.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace corvane_connectors::chatgpt_official {

namespace {

constexpr std::string_view knownTopLevel[] = {
    "email", "promo", "credits", "user_id", "plan_type", "rate_limit", "account_id", "model_usage",
    "spend_control", "rate_limit_upsell", "additional_rate_limits", "code_review_rate_limit",
    "rate_limit_reached_type", "rate_limit_reset_credits",
};

constexpr std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Reset instants are accepted up to the end of year 262143.
constexpr std::int64_t firstUnsupportedDay = days_from_civil(262144, 1, 1);
constexpr std::int64_t maxResetAt = 185'480'451'503'999;

ConnectorError invalid_type(const Json& v, std::string_view expected) {
    return ConnectorError::responseParse("invalid type: " + describe_json_value(v) + ", expected " +
                                         std::string(expected));
}

// An integer written without fraction or exponent, within the signed 64-bit range.
std::optional<std::int64_t> strict_int64(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_integer()) return v.get<std::int64_t>();
    return std::nullopt;
}

ConnectorResult<std::int64_t> read_strict_int(const Json* v) {
    if (!v) return std::int64_t{0};
    if (auto i = strict_int64(*v)) return *i;
    return invalid_type(*v, "i64");
}

ConnectorResult<std::optional<std::int64_t>> read_strict_optional_int(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::int64_t>{};
    if (auto i = strict_int64(*v)) return std::optional<std::int64_t>(*i);
    return invalid_type(*v, "i64");
}

ConnectorResult<std::string> read_strict_text(const Json* v) {
    if (!v) return std::string();
    if (!v->is_string()) return invalid_type(*v, "a string");
    return v->get<std::string>();
}

ConnectorResult<std::optional<std::string>> read_strict_optional_text(const Json* v) {
    if (!v || v->is_null()) return std::optional<std::string>{};
    if (!v->is_string()) return invalid_type(*v, "a string");
    return std::optional<std::string>(v->get<std::string>());
}

constexpr FieldSpec windowFields[] = {
    {"used_percent", {}, true}, {"limit_window_seconds"}, {"reset_after_seconds"}, {"reset_at"},
};

ConnectorResult<RateLimitWindowSnapshot> read_window(const Json& v) {
    auto f = read_record_fields(v, "RateLimitWindowSnapshot", windowFields);
    if (!f) return f.error();
    const Json* used = f.value()[0];
    if (!used->is_number()) return invalid_type(*used, "f64");
    RateLimitWindowSnapshot out;
    out.usedPercent = used->get<double>();
    out.limitWindowSeconds = read_integer(f.value()[1]);
    out.resetAfterSeconds = read_integer(f.value()[2]);
    out.resetAt = read_integer(f.value()[3]);
    return out;
}

constexpr FieldSpec statusFields[] = {{"primary_window"}, {"secondary_window"}};

ConnectorResult<RateLimitStatusDetails> read_status(const Json& v) {
    auto f = read_record_fields(v, "RateLimitStatusDetails", statusFields);
    if (!f) return f.error();
    RateLimitStatusDetails out;
    out.primaryWindow = read_optional_record(f.value()[0], read_window);
    out.secondaryWindow = read_optional_record(f.value()[1], read_window);
    return out;
}

constexpr FieldSpec additionalFields[] = {{"limit_name"}, {"metered_feature"}, {"rate_limit"}};

ConnectorResult<AdditionalRateLimitDetails> read_additional(const Json& v) {
    auto f = read_record_fields(v, "AdditionalRateLimitDetails", additionalFields);
    if (!f) return f.error();
    AdditionalRateLimitDetails out;
    out.limitName = read_text(f.value()[0]);
    out.meteredFeature = read_text(f.value()[1]);
    out.rateLimit = read_optional_record(f.value()[2], read_status);
    return out;
}

constexpr FieldSpec creditFields[] = {{"has_credits"}, {"unlimited"}, {"balance"}};

ConnectorResult<CreditStatusDetails> read_credit_status(const Json& v) {
    auto f = read_record_fields(v, "CreditStatusDetails", creditFields);
    if (!f) return f.error();
    CreditStatusDetails out;
    out.hasCredits = read_flag(f.value()[0]);
    out.unlimited = read_flag(f.value()[1]);
    out.balance = read_optional_text(f.value()[2]);
    return out;
}

constexpr FieldSpec resetCreditFields[] = {
    {"id"}, {"reset_type", "resetType"}, {"status"}, {"granted_at", "grantedAt"}, {"expires_at", "expiresAt"},
    {"title"}, {"description"},
};

ConnectorResult<RateLimitResetCredit> read_reset_credit(const Json& v) {
    auto fields = read_record_fields(v, "RateLimitResetCredit", resetCreditFields);
    if (!fields) return fields.error();
    const auto& f = fields.value();
    RateLimitResetCredit out;
    auto id = read_strict_text(f[0]);
    if (!id) return id.error();
    auto type = read_strict_text(f[1]);
    if (!type) return type.error();
    auto status = read_strict_text(f[2]);
    if (!status) return status.error();
    auto granted = read_strict_int(f[3]);
    if (!granted) return granted.error();
    auto expires = read_strict_optional_int(f[4]);
    if (!expires) return expires.error();
    auto title = read_strict_optional_text(f[5]);
    if (!title) return title.error();
    auto description = read_strict_optional_text(f[6]);
    if (!description) return description.error();
    out.id = std::move(id).value();
    out.resetType = std::move(type).value();
    out.status = std::move(status).value();
    out.grantedAt = granted.value();
    out.expiresAt = expires.value();
    out.title = std::move(title).value();
    out.description = std::move(description).value();
    return out;
}

constexpr FieldSpec summaryFields[] = {{"available_count", "availableCount"}, {"credits"}};

// All or nothing: any broken member makes the whole summary unreadable.
ConnectorResult<RateLimitResetCreditsSummary> read_summary(const Json& v) {
    auto f = read_record_fields(v, "RateLimitResetCreditsSummary", summaryFields);
    if (!f) return f.error();
    RateLimitResetCreditsSummary out;
    auto count = read_strict_optional_int(f.value()[0]);
    if (!count) return count.error();
    out.availableCount = count.value();
    const Json* credits = f.value()[1];
    if (credits && !credits->is_null()) {
        if (!credits->is_array()) return invalid_type(*credits, "a sequence");
        auto list = read_record_list(credits, read_reset_credit, ListElements::Strict);
        if (!list) return list.error();
        out.credits = std::move(list).value();
    }
    return out;
}

std::optional<RateLimitResetCreditsSummary> read_reset_credits_member(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_object()) {
        auto summary = read_summary(*v);
        if (!summary) return std::nullopt;
        return std::move(summary).value();
    }
    if (auto count = strict_int64(*v)) return RateLimitResetCreditsSummary{*count, std::nullopt};
    return std::nullopt;
}

constexpr FieldSpec topFields[] = {
    {"plan_type"}, {"rate_limit"}, {"additional_rate_limits"}, {"credits"}, {"rate_limit_reached_type"},
    {"rate_limit_reset_credits"},
};

using Check = std::tuple<std::string_view, JsonKind, std::optional<std::string_view>>;

void check_all(const Json& object, std::string_view prefix, std::initializer_list<Check> checks, DriftNotes& notes) {
    for (const auto& [name, kind, replacement] : checks)
        check_member_kind(object, name, member_label(prefix, name), kind, replacement, notes);
}

void window_group(const Json& object, const std::string& prefix, DriftNotes& notes) {
    for (std::string_view w : {"primary_window", "secondary_window"}) {
        const std::string label = member_label(prefix, w);
        check_member_kind(object, w, label, JsonKind::Object, std::nullopt, notes);
        auto it = object.find(w);
        if (it == object.end() || !it->is_object()) continue;
        auto used = it->find("used_percent");
        if (used == it->end() || used->is_null()) notes.push_back(missing_used_percent_note(label));
        check_all(*it, label,
                  {{"used_percent", JsonKind::Number, std::nullopt},
                   {"limit_window_seconds", JsonKind::Number, "0"},
                   {"reset_after_seconds", JsonKind::Number, "0"},
                   {"reset_at", JsonKind::Number, "0"}},
                  notes);
    }
}

bool is_object_member(const Json& object, std::string_view name) {
    auto it = object.find(name);
    return it != object.end() && it->is_object();
}

}  // namespace

std::optional<std::chrono::sys_seconds> RateLimitWindowSnapshot::reset_at_utc() const {
    if (resetAt <= 0 || resetAt > maxResetAt) return std::nullopt;
    if (resetAt / 86400 >= firstUnsupportedDay) return std::nullopt;
    return std::chrono::sys_seconds{std::chrono::seconds{resetAt}};
}

ConnectorResult<ChatGptUsageResponse> read_usage_record(const Json& tree) {
    auto fields = read_record_fields(tree, "ChatGptUsageResponse", topFields);
    if (!fields) return fields.error();
    const auto& f = fields.value();
    ChatGptUsageResponse out;
    out.planType = read_optional_text(f[0]);
    out.rateLimit = read_optional_record(f[1], read_status);
    auto additional = read_record_list(
        f[2],
        [](const Json& element) -> ConnectorResult<AdditionalRateLimitDetails> {
            if (!element.is_object() && !element.is_array())
                return invalid_type(element, "struct AdditionalRateLimitDetails");
            return read_additional(element);
        },
        ListElements::Strict);
    if (!additional) return additional.error();
    out.additionalRateLimits = std::move(additional).value();
    out.credits = read_optional_record(f[3], read_credit_status);
    if (f[4] && !f[4]->is_null()) out.rateLimitReachedType = *f[4];
    out.rateLimitResetCredits = read_reset_credits_member(f[5]);
    return out;
}

DriftNotes usage_drift_notes(const Json& tree) {
    DriftNotes notes;
    note_unknown_top_level_fields(tree, notes, [](const std::string& name, const Json&) {
        return std::find(std::begin(knownTopLevel), std::end(knownTopLevel), name) != std::end(knownTopLevel);
    });
    if (!tree.is_object()) return notes;

    check_member_kind(tree, "plan_type", "plan_type", JsonKind::String, std::nullopt, notes);
    check_member_kind(tree, "rate_limit", "rate_limit", JsonKind::Object, std::nullopt, notes);
    if (is_object_member(tree, "rate_limit")) window_group(tree.at("rate_limit"), "rate_limit", notes);

    check_member_kind(tree, "additional_rate_limits", "additional_rate_limits", JsonKind::Array, std::nullopt, notes);
    if (auto it = tree.find("additional_rate_limits"); it != tree.end() && it->is_array()) {
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& element = (*it)[i];
            if (!element.is_object()) continue;
            const std::string p = index_label("additional_rate_limits", i);
            check_all(element, p,
                      {{"limit_name", JsonKind::String, "empty string"},
                       {"metered_feature", JsonKind::String, "empty string"},
                       {"rate_limit", JsonKind::Object, std::nullopt}},
                      notes);
            if (is_object_member(element, "rate_limit"))
                window_group(element.at("rate_limit"), member_label(p, "rate_limit"), notes);
        }
    }

    check_member_kind(tree, "credits", "credits", JsonKind::Object, std::nullopt, notes);
    if (is_object_member(tree, "credits")) {
        check_all(tree.at("credits"), "credits",
                  {{"has_credits", JsonKind::Boolean, "false"},
                   {"unlimited", JsonKind::Boolean, "false"},
                   {"balance", JsonKind::String, std::nullopt}},
                  notes);
    }

    check_member_kind(tree, "code_review_rate_limit", "code_review_rate_limit", JsonKind::Object, std::nullopt, notes);
    if (is_object_member(tree, "code_review_rate_limit"))
        window_group(tree.at("code_review_rate_limit"), "code_review_rate_limit", notes);
    return notes;
}

ConnectorResult<ChatGptUsageResponse> parse_usage_response(std::string_view body) {
    auto doc = read_json_document(body, [](const Json& tree) { return read_usage_record(tree); });
    if (!doc) return doc.error();
    ChatGptUsageResponse out = std::move(doc.value().record);
    out.schemaDriftNotes = usage_drift_notes(doc.value().tree);
    return out;
}

}  // namespace corvane_connectors::chatgpt_official
