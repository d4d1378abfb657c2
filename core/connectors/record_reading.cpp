#include "core/connectors/record_reading.h"

#include "core/models/json/json_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace corvane_connectors {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

}  // namespace

ConnectorResult<Json> parse_provider_json(std::string_view body) {
    // A page's text would end up quoted in the reader's message.
    if (looks_like_markup(body)) return html_body_error();
    corvane_json::ParseOptions options;
    options.maxDepth = static_cast<std::size_t>(maxJsonDepth);
    options.duplicateKeys = corvane_json::DuplicateKeys::LastWins;
    auto tree = corvane_json::parse_json_tree(body, options);
    if (tree.ok()) return std::move(tree).value();
    const auto& e = tree.error();
    std::string message = e.message;
    if (e.line != 0) message += " at line " + std::to_string(e.line) + " column " + std::to_string(e.column);
    return ConnectorError::responseParse(std::move(message));
}

std::optional<double> parse_float_text(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fracDigits;
    }
    if (intDigits == 0 && fracDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;

    // from_chars takes no leading plus.
    std::string_view digits = s;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    double v = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range) {
        // Underflow reads as zero of the right sign; overflow is not finite.
        bool tiny = false;
        auto e = digits.find_first_of("eE");
        if (e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-') tiny = true;
        if (!tiny) return std::nullopt;
        return digits.front() == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> parse_integer_text(std::string_view s) {
    std::string_view digits = s;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parse the magnitude as unsigned so INT64_MIN still fits.
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (ec != std::errc() || ptr != digits.data() + digits.size()) return std::nullopt;
    constexpr auto maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative) {
        if (magnitude > maxPos) return std::nullopt;
        return static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > maxPos + 1) return std::nullopt;
    if (magnitude == maxPos + 1) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

std::int64_t saturating_round_to_int64(double v) {
    if (std::isnan(v)) return 0;
    double r = std::round(v);
    if (r >= twoTo63) return std::numeric_limits<std::int64_t>::max();
    if (r < -twoTo63) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

std::string json_number_text(const Json& number) {
    if (number.is_number_unsigned()) return std::to_string(number.get<std::uint64_t>());
    if (number.is_number_integer()) return std::to_string(number.get<std::int64_t>());
    std::string s = number.dump();
    // The writer prints exponents as "e+20" / "e-07"; shorten to "e20" / "e-7".
    auto e = s.find_first_of("eE");
    if (e == std::string::npos) return s;
    std::string mantissa = s.substr(0, e + 1);
    std::string exp = s.substr(e + 1);
    std::string sign;
    if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) {
        if (exp[0] == '-') sign = "-";
        exp.erase(0, 1);
    }
    while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
    return mantissa + sign + exp;
}

double read_number(const Json* v) { return read_optional_number(v).value_or(0.0); }

std::optional<double> read_optional_number(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return parse_float_text(v->get_ref<const std::string&>());
    return std::nullopt;
}

std::int64_t read_integer(const Json* v) { return read_optional_integer(v).value_or(0); }

std::optional<std::int64_t> read_optional_integer(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        constexpr auto maxPos = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        return u > maxPos ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(u);
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) return saturating_round_to_int64(v->get<double>());
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        if (auto i = parse_integer_text(s)) return i;
        if (auto f = parse_float_text(s)) return saturating_round_to_int64(*f);
        return std::nullopt;
    }
    return std::nullopt;
}

bool read_flag(const Json* v) {
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number_unsigned()) {
        auto u = v->get<std::uint64_t>();
        return u != 0 && u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    if (v->is_number_integer()) return v->get<std::int64_t>() != 0;
    if (v->is_string()) {
        std::string s = v->get<std::string>();
        for (auto& c : s) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return s == "true" || s == "1";
    }
    return false;
}

std::string read_text(const Json* v) { return read_optional_text(v).value_or(std::string()); }

std::optional<std::string> read_optional_text(const Json* v) {
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number()) return json_number_text(*v);
    if (v->is_boolean()) return std::string(v->get<bool>() ? "true" : "false");
    return std::nullopt;
}

std::string describe_json_value(const Json& v) {
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer: return "integer `" + json_number_text(v) + "`";
    case Json::value_t::number_float: return "floating point `" + json_number_text(v) + "`";
    case Json::value_t::string: return "string " + v.dump();
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "value";
    }
}

ConnectorResult<FieldValues> read_record_fields(const Json& value, std::string_view recordName,
                                                std::span<const FieldSpec> fields) {
    FieldValues out(fields.size(), nullptr);
    if (value.is_object()) {
        std::vector<bool> seen(fields.size(), false);
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            for (size_t i = 0; i < fields.size(); ++i) {
                const auto& f = fields[i];
                if (key != f.key && (f.altKey.empty() || key != f.altKey)) continue;
                if (seen[i]) return ConnectorError::responseParse("duplicate field `" + std::string(f.key) + "`");
                seen[i] = true;
                out[i] = &it.value();
                break;
            }
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].required && !seen[i])
                return ConnectorError::responseParse("missing field `" + std::string(fields[i].key) + "`");
        }
        return out;
    }
    if (value.is_array()) {
        const size_t n = value.size();
        if (n > fields.size())
            return ConnectorError::responseParse("invalid length " + std::to_string(n) +
                                                 ", expected fewer elements in array");
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i < n) {
                out[i] = &value[i];
            } else if (fields[i].required) {
                return ConnectorError::responseParse("invalid length " + std::to_string(n) + ", expected struct " +
                                                     std::string(recordName) + " with " +
                                                     std::to_string(fields.size()) + " elements");
            }
        }
        return out;
    }
    return ConnectorError::responseParse("invalid type: " + describe_json_value(value) + ", expected struct " +
                                         std::string(recordName));
}

}  // namespace corvane_connectors
