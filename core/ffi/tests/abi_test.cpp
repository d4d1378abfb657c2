// The exported C boundary, reached only through its extern "C" symbols.
#include <dlfcn.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_contract.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A call that succeeds writes nothing to the status, so code 0 has to be set here first. A check
// for code 0 after a call means nothing on a status that was not reset.
CallStatus fresh_status() { return CallStatus{0, {0, 0, nullptr}}; }

// Copies test bytes into a buffer that the library allocates, the only kind its calls may free or
// grow. The result is handed on once, either to an exported call that takes it over or to take.
ByteBuffer from_bytes(const Bytes& b) {
    CallStatus s = fresh_status();
    // data() of an empty vector may be null or not, so empty input is pinned to the null form with
    // length 0.
    ByteBuffer buf = ffi_corvane_ffi_buffer_from_bytes(
        ForeignBytes{static_cast<int32_t>(b.size()), b.empty() ? nullptr : b.data()}, &s);
    EXPECT_EQ(s.code, 0);
    return buf;
}

// Copies the content out before the buffer is released, and so ends the buffer's life: the
// caller's copy of the struct still holds the old pointer and must not be used again.
Bytes take(ByteBuffer b) {
    Bytes out(b.data, b.data + b.len);
    CallStatus s = fresh_status();
    ffi_corvane_ffi_buffer_free(b, &s);
    EXPECT_EQ(s.code, 0);
    return out;
}

// Reads the buffer as bare text: results and failure messages carry no length prefix, unlike a
// text inside an encoded value.
std::string take_text(ByteBuffer b) {
    Bytes bytes = take(b);
    return std::string(bytes.begin(), bytes.end());
}

