/*
 * Holds a JSON document as an immutable tree that keeps fractional numbers as they were written.
 * parse() drives nlohmann's SAX parser into TreeBuilder, which stacks one frame per open container
 * and, in step with the parser, reads number literals from the same text through NumberLiterals.
 * Finished containers are sorted where needed and then shared between copies as const data.
 * Equality compares numbers by decimal value, while dump() writes their stored text, so two equal
 * values can dump differently.
 */
#include "shared/store/OpaqueJSON.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>

namespace corvane {
namespace {

using nlohmann::json;

// A number literal as sign, significant digits and decimal exponent, so that
// equal decimal values compare equal whatever their spelling.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; empty for zero
    // The value is digits read as a whole number, times ten to this power.
    long long exponent = 0;
    bool operator==(const Decimal&) const = default;
};

// Expects text that isNumberLiteral() accepts, since characters are not checked here. "-12.50e3"
// gives digits "1250" and pointShift -2; dropping one trailing zero leaves "125" with exponent 3 -
// 2 + 1 = 2, thus -12500.
Decimal decimalOf(std::string_view text) {
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    long long exp = 0;
    std::size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        std::string_view tail = text.substr(e + 1);
        // from_chars accepts a leading minus but not a plus.
        if (!tail.empty() && tail.front() == '+') tail.remove_prefix(1);
        auto [ptr, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), exp);
        if (ec != std::errc()) exp = 0;  // absurd exponents: compare by digits only
        text = text.substr(0, e);
    }
    std::string digits;
    long long pointShift = 0;
    bool afterPoint = false;
    for (char c : text) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        digits.push_back(c);
        if (afterPoint) --pointShift;
    }
    std::size_t first = digits.find_first_not_of('0');
    // A fresh value is needed because d may already be marked negative; "-0.0" and "0" must
    // compare equal.
    if (first == std::string::npos) return Decimal{};  // zero, sign ignored
    std::size_t last = digits.find_last_not_of('0');
    d.digits = digits.substr(first, last - first + 1);
    // Each trailing zero cut from the digits raises the exponent by one, so "100" and "1e2" both
    // become "1" with exponent 2.
    d.exponent = exp + pointShift + static_cast<long long>(digits.size() - 1 - last);
    return d;
}

// Follows the JSON number grammar: "-0.5e+3" passes, while "+1", ".5", "1." and the empty text do
// not.
bool isNumberLiteral(std::string_view t) {
    std::size_t i = 0;
    auto digit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    if (i < t.size() && t[i] == '-') ++i;
    if (!digit(i)) return false;
    // A leading zero must stand alone. For "01" the scan stops at the 1, and the final length
    // check refuses it.
    if (t[i] == '0') {
        ++i;
    } else {
        while (digit(i)) ++i;
    }
    if (i < t.size() && t[i] == '.') {
        ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!digit(i)) return false;
        while (digit(i)) ++i;
    }
    return i == t.size();
}

// Establishes the order that member() needs for its binary search and that lets operator== ignore
// how members were arranged. Keys b, a, b with values 1, 2, 3 become a: 2, b: 3.
void sortMembers(CorvaneOpaqueJSONValue::Members& members) {
    // Stable, then keep the last of equal keys: the later duplicate wins.
    std::stable_sort(members.begin(), members.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    CorvaneOpaqueJSONValue::Members unique;
    unique.reserve(members.size());
    for (auto& m : members) {
        if (!unique.empty() && unique.back().first == m.first)
            unique.back().second = std::move(m.second);
        else
            unique.push_back(std::move(m));
    }
    members = std::move(unique);
}

std::string quoted(const std::string& text) {
    // Strict: text that is not UTF-8 is refused rather than written broken.
    return json(text).dump(-1, ' ', false, json::error_handler_t::strict);
}

// The number literals of a JSON text in document order, read from its bytes.
// nlohmann's lexeme of a fraction carries the process locale's decimal point
// ("249,25" under pl_PL), so the SAX callbacks take the text from here.
class NumberLiterals {
public:
    explicit NumberLiterals(std::string_view text) : text_(text) {}

    // Returns the next literal and moves past it, or nullopt at the end. It does not validate: the
    // parser has already accepted the number by the time a callback asks for it.
    std::optional<std::string_view> next() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == '"') {
                // Digits inside keys and strings must not be taken for numbers.
                skipString();
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                const std::size_t start = at_;
                while (at_ < text_.size() && isNumberChar(text_[at_])) ++at_;
                return text_.substr(start, at_ - start);
            } else {
                ++at_;
            }
        }
        return std::nullopt;
    }

