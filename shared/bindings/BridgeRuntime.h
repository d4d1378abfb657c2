#pragma once
// The application side of the core's C boundary: the one-time contract and
// checksum check, one core call with its status, buffer reading/writing and
// the converters every bridge type is built from.

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "core/ffi/ffi_abi.h"

namespace corvane {

// The bindings' own error; never crosses the bridge.
class BridgeInternalError : public std::exception {
public:
    enum class Kind {
        bufferOverflow,
        incompleteData,
        unexpectedOptionalTag,
        unexpectedEnumCase,
        unexpectedNullPointer,
        unexpectedCallStatusCode,
        unexpectedCoreCallError,
        unexpectedStaleHandle,
        corePanic,
    };

    static BridgeInternalError bufferOverflow() { return BridgeInternalError(Kind::bufferOverflow); }
    static BridgeInternalError incompleteData() { return BridgeInternalError(Kind::incompleteData); }
    static BridgeInternalError unexpectedOptionalTag() { return BridgeInternalError(Kind::unexpectedOptionalTag); }
    static BridgeInternalError unexpectedEnumCase() { return BridgeInternalError(Kind::unexpectedEnumCase); }
    static BridgeInternalError unexpectedNullPointer() { return BridgeInternalError(Kind::unexpectedNullPointer); }
    static BridgeInternalError unexpectedCallStatusCode(int code);
    static BridgeInternalError unexpectedCoreCallError() { return BridgeInternalError(Kind::unexpectedCoreCallError); }
    static BridgeInternalError unexpectedStaleHandle() { return BridgeInternalError(Kind::unexpectedStaleHandle); }
    static BridgeInternalError corePanic(std::string message);

    Kind kind() const noexcept { return kind_; }
    // The panic text for corePanic, empty otherwise.
    const std::string& message() const noexcept { return message_; }
    const std::string& description() const noexcept { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    explicit BridgeInternalError(Kind kind, std::string message = {}, int code = 0);
    Kind kind_;
    std::string message_;
    std::string description_;
};

// Default text of a panic the core reported without a message.
inline constexpr std::string_view kCorePanicDefaultMessage = "The core panicked without a message";

enum class BridgeInitState { ready, contractMismatch, checksumMismatch };

// Computed once per process at the first core call; never recomputed.
BridgeInitState bridgeInitState();
// Stops the process when the linked core does not match this build.
void ensureBridgeInitialized();

// Fatal stop of the process with the message on stderr; never returns.
[[noreturn]] void bridgeFatal(std::string_view message);

inline CallStatus freshCallStatus() {
    CallStatus status;
    status.code = CORVANE_FFI_CALL_SUCCESS;
    status.error_buf = ByteBuffer{0, 0, nullptr};
    return status;
}

using ErrorHandler = std::function<void(ByteBuffer)>;  // lifts and throws the declared error

// Returns on code 0; throws or stops the process otherwise.
void checkCallStatus(CallStatus& status, const ErrorHandler& errorHandler = {});

template <class Body>
auto makeCoreCall(Body&& body, const ErrorHandler& errorHandler) {
    ensureBridgeInitialized();
    CallStatus status = freshCallStatus();
    if constexpr (std::is_void_v<std::invoke_result_t<Body, CallStatus*>>) {
        body(&status);
        checkCallStatus(status, errorHandler);
    } else {
        auto result = body(&status);
        checkCallStatus(status, errorHandler);
        return result;
    }
}

template <class Body>
auto coreCall(Body&& body) {
    return makeCoreCall(std::forward<Body>(body), ErrorHandler{});
}

template <class Body>
auto coreCallWithError(const ErrorHandler& errorHandler, Body&& body) {
    return makeCoreCall(std::forward<Body>(body), errorHandler);
}

// Core-owned copy of the bytes; fatal on failure.
ByteBuffer byteBufferCopyFrom(const std::uint8_t* data, std::size_t size);
inline ByteBuffer byteBufferCopyFrom(const std::vector<std::uint8_t>& bytes) {
    return byteBufferCopyFrom(bytes.data(), bytes.size());
}
// Hands a buffer back to the core; fatal on failure.
void byteBufferRelease(ByteBuffer buffer);

// Releases the buffer it holds when it goes away, on every path.
class OwnedResultBuffer {
public:
    explicit OwnedResultBuffer(ByteBuffer buffer) : buffer_(buffer) {}
    OwnedResultBuffer(const OwnedResultBuffer&) = delete;
    OwnedResultBuffer& operator=(const OwnedResultBuffer&) = delete;
    ~OwnedResultBuffer() { byteBufferRelease(buffer_); }
    const ByteBuffer& get() const { return buffer_; }

private:
    ByteBuffer buffer_;
};

// Reads one returned buffer in place; copies nothing, owns nothing.
class BufferReader {
public:
    BufferReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit BufferReader(const std::vector<std::uint8_t>& bytes) : data_(bytes.data()), size_(bytes.size()) {}