TEST(FfiAbi, ContractVersionAndEveryChecksumMatchTheSharedSignatures) {
    EXPECT_EQ(ffi_corvane_ffi_contract_version(), 31u);
    int count = 0;
// Expanded once for each operation in the contract list. The symbol is looked up by name at run
// time, so a missing export fails with that name instead of breaking the link. ASSERT_NE leaves
// the whole test at the first missing one, because calling a null pointer would crash.
#define CHECK_ONE(name, signature)                                                              \
    {                                                                                           \
        using Fn = uint16_t (*)();                                                              \
        auto fn = reinterpret_cast<Fn>(dlsym(RTLD_DEFAULT, "corvane_ffi_checksum_" #name));    \
        ASSERT_NE(fn, nullptr) << #name;                                                        \
        EXPECT_EQ(fn(), corvane_ffi::signature_checksum(signature)) << #name;                   \
        ++count;                                                                                \
    }
    CORVANE_FFI_OPERATIONS(CHECK_ONE)
#undef CHECK_ONE
    EXPECT_EQ(count, 49);
    // Clone and free carry no checksum of their own.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "corvane_ffi_checksum_clone_syncdaemon"), nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "corvane_ffi_checksum_free_syncdaemon"), nullptr);
}

TEST(FfiAbi, ChecksumsFollowTheSignature) {
    using corvane_ffi::signature_checksum;
    // The two signatures differ only in the width of output_tokens, u32 against u64. Such a change
    // alters how an argument is passed while the name stays the same, so the checksum has to show
    // it.
    EXPECT_NE(signature_checksum("estimate_cost(model: string, input_tokens: u32, output_tokens: u32) -> optional<f64>"),
              signature_checksum("estimate_cost(model: string, input_tokens: u32, output_tokens: u64) -> optional<f64>"));
}

TEST(FfiAbi, ConstantFunctions) {
    // Repeated because take frees each returned text: a later call must still deliver a complete
    // buffer of its own.
    for (int i = 0; i < 3; ++i) {
        CallStatus s = fresh_status();
        EXPECT_EQ(take_text(corvane_ffi_fn_func_library_version(&s)), "0.1.0");
        EXPECT_EQ(take_text(corvane_ffi_fn_func_minimum_v3_desktop_version(&s)), "0.7.9");
        EXPECT_EQ(s.code, 0);
    }
}

TEST(FfiAbi, EvaluateDesktopVersion) {
    struct Case {
        Bytes reported;
        Bytes expected;
    };
    // Builds the expected result by hand: a four-byte variant number, a four-byte text length,
    // both big-endian, then the text. Only the low byte of each number is filled, so both must
    // stay below 256. gate(1, "1.2.3") gives 0 0 0 1, 0 0 0 5 and five characters, 13 bytes in
    // all.
    auto gate = [](int variant, std::string_view v) {
        Bytes b = {0, 0, 0, static_cast<uint8_t>(variant), 0, 0, 0, static_cast<uint8_t>(v.size())};
        b.insert(b.end(), v.begin(), v.end());
        return b;
    };
    // The input is an optional text: tag 0 for absent, or tag 1, a four-byte length and the
    // characters. Variant 1 returns the accepted version, variant 2 the minimum. 0.7.8 is just
    // below that minimum, and 00.08.000 comes back without its leading zeros as 0.8.0.
    const Case cases[] = {
        {{1, 0, 0, 0, 5, '1', '.', '2', '.', '3'}, gate(1, "1.2.3")},
        {{0}, gate(2, "0.7.9")},
        {{1, 0, 0, 0, 5, '0', '.', '7', '.', '8'}, gate(2, "0.7.9")},
        {{1, 0, 0, 0, 9, '0', '0', '.', '0', '8', '.', '0', '0', '0'}, gate(1, "0.8.0")},
    };
    for (const auto& c : cases) {
        CallStatus s = fresh_status();
        EXPECT_EQ(take(corvane_ffi_fn_func_evaluate_desktop_version(from_bytes(c.reported), &s)), c.expected);
        EXPECT_EQ(s.code, 0);
    }
}

TEST(FfiAbi, RefusedArgumentsGiveTheConversionText) {
    struct Case {
        Bytes reported;
        std::string message;
    };
    // Each row breaks a different step of the read. In {0, 0} the tag 0 ends the value and one
    // byte is left over. In the second row the length says 5 but 4 characters follow. Four 0xFF
    // bytes are a length of -1, refused before any character is looked at.
    const Case cases[] = {
        {{0, 0}, "Failed to convert arg 'reported': junk data left in buffer after lifting (count: 1)"},
        {{1, 0, 0, 0, 5, '1', '.', '2', '.'},
         "Failed to convert arg 'reported': not enough bytes remaining in buffer (4 < 5)"},
        {{2}, "Failed to convert arg 'reported': unexpected tag byte for Option"},
        {{}, "Failed to convert arg 'reported': not enough bytes remaining in buffer (0 < 1)"},
        {{1, 0, 0, 0, 1, 0xFF}, "Failed to convert arg 'reported': invalid utf-8 sequence of 1 bytes from index 0"},
        {{1, 0xFF, 0xFF, 0xFF, 0xFF}, "Failed to convert arg 'reported': out of range integral type conversion attempted"},
    };
    for (const auto& c : cases) {
        CallStatus s = fresh_status();
        ByteBuffer r = corvane_ffi_fn_func_evaluate_desktop_version(from_bytes(c.reported), &s);
        // A refused call returns the empty buffer, and the message travels in the status instead.
        // That message buffer belongs to the caller, who frees it here through take_text.
        EXPECT_EQ(r.data, nullptr);
        EXPECT_EQ(r.len, 0u);
        EXPECT_EQ(s.code, 2);
        EXPECT_EQ(take_text(s.error_buf), c.message);
    }
}

TEST(FfiAbi, MalformedArgumentBuffersAreRefusedAndNotFreed) {
    uint8_t byte = 0;
    // In order: capacity without data, length without data, and a length of 2 above a capacity of
    // 1. The last points at a local variable, so an attempt to free it would corrupt memory; the
    // check has to come before any release.
    const ByteBuffer bad[] = {{4, 0, nullptr}, {0, 3, nullptr}, {1, 2, &byte}};
    for (const auto& b : bad) {
        CallStatus s = fresh_status();
        corvane_ffi_fn_func_evaluate_desktop_version(b, &s);
        EXPECT_EQ(s.code, 2);
        EXPECT_EQ(take_text(s.error_buf).rfind("assertion failed: ", 0), 0u);
        // The code 2 of the previous call would otherwise stay in place and let the next check
        // pass without a refusal.
        s = fresh_status();
        ffi_corvane_ffi_buffer_free(b, &s);
        EXPECT_EQ(s.code, 2);
        take(s.error_buf);
        s = fresh_status();
        ffi_corvane_ffi_buffer_reserve(b, 1, &s);
        EXPECT_EQ(s.code, 2);
        take(s.error_buf);
    }
}

TEST(FfiAbi, SuccessLeavesTheStatusAsTheCallerSetIt) {
    uint8_t marker = 0;
    // The status is preset to values no successful call would produce. The error buffer points at
    // a local byte, so it must be neither freed nor replaced by the call, and the test does not
    // pass it to take.
    CallStatus s{5, {1, 1, &marker}};
    take(corvane_ffi_fn_func_evaluate_desktop_version(from_bytes({0}), &s));
    EXPECT_EQ(s.code, 5);
    EXPECT_EQ(s.error_buf.data, &marker);
    EXPECT_EQ(s.error_buf.capacity, 1u);
}

TEST(FfiAbi, BufferAlloc) {
    CallStatus s = fresh_status();
    ByteBuffer b = ffi_corvane_ffi_buffer_alloc(16, &s);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(b.len, 16u);
    EXPECT_EQ(b.capacity, 16u);
    EXPECT_EQ(take(b), Bytes(16, 0));

    // Size zero is a valid request, not a failure, and its result goes through the ordinary free
    // like any other buffer.
    ByteBuffer empty = ffi_corvane_ffi_buffer_alloc(0, &s);
    EXPECT_EQ(empty.len, 0u);
    EXPECT_EQ(empty.capacity, 0u);
    take(empty);

    // 2^63 is one more than the largest signed 64-bit value, and the second size is the largest
    // unsigned one. Both must end as a reported failure with a null result, not as an exception
    // crossing the C boundary.
    for (uint64_t size : {uint64_t{1} << 63, std::numeric_limits<uint64_t>::max()}) {
        CallStatus f = fresh_status();
        ByteBuffer none = ffi_corvane_ffi_buffer_alloc(size, &f);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_EQ(f.code, 2);
        take(f.error_buf);
    }
}

TEST(FfiAbi, BufferFromBytes) {
    const uint8_t src[] = {1, 2, 3};
    CallStatus s = fresh_status();
    ByteBuffer b = ffi_corvane_ffi_buffer_from_bytes(ForeignBytes{3, src}, &s);
    EXPECT_EQ(b.capacity, 3u);
    // The bytes are copied, so the source stays with the caller and the buffer may outlive it.
    EXPECT_NE(b.data, src);
    EXPECT_EQ(take(b), (Bytes{1, 2, 3}));

    for (ForeignBytes empty : {ForeignBytes{0, nullptr}, ForeignBytes{0, src}}) {
        ByteBuffer e = ffi_corvane_ffi_buffer_from_bytes(empty, &s);
        EXPECT_EQ(s.code, 0);
        EXPECT_EQ(e.len, 0u);
        EXPECT_EQ(e.capacity, 0u);
        take(e);
    }

    struct Refused {
        ForeignBytes bytes;
        const char* prefix;
    };
    // A null pointer with length -1 gives the null message, which fixes the order of the checks:
    // the pointer is tested before the sign of the length.
    for (const Refused& r : {Refused{{-1, src}, "bytes length negative or overflowed"},
                             Refused{{5, nullptr}, "null ForeignBytes had non-zero length"},
                             Refused{{-1, nullptr}, "null ForeignBytes had non-zero length"}}) {
        CallStatus f = fresh_status();
        ByteBuffer none = ffi_corvane_ffi_buffer_from_bytes(r.bytes, &f);
        EXPECT_EQ(none.data, nullptr);
        EXPECT_EQ(f.code, 2);
        // rfind with position 0 can match only at the start, so this is a prefix test and leaves
        // the rest of the message open.
        EXPECT_EQ(take_text(f.error_buf).rfind(r.prefix, 0), 0u);
    }
}

TEST(FfiAbi, BufferFreeAcceptsBothEmptyForms) {
    CallStatus s = fresh_status();
    ffi_corvane_ffi_buffer_free(ByteBuffer{0, 0, nullptr}, &s);
    EXPECT_EQ(s.code, 0);
    // The second empty form is the one the library itself makes from zero bytes. It must be
    // freeable whatever pointer it carries.
    ffi_corvane_ffi_buffer_free(ffi_corvane_ffi_buffer_from_bytes(ForeignBytes{0, nullptr}, &s), &s);
    EXPECT_EQ(s.code, 0);
}

TEST(FfiAbi, BufferReserve) {
    CallStatus s = fresh_status();
    ByteBuffer b = from_bytes({9, 8, 7});
    // Enough room already: the same buffer comes back.
    ByteBuffer same = ffi_corvane_ffi_buffer_reserve(b, 0, &s);
    EXPECT_EQ(same.data, b.data);
    EXPECT_EQ(same.capacity, 3u);
    // Reserve takes over its argument, and growing may move the data. From here on only grown is
    // valid, while b and same may point at released memory.
    ByteBuffer grown = ffi_corvane_ffi_buffer_reserve(same, 100, &s);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(grown.len, 3u);
    // The extra room counts from the length, not from the old capacity: with 3 bytes in use and
    // 100 requested, the capacity must be at least 103.
    EXPECT_GE(grown.capacity - grown.len, 100u);
    std::memset(grown.data + grown.len, 0xAB, 100);  // the room is really there
    EXPECT_EQ(take(grown), (Bytes{9, 8, 7}));

    ByteBuffer fromEmpty = ffi_corvane_ffi_buffer_reserve(ByteBuffer{0, 0, nullptr}, 10, &s);
    EXPECT_EQ(s.code, 0);
    EXPECT_EQ(fromEmpty.len, 0u);
    EXPECT_GE(fromEmpty.capacity, 10u);
    take(fromEmpty);

    CallStatus f = fresh_status();
    // Length 1 plus 2^64-1 wraps to 0 in 64 bits, which would look like enough room, so the sum
    // must be caught as an overflow. The test keeps no handle to the one-byte buffer, so its
    // release is left to the call.
    ByteBuffer none = ffi_corvane_ffi_buffer_reserve(from_bytes({1}), std::numeric_limits<uint64_t>::max(), &f);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(f.code, 2);
    take(f.error_buf);
}

}  // namespace