private:
    static bool isNumberChar(char c) {
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
    }
    void skipString() {
        for (++at_; at_ < text_.size(); ++at_) {
            if (text_[at_] == '\\') {
                // Together with the loop's own step this passes over the escaped character, so an
                // escaped quote does not end the string.
                ++at_;
            } else if (text_[at_] == '"') {
                ++at_;
                return;
            }
        }
    }

    // Not owned; the text must outlive this reader and the views it returns.
    std::string_view text_;
    std::size_t at_ = 0;
};

// Builds the tree from parser callbacks. Returning false from a callback stops the parse.
class TreeBuilder : public nlohmann::json_sax<json> {
public:
    explicit TreeBuilder(std::string_view text) : literals_(text) {}

    std::optional<CorvaneOpaqueJSONValue> result;
    std::string error;

    bool null() override { return put(CorvaneOpaqueJSONValue::null()); }
    bool boolean(bool v) override { return put(CorvaneOpaqueJSONValue::boolean(v)); }
    // Whole numbers as their value ("-0" is 0); fractions as written.
    bool number_integer(number_integer_t v) override { return literals_.next() && putNumber(std::to_string(v)); }
    // The literal is not used here but must still be consumed. In [7, 2.50] the fraction would
    // otherwise receive "7".
    bool number_unsigned(number_unsigned_t v) override { return literals_.next() && putNumber(std::to_string(v)); }
    // Also reached by whole numbers too large for 64 bits, which therefore keep their digits. The
    // converted double is ignored because it may have lost precision.
    bool number_float(number_float_t, const string_t&) override {
        const auto text = literals_.next();
        return text && putNumber(std::string(*text));
    }
    bool string(string_t& v) override { return put(CorvaneOpaqueJSONValue::string(std::move(v))); }
    bool binary(binary_t&) override {
        error = "Unsupported JSON value";
        return false;
    }
    bool start_object(std::size_t) override {
        if (!enter()) return false;
        frames_.push_back(Frame{true, {}, {}, {}});
        return true;
    }
    bool key(string_t& k) override {
        // Waits in the parent's frame until the value is complete, even while nested containers
        // are pushed on top.
        frames_.back().pendingKey = std::move(k);
        return true;
    }
    bool end_object() override {
        Frame f = std::move(frames_.back());
        // Pop before put(), so that the finished object goes to its parent and not into its own
        // frame.
        frames_.pop_back();
        return put(CorvaneOpaqueJSONValue::object(std::move(f.members)));
    }
    bool start_array(std::size_t) override {
        if (!enter()) return false;
        frames_.push_back(Frame{false, {}, {}, {}});
        return true;
    }
    bool end_array() override {
        Frame f = std::move(frames_.back());
        frames_.pop_back();
        return put(CorvaneOpaqueJSONValue::array(std::move(f.elements)));
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        // Keeps a more specific message set earlier.
        if (error.empty()) error = "not valid JSON (byte " + std::to_string(position) + ")";
        return false;
    }

private:
    struct Frame {
        bool isObject;
        CorvaneOpaqueJSONValue::Members members;
        CorvaneOpaqueJSONValue::Elements elements;
        std::string pendingKey;
    };
    std::vector<Frame> frames_;
    NumberLiterals literals_;

