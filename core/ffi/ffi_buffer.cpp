#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_codec.h"
#include "core/ffi/ffi_frame.h"
#include "core/models/json/json_text.h"

namespace corvane_ffi {

namespace {

// Never dereferenced: marks an empty buffer the core handed out.
std::uint8_t gEmptyPlaceholder = 0;

std::uint8_t* allocate(std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(std::malloc(n));
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

bool is_continuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

// ----- Writer -----

Writer::~Writer() {
    if (cap_ != 0) std::free(data_);
}

void Writer::append(const void* bytes, std::size_t n) {
    if (n == 0) return;
    if (cap_ - len_ < n) {
        if (n > std::numeric_limits<std::size_t>::max() - len_) throw Panic("capacity overflow");
        std::size_t want = len_ + n;
        std::size_t grown = cap_ > std::numeric_limits<std::size_t>::max() / 2 ? want : cap_ * 2;
        std::size_t newCap = std::max<std::size_t>({want, grown, 64});
        auto* p = static_cast<std::uint8_t*>(std::realloc(cap_ != 0 ? data_ : nullptr, newCap));
        if (p == nullptr) throw std::bad_alloc();
        data_ = p;
        cap_ = newCap;
    }
    std::memcpy(data_ + len_, bytes, n);
    len_ += n;
}

void Writer::put_count(std::size_t n) {
    if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw Panic("length " + std::to_string(n) + " does not fit the bridge's signed 32-bit count");
    put_i32(static_cast<std::int32_t>(n));
}

void Writer::put_text(std::string_view text) {
    // The bindings stop the program on a text that is not UTF-8, so whatever
    // bytes reached a core text leave the core repaired.
    if (!corvane_json::is_valid_utf8(text)) {
        const std::string repaired = corvane_json::utf8_lossy(text);
        put_count(repaired.size());
        append(repaired.data(), repaired.size());
        return;
    }
    put_count(text.size());
    append(text.data(), text.size());
}

ByteBuffer Writer::into_buffer() {
    if (cap_ == 0) return empty_buffer();
    ByteBuffer b{cap_, len_, data_};
    data_ = nullptr;
    len_ = cap_ = 0;
    return b;
}

// ----- Reader -----

void Reader::need(std::size_t n) const {
    if (remaining_ < n)
        throw ReadFailure("not enough bytes remaining in buffer (" + std::to_string(remaining_) + " < " +
                          std::to_string(n) + ")");
}

bool Reader::get_bool() {
    const std::uint8_t b = get_u8();
    if (b == 0) return false;
    if (b == 1) return true;
    throw ReadFailure("unexpected byte for Boolean");
}

bool Reader::get_option_tag() {
    const std::uint8_t b = get_u8();
    if (b == 0) return false;
    if (b == 1) return true;
    throw ReadFailure("unexpected tag byte for Option");
}

std::size_t Reader::get_count() {
    const std::int32_t n = get_i32();
    if (n < 0) throw ReadFailure("out of range integral type conversion attempted");
    return static_cast<std::size_t>(n);
}

std::string Reader::get_text() {
    const std::size_t n = get_count();
    need(n);
    std::string text(reinterpret_cast<const char*>(p_), n);
    if (auto err = utf8_error(text)) throw ReadFailure(*err);
    p_ += n;
    remaining_ -= n;
    return text;
}

std::optional<std::string> utf8_error(std::string_view s) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    auto invalid = [&](std::size_t len) {
        return "invalid utf-8 sequence of " + std::to_string(len) + " bytes from index " + std::to_string(i);
    };
    auto incomplete = [&] { return "incomplete utf-8 byte sequence from index " + std::to_string(i); };
    while (i < n) {
        const std::uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t width = 0;
        if (c >= 0xC2 && c <= 0xDF) width = 2;
        else if (c >= 0xE0 && c <= 0xEF) width = 3;
        else if (c >= 0xF0 && c <= 0xF4) width = 4;
        else return invalid(1);
        if (i + 1 >= n) return incomplete();
        const std::uint8_t c1 = b[i + 1];
        bool secondOk = false;
        if (width == 2) secondOk = is_continuation(c1);
        else if (c == 0xE0) secondOk = c1 >= 0xA0 && c1 <= 0xBF;
        else if (c == 0xED) secondOk = c1 >= 0x80 && c1 <= 0x9F;
        else if (width == 3) secondOk = is_continuation(c1);
        else if (c == 0xF0) secondOk = c1 >= 0x90 && c1 <= 0xBF;
        else if (c == 0xF4) secondOk = c1 >= 0x80 && c1 <= 0x8F;
        else secondOk = is_continuation(c1);
        if (!secondOk) return invalid(1);
        for (std::size_t k = 2; k < width; ++k) {
            if (i + k >= n) return incomplete();
            if (!is_continuation(b[i + k])) return invalid(k);
        }
        i += width;
    }
    return std::nullopt;
}

// ----- buffers -----

bool buffer_shape_ok(const ByteBuffer& b) noexcept {
    if (b.data == nullptr) return b.capacity == 0 && b.len == 0;
    return b.len <= b.capacity;
}

void check_buffer_shape(const ByteBuffer& b) {
    if (b.data == nullptr && b.capacity != 0) throw Panic("assertion failed: buffer with null data has non-zero capacity");
    if (b.data == nullptr && b.len != 0) throw Panic("assertion failed: buffer with null data has non-zero length");
    if (b.len > b.capacity) throw Panic("assertion failed: buffer length exceeds its capacity");
}

ByteBuffer empty_buffer() noexcept { return ByteBuffer{0, 0, &gEmptyPlaceholder}; }

ByteBuffer buffer_from(const void* data, std::size_t len) {
    if (len == 0) return empty_buffer();
    std::uint8_t* p = allocate(len);
    std::memcpy(p, data, len);
    return ByteBuffer{len, len, p};
}

ByteBuffer buffer_from_text(std::string_view text) {
    // Text results and failure messages: always UTF-8, as for texts inside records.
    if (!corvane_json::is_valid_utf8(text)) {
        const std::string repaired = corvane_json::utf8_lossy(text);
        return buffer_from(repaired.data(), repaired.size());
    }
    return buffer_from(text.data(), text.size());
}

void release_buffer(ByteBuffer& b) noexcept {
    if (buffer_shape_ok(b) && b.capacity != 0) std::free(b.data);
    b = ByteBuffer{0, 0, nullptr};
}

std::string conversion_message(std::string_view argName, std::string_view reason) {
    std::string m = "Failed to convert arg '";
    m.append(argName);
    m.append("': ");
    m.append(reason);
    return m;
}

// ----- status -----

void set_status(CallStatus* status, std::int8_t code, ByteBuffer errorBuf) noexcept {
    if (status == nullptr) {
        release_buffer(errorBuf);
        return;
    }
    status->code = code;
    status->error_buf = errorBuf;
}

void set_failure(CallStatus* status, std::string_view message) noexcept {
    ByteBuffer b{0, 0, nullptr};
    try {
        b = buffer_from_text(message);
    } catch (...) {
        // Even the message could not be built: the code alone tells the caller.
    }
    set_status(status, CORVANE_FFI_CALL_UNEXPECTED_ERROR, b);
}

void set_declared(CallStatus* status, const std::vector<std::uint8_t>& encoded) noexcept {
    try {
        set_status(status, CORVANE_FFI_CALL_ERROR, buffer_from(encoded.data(), encoded.size()));
    } catch (...) {
        set_failure(status, kUnknownPanic);
    }
}

}  // namespace corvane_ffi

// ----- exported buffer operations -----

using namespace corvane_ffi;

extern "C" {

CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_alloc(uint64_t size, CallStatus* status) {
    return guarded(status, [&]() -> ByteBuffer {
        if (size > static_cast<uint64_t>(std::numeric_limits<std::int64_t>::max()))
            throw Panic("capacity overflow: " + std::to_string(size) + " bytes cannot be allocated");
        if (size == 0) return empty_buffer();
        auto* p = static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(size), 1));
        if (p == nullptr) throw Panic("memory allocation of " + std::to_string(size) + " bytes failed");
        return ByteBuffer{size, size, p};
    });
}

CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_from_bytes(ForeignBytes bytes, CallStatus* status) {
    return guarded(status, [&]() -> ByteBuffer {
        if (bytes.data == nullptr) {
            if (bytes.len != 0) throw Panic("null ForeignBytes had non-zero length");
            return empty_buffer();
        }
        if (bytes.len < 0) throw Panic("bytes length negative or overflowed");
        return buffer_from(bytes.data, static_cast<std::size_t>(bytes.len));
    });
}

CORVANE_FFI_EXPORT void ffi_corvane_ffi_buffer_free(ByteBuffer buffer, CallStatus* status) {
    guarded(status, [&] {
        check_buffer_shape(buffer);
        release_buffer(buffer);
    });
}

CORVANE_FFI_EXPORT ByteBuffer ffi_corvane_ffi_buffer_reserve(ByteBuffer buffer, uint64_t additional,
                                                             CallStatus* status) {
    return guarded(status, [&]() -> ByteBuffer {
        check_buffer_shape(buffer);
        if (buffer.capacity - buffer.len >= additional) return buffer;
        if (additional > static_cast<uint64_t>(std::numeric_limits<std::int64_t>::max()) - buffer.len) {
            // The caller keeps nothing on failure, so the buffer goes with it.
            release_buffer(buffer);
            throw Panic("capacity overflow");
        }
        const uint64_t want = buffer.len + additional;
        const uint64_t doubled = buffer.capacity > (std::numeric_limits<uint64_t>::max() / 2) ? want : buffer.capacity * 2;
        const uint64_t newCap = std::max<uint64_t>({want, doubled, 8});
        void* old = buffer.capacity != 0 ? buffer.data : nullptr;
        auto* p = static_cast<std::uint8_t*>(std::realloc(old, static_cast<std::size_t>(newCap)));
        if (p == nullptr) {
            release_buffer(buffer);
            throw Panic("memory allocation of " + std::to_string(newCap) + " bytes failed");
        }
        return ByteBuffer{newCap, buffer.len, p};
    });
}

}  // extern "C"