    template <class U>
    U readInteger() {
        static_assert(std::is_integral_v<U> && (sizeof(U) == 1 || sizeof(U) == 2 || sizeof(U) == 4 || sizeof(U) == 8));
        using Raw = std::make_unsigned_t<U>;
        if (size_ - offset_ < sizeof(U)) throw BridgeInternalError::bufferOverflow();
        Raw value = 0;
        for (std::size_t i = 0; i < sizeof(U); ++i) value = static_cast<Raw>((value << 8) | data_[offset_ + i]);
        offset_ += sizeof(U);
        return static_cast<U>(value);
    }
    std::vector<std::uint8_t> readBytes(std::size_t count) {
        if (size_ - offset_ < count) throw BridgeInternalError::bufferOverflow();
        std::vector<std::uint8_t> out(data_ + offset_, data_ + offset_ + count);
        offset_ += count;
        return out;
    }
    std::string readText(std::size_t count) {
        if (size_ - offset_ < count) throw BridgeInternalError::bufferOverflow();
        std::string out(reinterpret_cast<const char*>(data_ + offset_), count);
        offset_ += count;
        return out;
    }
    bool atEnd() const { return offset_ == size_; }
    std::size_t offset() const { return offset_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

class BufferWriter {
public:
    template <class U>
    void appendInteger(U value) {
        static_assert(std::is_integral_v<U>);
        using Raw = std::make_unsigned_t<U>;
        const Raw raw = static_cast<Raw>(value);
        for (std::size_t i = sizeof(U); i-- > 0;) bytes_.push_back(static_cast<std::uint8_t>(raw >> (8 * i)));
    }
    void appendString(std::string_view text);
    void appendRaw(const void* data, std::size_t size) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes_.insert(bytes_.end(), p, p + size);
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::vector<std::uint8_t> take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Text that must be UTF-8 (the core never sends anything else).
bool isValidUtf8(std::string_view text);

// ----- converters -----

// Specialised per bridge type; read/write inside a buffer, lift/lower at the top.
template <class T, class Enable = void>
struct FfiConverter;

// Every kind whose top-level form is a ByteBuffer.
template <class T>
struct FfiConverterByteBuffer {
    static T lift(ByteBuffer buffer) {
        if (buffer.data == nullptr && buffer.len != 0) bridgeFatal("A returned buffer has no data");
        if (buffer.len > static_cast<std::uint64_t>(INT64_MAX)) bridgeFatal("A returned buffer is too long");
        // Released on every path, a failed read included.
        OwnedResultBuffer owned(buffer);
        static const std::uint8_t kEmpty = 0;
        BufferReader reader(buffer.data ? buffer.data : &kEmpty, static_cast<std::size_t>(buffer.len));
        T value = FfiConverter<T>::read(reader);
        if (!reader.atEnd()) throw BridgeInternalError::incompleteData();
        return value;
    }
    static ByteBuffer lower(const T& value) {
        BufferWriter writer;
        FfiConverter<T>::write(value, writer);
        return byteBufferCopyFrom(writer.bytes());
    }
};

template <class T>
struct FfiConverterPrimitive {
    static T lift(T value) { return value; }
    static T lower(T value) { return value; }
    static T read(BufferReader& reader) { return reader.readInteger<T>(); }
    static void write(T value, BufferWriter& writer) { writer.appendInteger<T>(value); }
};

template <> struct FfiConverter<std::uint8_t> : FfiConverterPrimitive<std::uint8_t> {};
template <> struct FfiConverter<std::uint16_t> : FfiConverterPrimitive<std::uint16_t> {};
template <> struct FfiConverter<std::int32_t> : FfiConverterPrimitive<std::int32_t> {};
template <> struct FfiConverter<std::uint32_t> : FfiConverterPrimitive<std::uint32_t> {};
template <> struct FfiConverter<std::int64_t> : FfiConverterPrimitive<std::int64_t> {};
template <> struct FfiConverter<std::uint64_t> : FfiConverterPrimitive<std::uint64_t> {};

template <>
struct FfiConverter<bool> {
    static bool lift(std::int8_t value) { return value != 0; }
    static std::int8_t lower(bool value) { return value ? 1 : 0; }
    // Any non-zero byte reads as true; only 0 or 1 is ever written.
    static bool read(BufferReader& reader) { return reader.readInteger<std::uint8_t>() != 0; }
    static void write(bool value, BufferWriter& writer) { writer.appendInteger<std::uint8_t>(value ? 1 : 0); }
};

template <>
struct FfiConverter<double> {
    static double lift(double value) { return value; }
    static double lower(double value) { return value; }
    static double read(BufferReader& reader) {
        const std::uint64_t bits = reader.readInteger<std::uint64_t>();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static void write(double value, BufferWriter& writer) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        writer.appendInteger<std::uint64_t>(bits);
    }
};

template <>
struct FfiConverter<std::string> {
    // A whole buffer of UTF-8 bytes, no length prefix.
    static std::string lift(ByteBuffer buffer);
    static ByteBuffer lower(std::string_view value);
    static std::string read(BufferReader& reader);
    static void write(const std::string& value, BufferWriter& writer) { writer.appendString(value); }
};

template <class T>
struct FfiConverter<std::optional<T>> : FfiConverterByteBuffer<std::optional<T>> {
    static std::optional<T> read(BufferReader& reader) {
        switch (reader.readInteger<std::uint8_t>()) {
            case 0: return std::nullopt;
            case 1: return FfiConverter<T>::read(reader);
            default: throw BridgeInternalError::unexpectedOptionalTag();
        }
    }
    static void write(const std::optional<T>& value, BufferWriter& writer) {
        if (!value) {
            writer.appendInteger<std::uint8_t>(0);
            return;
        }
        writer.appendInteger<std::uint8_t>(1);
        FfiConverter<T>::write(*value, writer);
    }
};

template <class T>
struct FfiConverter<std::vector<T>> : FfiConverterByteBuffer<std::vector<T>> {
    static std::vector<T> read(BufferReader& reader) {
        const auto count = reader.readInteger<std::int32_t>();
        if (count < 0) bridgeFatal("A sequence has a negative count");
        std::vector<T> items;
        // Never trust the count for the allocation: each item needs a byte at least.
        for (std::int32_t i = 0; i < count; ++i) items.push_back(FfiConverter<T>::read(reader));
        return items;
    }
    static void write(const std::vector<T>& items, BufferWriter& writer) {
        if (items.size() > static_cast<std::size_t>(INT32_MAX)) bridgeFatal("A sequence is too long for the bridge");
        writer.appendInteger<std::int32_t>(static_cast<std::int32_t>(items.size()));
        for (const auto& item : items) FfiConverter<T>::write(item, writer);
    }
};

using FfiConverterBool = FfiConverter<bool>;
using FfiConverterUInt8 = FfiConverter<std::uint8_t>;
using FfiConverterUInt16 = FfiConverter<std::uint16_t>;
using FfiConverterInt32 = FfiConverter<std::int32_t>;
using FfiConverterUInt32 = FfiConverter<std::uint32_t>;
using FfiConverterInt64 = FfiConverter<std::int64_t>;
using FfiConverterUInt64 = FfiConverter<std::uint64_t>;
using FfiConverterDouble = FfiConverter<double>;
using FfiConverterString = FfiConverter<std::string>;

// Blocking calls must stay off the GUI thread (checked in debug builds).
void assertNotOnGuiThread(const char* what);

}  // namespace corvane