    bool enter() {
        // Exactly maximumDepth containers may be open at once. This also bounds the recursion of
        // dumpTo(), toJson() and operator== for parsed trees; values built through the factories
        // are not checked.
        if (frames_.size() >= CorvaneOpaqueJSONValue::maximumDepth) {
            error = "JSON nested deeper than " + std::to_string(CorvaneOpaqueJSONValue::maximumDepth) + " levels";
            return false;
        }
        return true;
    }
    bool putNumber(const std::string& text) {
        auto n = CorvaneOpaqueJSONValue::number(text);
        if (!n) {
            error = "Unsupported JSON value";
            return false;
        }
        return put(std::move(*n));
    }
    // With no open container the value is the root. Otherwise it joins the innermost one;
    // duplicate keys pile up there until object() resolves them.
    bool put(CorvaneOpaqueJSONValue v) {
        if (frames_.empty()) {
            result = std::move(v);
            return true;
        }
        Frame& f = frames_.back();
        if (f.isObject)
            f.members.emplace_back(std::move(f.pendingKey), std::move(v));
        else
            f.elements.push_back(std::move(v));
        return true;
    }
};

}  // namespace

CorvaneOpaqueJSONValue::CorvaneOpaqueJSONValue() : value_(nullptr) {}
CorvaneOpaqueJSONValue::CorvaneOpaqueJSONValue(Value value) : value_(std::move(value)) {}
CorvaneOpaqueJSONValue::CorvaneOpaqueJSONValue(const CorvaneOpaqueJSONValue&) = default;
// Moving from an object or array leaves its shared pointer null, so members() or elements() must
// not be called on the source until it is assigned again.
CorvaneOpaqueJSONValue::CorvaneOpaqueJSONValue(CorvaneOpaqueJSONValue&&) noexcept = default;
CorvaneOpaqueJSONValue& CorvaneOpaqueJSONValue::operator=(const CorvaneOpaqueJSONValue&) = default;
CorvaneOpaqueJSONValue& CorvaneOpaqueJSONValue::operator=(CorvaneOpaqueJSONValue&&) noexcept = default;
CorvaneOpaqueJSONValue::~CorvaneOpaqueJSONValue() = default;

CorvaneOpaqueJSONValue CorvaneOpaqueJSONValue::object(Members members) {
    // Sorting has to come first, as the members are const once shared.
    sortMembers(members);
    return CorvaneOpaqueJSONValue(Value(std::in_place_index<0>, std::make_shared<const Members>(std::move(members))));
}
CorvaneOpaqueJSONValue CorvaneOpaqueJSONValue::array(Elements elements) {
    return CorvaneOpaqueJSONValue(Value(std::in_place_index<1>, std::make_shared<const Elements>(std::move(elements))));
}
CorvaneOpaqueJSONValue CorvaneOpaqueJSONValue::string(std::string text) {
    return CorvaneOpaqueJSONValue(Value(std::in_place_index<2>, std::move(text)));
}
std::optional<CorvaneOpaqueJSONValue> CorvaneOpaqueJSONValue::number(std::string_view text) {
    if (!isNumberLiteral(text)) return std::nullopt;
    return CorvaneOpaqueJSONValue(Value(std::in_place_index<3>, Number{std::string(text)}));
}
CorvaneOpaqueJSONValue CorvaneOpaqueJSONValue::boolean(bool value) {
    return CorvaneOpaqueJSONValue(Value(std::in_place_index<4>, value));
}

// The order of Kind must match the order of the variant's alternatives, because the index is cast
// directly.
CorvaneOpaqueJSONValue::Kind CorvaneOpaqueJSONValue::kind() const { return static_cast<Kind>(value_.index()); }
// This and the accessors below throw std::bad_variant_access when the value is of another kind.
const CorvaneOpaqueJSONValue::Members& CorvaneOpaqueJSONValue::members() const { return *std::get<0>(value_); }
const CorvaneOpaqueJSONValue::Elements& CorvaneOpaqueJSONValue::elements() const { return *std::get<1>(value_); }
const std::string& CorvaneOpaqueJSONValue::text() const {
    if (value_.index() == 3) return std::get<3>(value_).text;
    return std::get<2>(value_);
}
bool CorvaneOpaqueJSONValue::boolValue() const { return std::get<4>(value_); }

