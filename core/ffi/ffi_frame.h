// The call frame every entry point runs: arguments taken over at once,
// lifted in declaration order, the body called, the result lowered, and every
// failure turned into a status instead of crossing the C boundary.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/ffi/ffi_abi.h"
#include "core/ffi/ffi_codec.h"

namespace corvane_ffi {

inline constexpr const char* kUnknownPanic = "Unknown panic!";

// Status 1: the operation's declared error, already encoded.
class DeclaredError {
public:
    explicit DeclaredError(std::vector<std::uint8_t> encoded) : encoded_(std::move(encoded)) {}
    const std::vector<std::uint8_t>& encoded() const { return encoded_; }

private:
    std::vector<std::uint8_t> encoded_;
};

template <class E>
[[noreturn]] void throw_declared(const E& error) {
    throw DeclaredError(encode(error));
}

// Status 2 for a refused argument; the text is the whole message.
class ArgumentRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ----- buffers -----

// Throws Panic naming the broken invariant.
void check_buffer_shape(const ByteBuffer& b);
bool buffer_shape_ok(const ByteBuffer& b) noexcept;
ByteBuffer empty_buffer() noexcept;   // counts 0, non-null placeholder data
ByteBuffer buffer_from(const void* data, std::size_t len);
ByteBuffer buffer_from_text(std::string_view text);
// Releases storage of a well-formed buffer; a malformed one is left alone.
void release_buffer(ByteBuffer& b) noexcept;

// A buffer argument, owned by the core from the moment of the call. Freed
// when lifted or, at the latest, when the frame ends.
class ArgBuffer {
public:
    explicit ArgBuffer(ByteBuffer b) noexcept : b_(b) {}
    ArgBuffer(const ArgBuffer&) = delete;
    ArgBuffer& operator=(const ArgBuffer&) = delete;
    ~ArgBuffer() { release_buffer(b_); }

    // Validates the shape; a malformed buffer is a Panic and is never freed.
    const ByteBuffer& checked() {
        if (!buffer_shape_ok(b_)) {
            ByteBuffer bad = b_;
            b_ = ByteBuffer{0, 0, nullptr};
            check_buffer_shape(bad);
        }
        return b_;
    }
    void release() noexcept { release_buffer(b_); }

private:
    ByteBuffer b_;
};

// A text argument adopted without copying: the buffer's bytes, unchecked.
class ArgText {
public:
    explicit ArgText(ArgBuffer& arg) : b_(arg.checked()), arg_(arg) {}
    std::string_view view() const {
        return b_.len == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(b_.data), b_.len);
    }
    std::string str() const { return std::string(view()); }

private:
    ByteBuffer b_;
    ArgBuffer& arg_;  // keeps ownership; freed with the frame
};

std::string conversion_message(std::string_view argName, std::string_view reason);

template <class T>
T lift(const char* argName, ArgBuffer& arg) {
    const ByteBuffer& b = arg.checked();
    try {
        T v = decode_exact<T>(b.data, b.len);
        arg.release();
        return v;
    } catch (const ReadFailure& e) {
        arg.release();
        throw ArgumentRefused(conversion_message(argName, e.what()));
    }
}

inline bool lift_bool(const char* argName, std::int8_t v) {
    if (v == 0) return false;
    if (v == 1) return true;
    throw ArgumentRefused(conversion_message(argName, "unexpected byte for Boolean"));
}

template <class T>
ByteBuffer lower(const T& v) {
    Writer w;
    write_value(w, v);
    return w.into_buffer();
}

inline ByteBuffer lower_text(std::string_view text) { return buffer_from_text(text); }

// ----- the guard -----

void set_status(CallStatus* status, std::int8_t code, ByteBuffer errorBuf) noexcept;
void set_failure(CallStatus* status, std::string_view message) noexcept;
void set_declared(CallStatus* status, const std::vector<std::uint8_t>& encoded) noexcept;

// Runs the body; anything it throws becomes a status and the zero result.
template <class F>
auto guarded(CallStatus* status, F&& body) noexcept -> decltype(body()) {
    using R = decltype(body());
    try {
        return body();
    } catch (const DeclaredError& e) {
        set_declared(status, e.encoded());
    } catch (const std::exception& e) {
        const char* text = e.what();
        set_failure(status, text != nullptr && *text != '\0' ? text : kUnknownPanic);
    } catch (...) {
        set_failure(status, kUnknownPanic);
    }
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (std::is_same_v<R, ByteBuffer>) {
        return ByteBuffer{0, 0, nullptr};
    } else {
        return R{};
    }
}

// ----- entry points of one buffer argument -----

// Lifts the one encoded argument, runs the body on it and lowers its result.
template <class Arg, class F>
ByteBuffer lifted_call(CallStatus* status, const char* argName, ByteBuffer raw, F&& body) noexcept {
    ArgBuffer arg(raw);
    return guarded(status, [&] { return lower(body(lift<Arg>(argName, arg))); });
}

// Runs the body on the one text argument, adopted without a copy; the body
// lowers its own result, as a record or as bare text.
template <class F>
auto text_call(CallStatus* status, ByteBuffer raw, F&& body) noexcept -> decltype(body(std::string_view())) {
    ArgBuffer arg(raw);
    return guarded(status, [&] {
        ArgText text(arg);
        return body(text.view());
    });
}

}  // namespace corvane_ffi
