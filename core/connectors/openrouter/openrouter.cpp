/*
 * Reads an OpenRouter account's lifetime usage and one key's limits, and turns them into a cost
 * record, a key status or a connection report. A call that is given a vault takes the key from it,
 * sends a GET through the connector's HTTP client and hands the body to a parser. Both parsers
 * look for an error object inside a successful answer before they use the figures, since missing
 * data would otherwise read as 0. The credits parser also compares the raw JSON tree with the
 * expected kinds, while the key parser scans the body text for a repeated data member.
 */
#include "core/connectors/openrouter/openrouter.h"

#include <array>
#include <charconv>

#include "core/connectors/record_reading.h"
#include "core/connectors/schema_drift.h"
#include "core/connectors/utc_days.h"
#include "core/connectors/vault_items.h"

namespace corvane_connectors::openrouter {

namespace {

constexpr std::string_view kNotImplemented = "openrouter.fetch_usage";
constexpr std::string_view kSettingsHost = "openrouter.ai";

bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// " at line L column C" for the byte at `offset` (1-based, columns in bytes).
std::string position_suffix(std::string_view text, std::size_t offset) {
    // Counts up to and including the byte at the offset, so the result is that byte's own column.
    // If a line break is followed by a space and "data", the closing quote is the seventh byte
    // after the break and gives column 7. The size check lets an offset beyond the text give the
    // position of its last byte.
    std::size_t line = 1, column = 0;
    for (std::size_t i = 0; i <= offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Offset of the closing quote of a string token starting at `open`.
std::size_t string_end(std::string_view text, std::size_t open) {
    std::size_t i = open + 1;
    while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
    return i;
}

// Offset just past the value starting at `i`.
std::size_t skip_value(std::string_view text, std::size_t i) {
    if (text[i] == '"') return string_end(text, i) + 1;
    if (text[i] == '{' || text[i] == '[') {
        int depth = 0;
        while (i < text.size()) {
            char c = text[i];
            if (c == '"') {
                // Strings are jumped over whole, or a brace inside one, as in ["}"], would end the
                // value early.
                i = string_end(text, i) + 1;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        return i;
    }
    while (i < text.size() && text[i] != ',' && text[i] != '}' && !is_json_space(text[i])) ++i;
    // A number, true, false or null ends at a comma, a closing brace or space. A closing bracket
    // need not be looked for, since the value starts as a member of the top-level object.
    return i;
}

// The tree keeps the last of repeated members, so a repeated top-level key is
// found in the text itself (already known to be valid JSON). Returns the
// offset of the closing quote of the second occurrence.
std::optional<std::size_t> repeated_top_level_key(std::string_view text, std::string_view wanted) {
    std::size_t i = 0;
    auto skip_space = [&] {
        while (i < text.size() && is_json_space(text[i])) ++i;
    };
    skip_space();
    if (i >= text.size() || text[i] != '{') return std::nullopt;
    ++i;
    bool seen = false;
    while (true) {
        skip_space();
        if (i >= text.size() || text[i] != '"') return std::nullopt;
        const std::size_t close = string_end(text, i);
        std::string_view raw = text.substr(i, close + 1 - i);
        std::string key;
        if (raw.find('\\') == std::string_view::npos) {
            key = std::string(raw.substr(1, raw.size() - 2));
        } else {
            try {
                key = Json::parse(raw).get<std::string>();
            } catch (const std::exception&) {
                key = std::string(raw);
            }
        }
        if (key == wanted) {
            if (seen) return close;
            seen = true;
        }
        i = close + 1;
        skip_space();
        if (i >= text.size() || text[i] != ':') return std::nullopt;
        ++i;
        skip_space();
        if (i >= text.size()) return std::nullopt;
        i = skip_value(text, i);
        skip_space();
        if (i >= text.size() || text[i] != ',') return std::nullopt;
        ++i;
    }
}

ConnectorResult<CreditsData> read_credits_data(const Json& v) {
    // The order of the names is the order of the values read below, and also the order in which an
    // array in place of the object is read. Moving a name without its index would swap the
    // figures.
    static constexpr std::array<FieldSpec, 2> fields{{{"total_credits"}, {"total_usage"}}};
    auto f = read_record_fields(v, "CreditsData", fields);
    if (!f) return f.error();
    return CreditsData{read_number(f.value()[0]), read_number(f.value()[1])};
}

ConnectorResult<CreditsEnvelope> read_credits_envelope(const Json& tree) {
    static constexpr std::array<FieldSpec, 1> fields{{{"data"}}};
    auto f = read_record_fields(tree, "CreditsEnvelope", fields);
    if (!f) return f.error();
    // Data that is null, absent or unreadable becomes an empty optional and not an error, and the
    // credits parser then goes on with a usage of 0.
    return CreditsEnvelope{read_optional_record(f.value()[0], read_credits_data)};
}

ConnectorResult<AuthKeyData> read_auth_key_data(const Json& v) {
    static constexpr std::array<FieldSpec, 5> fields{
        {{"label"}, {"limit"}, {"usage"}, {"limit_remaining"}, {"is_free_tier"}}};
    auto f = read_record_fields(v, "AuthKeyData", fields);
    if (!f) return f.error();
    const auto& m = f.value();
    // Limits use the optional reader because a missing limit means unlimited, which must stay
    // apart from a limit of 0. Usage has no such case and falls back to 0.
    return AuthKeyData{read_text(m[0]), read_optional_number(m[1]), read_number(m[2]), read_optional_number(m[3]),
                       read_flag(m[4])};
}

constexpr std::size_t kMaxProviderMessage = 300;

// The provider's own words, on one line and of bounded length, cut only
// between UTF-8 characters.
std::string one_line(std::string_view text) {
    std::string out;
    // Taken as unsigned so that UTF-8 bytes from 0x80 up are not negative and mistaken for control
    // characters.
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            // A run of control characters leaves one space, and none at the start: in
            // "disabled\n\tby" the line break adds it and the tab finds it already there.
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += static_cast<char>(c);
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (out.size() > kMaxProviderMessage) {
        // Moves back while the first byte to be dropped is a continuation byte. If a two-byte
        // character fills bytes 299 and 300, cut goes from 300 to 299 and the character is dropped
        // whole.
        std::size_t cut = kMaxProviderMessage;
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
        out += "\xE2\x80\xA6";
    }
    return out;
}

// OpenRouter reports some failures as a success status with an `error`
// object instead of the document; that is no reading of zero.
std::optional<ConnectorError> answered_error(const Json& tree) {
    if (!tree.is_object()) return std::nullopt;
    auto error = tree.find("error");
    if (error == tree.end() || error->is_null()) return std::nullopt;
    std::string message;
    std::optional<std::int64_t> code;
    if (error->is_string()) {
        message = error->get<std::string>();
    } else if (error->is_object()) {
        if (auto m = error->find("message"); m != error->end() && m->is_string()) message = m->get<std::string>();
        if (auto c = error->find("code"); c != error->end() && c->is_number_integer()) code = c->get<std::int64_t>();
    }
    // Shortened before the code is added, so a long message cannot push the code out.
    message = one_line(message);
    if (message.empty()) message = "no message";
    std::string text = "OpenRouter answered with an error: " + message;
    if (code) text += " (code " + std::to_string(*code) + ")";
    return ConnectorError::providerError(std::move(text));
}

void check_credits_drift(const Json& tree, DriftNotes& notes) {
    // Works on the raw tree because the record no longer shows what was coerced: usage sent as the
    // text "7.5" is already the number 7.5 there.
    note_unknown_top_level_fields(tree, notes, known_members_rule({"data"}));
    if (!tree.is_object()) return;
    // With no replacement text given, a null data is passed over; the two figures name 0, so a
    // null there is noted as coerced to 0.
    check_member_kind(tree, "data", "data", JsonKind::Object, std::nullopt, notes);
    auto data = tree.find("data");
    if (data == tree.end() || !data->is_object()) return;
    check_member_kind(*data, "total_credits", "data.total_credits", JsonKind::Number, "0", notes);
    check_member_kind(*data, "total_usage", "data.total_usage", JsonKind::Number, "0", notes);
}

}  // namespace

std::string plain_decimal_text(double value) {
    // Catches -0.0 too, which compares equal to 0 and would otherwise print as -0.
    if (value == 0) return "0";
    // Fixed notation can be long: the largest double has 309 digits before the point, and the
    // smallest needs over 320 after it.
    char buf[512];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

std::string management_key_message() {
    return "OpenRouter refused the key for its credits: reading them needs a management key, made at " +
           std::string(kSettingsHost) + "/settings/management-keys; an ordinary API key cannot read credits.";
}

ConnectorResult<CostFetchReport> parse_credits_response_with_drift(std::string_view body) {
    auto doc = read_json_document(body, read_credits_envelope);
    if (!doc) return doc.error();
    // Must come before the record is built: a body with only an error has no data and would be
    // reported as a usage of 0.
    if (auto error = answered_error(doc->tree)) return *error;
    CostFetchReport report;
    check_credits_drift(doc->tree, report.schema_drift_notes);
    const double usage = doc->record.data ? doc->record.data->totalUsage : 0.0;
    // The amount is a running lifetime total, so records of two days are readings of the same
    // total and adding them would count spend twice.
    report.records.push_back(CostRecord{"openrouter", utc_today(), usage, Confidence::Official});
    return report;
}

ConnectorResult<std::vector<CostRecord>> parse_credits_response(std::string_view body) {
    auto r = parse_credits_response_with_drift(body);
    if (!r) return r.error();
    return std::move(r.value().records);
}

ConnectorResult<OpenRouterKeyStatus> parse_auth_key_response(std::string_view body) {
    auto tree = parse_provider_json(body);
    if (!tree) return tree.error();
    if (auto error = answered_error(tree.value())) return *error;
    if (auto repeated = repeated_top_level_key(body, "data"))
        return ConnectorError::responseParse("duplicate field `data`" + position_suffix(body, *repeated));
    static constexpr std::array<FieldSpec, 1> fields{{{"data"}}};
    auto f = read_record_fields(tree.value(), "AuthKeyEnvelope", fields);
    if (!f) {
        std::size_t last = body.find_last_not_of(" \t\r\n");
        return ConnectorError::responseParse(f.error().text() + position_suffix(body, last));
    }
    OpenRouterKeyStatus status;
    if (auto data = read_optional_record(f.value()[0], read_auth_key_data)) {
        status.usage = data->usage;
        status.limit = data->limit;
        status.limit_remaining = data->limitRemaining;
    }
    return status;
}

OpenRouterConnector::OpenRouterConnector() : OpenRouterConnector(default_base_url(ProviderEndpoint::OpenRouter)) {}

OpenRouterConnector::OpenRouterConnector(std::string baseUrl)
    : baseUrl_(std::move(baseUrl)), client_(build_provider_client()) {}

OpenRouterConnector OpenRouterConnector::with_base_url(std::string baseUrl) {
    return OpenRouterConnector(std::move(baseUrl));
}

ConnectorResult<std::string> OpenRouterConnector::get(std::string_view path, std::string_view apiKey) const {
    ProviderRequest request{baseUrl_ + std::string(path), {{"Authorization", "Bearer " + std::string(apiKey), true}}};
    return send_provider_request(client_, request);
}

ConnectorResult<CostFetchReport> OpenRouterConnector::fetch_credits_report_with_key(std::string_view apiKey) const {
    auto body = get("/api/v1/credits", apiKey);
    if (!body) {
        // The documented refusal of a key that is not a management key.
        if (body.error().kind() == ConnectorErrorKind::AuthInsufficient)
            return ConnectorError::authInsufficient(management_key_message());
        return body.error();
    }
    return parse_credits_response_with_drift(body.value());
}

ConnectorResult<OpenRouterKeyStatus> OpenRouterConnector::fetch_auth_key_with_key(std::string_view apiKey) const {
    auto body = get("/api/v1/key", apiKey);
    if (!body) return body.error();
    return parse_auth_key_response(body.value());
}

ConnectorResult<std::vector<UsageRecord>> OpenRouterConnector::fetch_usage(const DateRange&) const {
    return ConnectorError::notImplemented(kNotImplemented);
}

ConnectorResult<std::vector<CostRecord>> OpenRouterConnector::fetch_costs(const DateRange&,
                                                                          const VaultRef& vault) const {
    auto key = read_vault_item(vault, vault_items::openrouterApiKey);
    if (!key) return key.error();
    auto r = fetch_credits_report_with_key(key.value());
    if (!r) return r.error();
    return std::move(r.value().records);
}

ConnectorResult<TestReport> OpenRouterConnector::test_connection(const VaultRef& vault) const {
    auto key = read_vault_item(vault, vault_items::openrouterApiKey);
    if (!key) return key.error();
    // What the refresh reads decides; the key's own status only informs.
    auto credits = fetch_credits_report_with_key(key.value());
    if (!credits) return failed_test_report(credits.error());
    auto status = fetch_auth_key_with_key(key.value());
    // The status is asked for only after the credits have answered, so its failure can cost the
    // message its second half but cannot change the result.
    if (!status) return TestReport{true, "OpenRouter credits reachable"};
    return TestReport{true, "OpenRouter credits reachable; " + key_status_text(status.value())};
}

std::string key_status_text(const OpenRouterKeyStatus& status) {
    auto orUnlimited = [](const std::optional<double>& v) { return v ? plain_decimal_text(*v) : "unlimited"; };
    return "key usage=" + plain_decimal_text(status.usage) + ", limit=" + orUnlimited(status.limit) +
           ", remaining=" + orUnlimited(status.limit_remaining);
}

}  // namespace corvane_connectors::openrouter