// Gives nullptr both for a missing key and for a value that is no object; a member holding JSON
// null gives a valid pointer. The pointer lasts as long as some copy shares these members.
const CorvaneOpaqueJSONValue* CorvaneOpaqueJSONValue::member(std::string_view key) const {
    if (kind() != Kind::object) return nullptr;
    const Members& m = members();
    auto it = std::lower_bound(m.begin(), m.end(), key,
                               [](const auto& entry, std::string_view k) { return entry.first < k; });
    if (it == m.end() || it->first != key) return nullptr;
    return &it->second;
}

bool CorvaneOpaqueJSONValue::operator==(const CorvaneOpaqueJSONValue& other) const {
    if (kind() != other.kind()) return false;
    switch (kind()) {
        case Kind::object: return members() == other.members();
        case Kind::array: return elements() == other.elements();
        case Kind::string: return text() == other.text();
        // 1.50 equals 1.5 and 1e2 equals 100, though their texts differ.
        case Kind::number: return decimalOf(text()) == decimalOf(other.text());
        case Kind::boolean: return boolValue() == other.boolValue();
        case Kind::null: return true;
    }
    return false;
}

// Appends compact text with keys in sorted order: {"b": 1.50, "a": [true]} becomes
// {"a":[true],"b":1.50}.
void CorvaneOpaqueJSONValue::dumpTo(std::string& out) const {
    switch (kind()) {
        case Kind::object: {
            out.push_back('{');
            bool first = true;
            for (const auto& [k, v] : members()) {
                if (!first) out.push_back(',');
                first = false;
                out += quoted(k);
                out.push_back(':');
                v.dumpTo(out);
            }
            out.push_back('}');
            break;
        }
        case Kind::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& v : elements()) {
                if (!first) out.push_back(',');
                first = false;
                v.dumpTo(out);
            }
            out.push_back(']');
            break;
        }
        case Kind::string: out += quoted(std::get<2>(value_)); break;
        case Kind::number: out += std::get<3>(value_).text; break;
        case Kind::boolean: out += boolValue() ? "true" : "false"; break;
        case Kind::null: out += "null"; break;
    }
}

std::string CorvaneOpaqueJSONValue::dump() const {
    std::string out;
    dumpTo(out);
    return out;
}

json CorvaneOpaqueJSONValue::toJson() const {
    switch (kind()) {
        case Kind::object: {
            json o = json::object();
            for (const auto& [k, v] : members()) o[k] = v.toJson();
            return o;
        }
        case Kind::array: {
            json a = json::array();
            for (const auto& v : elements()) a.push_back(v.toJson());
            return a;
        }
        case Kind::string: return std::get<2>(value_);
        // The spelling is lost here: "2.50" becomes the double 2.5. A literal beyond the range of
        // double, such as 1e999, makes json::parse throw.
        case Kind::number: return json::parse(std::get<3>(value_).text);
        case Kind::boolean: return boolValue();
        case Kind::null: return nullptr;
    }
    return nullptr;
}

CorvaneOpaqueJSONValue::ParseResult CorvaneOpaqueJSONValue::parse(std::string_view text) {
    TreeBuilder builder(text);
    bool ok = false;
    try {
        // Parser and builder must see the same bytes. Comments stay disallowed, the default, since
        // NumberLiterals would read digits inside them. The final argument refuses anything but
        // whitespace after the root.
        ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
    } catch (const std::exception& e) {
        builder.error = e.what();
        ok = false;
    }
    // A result alone is not enough: for "1 2" the root is already set when the trailing 2 fails
    // the parse.
    if (!ok || !builder.result) {
        return ParseResult{std::nullopt, ParseResult::Error{builder.error.empty() ? "not valid JSON" : builder.error}};
    }
    return ParseResult{std::move(builder.result), std::nullopt};
}

}  // namespace corvane
