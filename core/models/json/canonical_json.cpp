#include "core/models/json/canonical_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "core/models/json/json_text.h"

namespace corvane_json {
namespace {

// Decodes one code point of valid UTF-8 at s[i] and advances i.
char32_t next_code_point(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
    char32_t cp = b0 & (0x3F >> (len - 1));
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += static_cast<std::size_t>(len);
    return cp;
}

// UTF-16 code units of one code point, as a comparable pair (second is 0 for one unit).
std::pair<char16_t, char16_t> utf16_units(char32_t cp) {
    if (cp < 0x10000) return {static_cast<char16_t>(cp), 0};
    cp -= 0x10000;
    return {static_cast<char16_t>(0xD800 + (cp >> 10)), static_cast<char16_t>(0xDC00 + (cp & 0x3FF))};
}

class CanonicalError : public std::exception {
public:
    explicit CanonicalError(JsonErrorKind kind) : kind_(kind) {}
    JsonErrorKind kind() const { return kind_; }

private:
    JsonErrorKind kind_;
};

// True when every byte is printable ASCII other than '"' and '\\': such text
// is valid UTF-8, needs no escape and orders the same as UTF-16. Eight bytes
// at a time; most names and strings are like this.
bool is_plain_ascii(std::string_view text) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    const auto has_byte_below = [](std::uint64_t w, unsigned n) { return (w - kOnes * n) & ~w & kHigh; };
    const auto has_byte = [&](std::uint64_t w, unsigned char b) { return has_byte_below(w ^ (kOnes * b), 1); };
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & kHigh) || has_byte_below(w, 0x20) || has_byte(w, '"') || has_byte(w, '\\')) return false;
    }
    for (; n > 0; ++p, --n) {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
    }
    return true;
}

void append_plain_string(std::string& out, std::string_view text) {
    out.push_back('"');
    out.append(text);
    out.push_back('"');
}

void append_checked_string(std::string& out, const std::string& text) {
    if (is_plain_ascii(text)) return append_plain_string(out, text);
    if (!is_valid_utf8(text)) throw CanonicalError(JsonErrorKind::InvalidText);
    append_json_string(out, text);
}

// Below 2^53 an integer is exactly its double, whose ECMAScript form is the
// plain decimal digits.
constexpr std::uint64_t kExactDoubleIntegers = std::uint64_t{1} << 53;

// UTF-8 byte order is code point order, which is UTF-16 order except where a
// character from U+E000 on meets one past U+FFFF; names without such
// characters (leading bytes 0xEE and up) sort the same either way.
bool orders_as_utf16(std::string_view name) {
    for (char c : name) {
        if (static_cast<unsigned char>(c) >= 0xEE) return false;
    }
    return true;
}

template <class BasicJson>
void write_canonical(std::string& out, const BasicJson& value);

template <class BasicJson>
void write_member(std::string& out, bool& first, const std::string& name, const BasicJson& value) {
    if (!first) out.push_back(',');
    first = false;
    if (is_plain_ascii(name)) append_plain_string(out, name);
    else append_json_string(out, name);
    out.push_back(':');
    write_canonical(out, value);
}

