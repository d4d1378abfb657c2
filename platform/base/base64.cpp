/*
 * Turns bytes into base64 text and back, three bytes to four characters by way of a 24-bit integer
 * cut into 6-bit pieces. The decoder refuses any text the encoder could not have written, so each
 * byte sequence has exactly one accepted form.
 */
#include "platform/base/base64.h"

namespace corvane::platform {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The inverse of kAlphabet; -1 marks a character outside it, '=' included, which the decoder
// handles before calling this.
int base64_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64Encode(const std::uint8_t* data, std::size_t size) {
    std::string out;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((size + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8) | data[i + 2];
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back(kAlphabet[v & 63]);
    }
    const std::size_t rest = size - i;
    // One byte fills 8 of the 12 bits in two characters, the rest are zero: 0x4D gives 19 and 16,
    // so "TQ==".
    if (rest == 1) {
        const std::uint32_t v = std::uint32_t(data[i]) << 16;
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.append("==");
    } else if (rest == 2) {
        const std::uint32_t v = (std::uint32_t(data[i]) << 16) | (std::uint32_t(data[i + 1]) << 8);
        out.push_back(kAlphabet[(v >> 18) & 63]);
        out.push_back(kAlphabet[(v >> 12) & 63]);
        out.push_back(kAlphabet[(v >> 6) & 63]);
        out.push_back('=');
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> base64DecodeStrict(std::string_view text) {
    // Empty text passes and yields an empty vector, not nullopt.
    if (text.size() % 4 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // Padding only at the end of the last group, in its last one or two places.
                if (!last || k < 2) return std::nullopt;
                ++pad;
                v[k] = 0;
                continue;
            }
            // Refuses a character after padding, as in "TQ=A".
            if (pad > 0) return std::nullopt;
            v[k] = base64_value(c);
            if (v[k] < 0) return std::nullopt;
        }
        const std::uint32_t n = (std::uint32_t(v[0]) << 18) | (std::uint32_t(v[1]) << 12) |
                                (std::uint32_t(v[2]) << 6) | std::uint32_t(v[3]);
        out.push_back(std::uint8_t(n >> 16));
        if (pad == 2) {
            // The low four bits of the second character belong to no byte. "TQ==" has 16 there and
            // passes; "TR==" has 17 and is refused, though both would give 0x4D.
            if ((v[1] & 0x0F) != 0) return std::nullopt;
        } else if (pad == 1) {
            if ((v[2] & 0x03) != 0) return std::nullopt;
            out.push_back(std::uint8_t(n >> 8));
        } else {
            out.push_back(std::uint8_t(n >> 8));
            out.push_back(std::uint8_t(n));
        }
    }
    return out;
}

}  // namespace corvane::platform
