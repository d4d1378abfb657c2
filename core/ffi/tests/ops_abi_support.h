// Calls into the exported entry points for the operation tests: arguments
// lowered through the exported buffer functions, results decoded with the
// bridge codec and released through the core.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_codec.h"

namespace ops_test {

inline CallStatus fresh_status() { return CallStatus{0, {0, 0, nullptr}}; }

inline ByteBuffer bytes_arg(const std::vector<std::uint8_t>& b) {
    CallStatus s = fresh_status();
    ByteBuffer buf = ffi_corvane_ffi_buffer_from_bytes(
        ForeignBytes{static_cast<int32_t>(b.size()), b.empty() ? nullptr : b.data()}, &s);
    EXPECT_EQ(s.code, 0);
    return buf;
}

inline ByteBuffer text_arg(std::string_view text) { return bytes_arg(std::vector<std::uint8_t>(text.begin(), text.end())); }

template <class T>
ByteBuffer value_arg(const T& v) {
    return bytes_arg(corvane_ffi::encode(v));
}

inline std::vector<std::uint8_t> take(ByteBuffer b) {
    std::vector<std::uint8_t> out;
    if (b.data != nullptr && b.len != 0) out.assign(b.data, b.data + b.len);
    CallStatus s = fresh_status();
    ffi_corvane_ffi_buffer_free(b, &s);
    EXPECT_EQ(s.code, 0);
    return out;
}

inline std::string error_text(CallStatus& s) {
    auto bytes = take(s.error_buf);
    s.error_buf = ByteBuffer{0, 0, nullptr};
    return std::string(bytes.begin(), bytes.end());
}

// Decodes the result of a call that must have succeeded.
template <class T>
T decoded(ByteBuffer result, CallStatus& s) {
    EXPECT_EQ(s.code, 0) << (s.code != 0 ? error_text(s) : std::string());
    auto bytes = take(result);
    return corvane_ffi::decode_exact<T>(bytes.data(), bytes.size());
}

inline std::string decoded_text(ByteBuffer result, CallStatus& s) {
    EXPECT_EQ(s.code, 0);
    auto bytes = take(result);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace ops_test