template <class BasicJson>
void write_canonical(std::string& out, const BasicJson& value) {
    using nlohmann::detail::value_t;
    switch (value.type()) {
        case value_t::null:
        case value_t::discarded: out.append("null"); return;
        case value_t::boolean: out.append(value.template get<bool>() ? "true" : "false"); return;
        case value_t::number_integer: {
            const std::int64_t v = value.template get<std::int64_t>();
            const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            if (magnitude < kExactDoubleIntegers) {
                append_integer(out, v);
                return;
            }
            break;
        }
        case value_t::number_unsigned:
            if (value.template get<std::uint64_t>() < kExactDoubleIntegers) {
                append_integer(out, value.template get<std::uint64_t>());
                return;
            }
            break;
        case value_t::number_float: break;
        case value_t::string: append_checked_string(out, value.template get_ref<const std::string&>()); return;
        case value_t::binary: throw CanonicalError(JsonErrorKind::InvalidText);
        case value_t::array: {
            out.push_back('[');
            bool first = true;
            for (const auto& element : value) {
                if (!first) out.push_back(',');
                first = false;
                write_canonical(out, element);
            }
            out.push_back(']');
            return;
        }
        case value_t::object: {
            using Iter = decltype(value.begin());
            if constexpr (std::is_same_v<BasicJson, nlohmann::json>) {
                // The tree keeps its names in byte order; most of the time that is the order wanted.
                bool inOrder = true;
                for (auto it = value.begin(); it != value.end(); ++it) {
                    if (is_plain_ascii(it.key())) continue;
                    if (!is_valid_utf8(it.key())) throw CanonicalError(JsonErrorKind::InvalidText);
                    inOrder = inOrder && orders_as_utf16(it.key());
                }
                if (inOrder) {
                    out.push_back('{');
                    bool first = true;
                    for (auto it = value.begin(); it != value.end(); ++it) write_member(out, first, it.key(), it.value());
                    out.push_back('}');
                    return;
                }
            }
            std::vector<Iter> members;
            members.reserve(value.size());
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!is_valid_utf8(it.key())) throw CanonicalError(JsonErrorKind::InvalidText);
                members.push_back(it);
            }
            // Names are unique in the tree, so a stable sort is not needed.
            std::sort(members.begin(), members.end(),
                      [](const Iter& a, const Iter& b) { return utf16_less(a.key(), b.key()); });
            out.push_back('{');
            bool first = true;
            for (const auto& it : members) write_member(out, first, it.key(), it.value());
            out.push_back('}');
            return;
        }
    }
    // Every number is an IEEE-754 double in this form.
    const double d = value.template get<double>();
    auto text = ecmascript_number_text(d);
    if (!text) throw CanonicalError(JsonErrorKind::InvalidFloat);
    out.append(*text);
}

template <class BasicJson>
Result<std::string> canonical(const BasicJson& value) {
    // Outputs of one thread tend to be alike in size; starting near the last
    // one's spares the growth copies.
    thread_local std::size_t lastSize = 0;
    std::string out;
    out.reserve(std::clamp<std::size_t>(lastSize, 128, std::size_t{1} << 20));
    try {
        write_canonical(out, value);
    } catch (const CanonicalError& e) {
        return JsonError{e.kind(), e.kind() == JsonErrorKind::InvalidFloat ? kInvalidFloatMessage : kInvalidTextMessage,
                         0, 0, {}};
    }
    lastSize = out.size();
    // A much smaller output does not keep the room of a larger one.
    if (out.capacity() > 4096 && out.size() < out.capacity() / 4) out.shrink_to_fit();
    return out;
}

}  // namespace

bool utf16_less(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[j]);
        if (ca < 0x80 && cb < 0x80) {
            if (ca != cb) return ca < cb;
            ++i;
            ++j;
            continue;
        }
        const char32_t pa = next_code_point(a, i);
        const char32_t pb = next_code_point(b, j);
        if (pa != pb) return utf16_units(pa) < utf16_units(pb);
    }
    return i == a.size() && j < b.size();
}

Result<std::string> canonical_json_bytes(const nlohmann::json& value) { return canonical(value); }
Result<std::string> canonical_json_bytes(const nlohmann::ordered_json& value) { return canonical(value); }

std::string sha256_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1 || length != 32) {
        // Only an unusable crypto library gets here; an identifier must never be made up.
        throw std::runtime_error("SHA-256 is unavailable");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (unsigned int k = 0; k < 32; ++k) {
        hex[2 * k] = kHex[digest[k] >> 4];
        hex[2 * k + 1] = kHex[digest[k] & 0xF];
    }
    return hex;
}

Result<std::string> canonical_digest(const nlohmann::json& value) {
    auto bytes = canonical(value);
    if (!bytes) return bytes.error();
    return sha256_hex(*bytes);
}

Result<std::string> canonical_digest(const nlohmann::ordered_json& value) {
    auto bytes = canonical(value);
    if (!bytes) return bytes.error();
    return sha256_hex(*bytes);
}

bool is_content_identifier(std::string_view text) {
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

}  // namespace corvane_json
